#!/usr/bin/env bash
# Fuzzes the settings reader, the script runner and the picture loader with
# libFuzzer (clang), two targets at a time, each for FUZZ_SECONDS (default 600).
# Every input that crashed, hung or ran out of memory is copied to
# tests/data/fuzz-regressions/TARGET/, where the normal tests replay it.
#   scripts/fuzz.sh [TARGET...]     targets: settings script picture (default all)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-600}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(settings script picture)

# The fuzzing compiler is needed here only, so it is installed here.
need=()
command -v clang++-14 >/dev/null || need+=(clang-14)
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y --no-install-recommends "${need[@]}"
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DPELUMOVER_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j2 $(printf -- '--target fuzz_%s ' "${targets[@]}")

# Starting inputs: the project's own scripts, pictures and settings lines.
seed() {
  local t=$1 dir=build-fuzz/corpus/$1
  mkdir -p "$dir"
  case $t in
    settings)
      printf '255,0,0,10,1,0,,,16777215\r\n' >"$dir/plain"
      printf '127.5,0.4,3,2.5,11,45,7.25,-8,0\r\n' >"$dir/fractions"
      printf ' 1 , 2 ,3,4,5,6,,,9\n' >"$dir/blanks" ;;
    script) cp tests/scripts/*.pms tests/golden/*.pms "$dir/" ;;
    picture) cp tests/data/pictures/* "$dir/" ;;
  esac
  # What once broke a target is where the fuzzer starts again.
  [ -d "tests/data/fuzz-regressions/$t" ] && find "tests/data/fuzz-regressions/$t" -type f ! -name '*.md' -exec cp {} "$dir/" \;
  true
}

run() {
  local t=$1 maxlen extra=()
  case $t in settings) maxlen=2048 ;; script) maxlen=8192 ;; *) maxlen=65536 ;; esac
  [ -f "tests/fuzz/$t.dict" ] && extra+=(-dict="$root/tests/fuzz/$t.dict")
  # Whole pictures of every format stay as they are, to be mutated further.
  [ "$t" = picture ] && extra+=(-reduce_inputs=0)
  seed "$t"
  mkdir -p "build-fuzz/artifacts/$t" "build-fuzz/work/$t"
  # Inside its own folder, so nothing it writes lands elsewhere.
  (cd "build-fuzz/work/$t" &&
    "$root/build-fuzz/tests/fuzz/fuzz_$t" \
      -max_total_time="$seconds" -max_len="$maxlen" -rss_limit_mb=2048 -timeout=20 \
      -print_final_stats=1 -artifact_prefix="$root/build-fuzz/artifacts/$t/" "${extra[@]}" \
      "$root/build-fuzz/corpus/$t" >"$root/build-fuzz/$t.log" 2>&1) || true
  mkdir -p "tests/data/fuzz-regressions/$t"
  # Crashes, hangs, memory blow-ups and leaks are kept; inputs that were only
  # slow (a long drag, say) are named in the log but not replayed.
  local kept
  kept=$(find "build-fuzz/artifacts/$t" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \))
  for f in $kept; do cp "$f" "tests/data/fuzz-regressions/$t/"; done
  echo "fuzz $t: $(grep -E 'stat::number_of_executed_units' "build-fuzz/$t.log" | awk '{print $2}') runs," \
       "$(echo -n "$kept" | grep -c .) findings, $(find "build-fuzz/artifacts/$t" -name 'slow-unit-*' | wc -l) slow inputs" \
       "(log: build-fuzz/$t.log)"
}

# Two at a time: the machine is shared.
i=0
for t in "${targets[@]}"; do
  run "$t" &
  i=$((i + 1))
  if [ $((i % 2)) -eq 0 ]; then wait; fi
done
wait

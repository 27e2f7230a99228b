#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source file of the
# layers, in parallel over the cores, with the compile commands of a build
# folder (default build/). Any finding fails the run.
#   scripts/tidy.sh [BUILD_DIR]      (TIDY_JOBS=N: N at a time instead of one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
db=$build/compile_commands.json
[ -f "$db" ] || { echo "tidy: no $db; build first (scripts/build.sh)" >&2; exit 2; }
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "tidy: clang-tidy is not installed (scripts/bootstrap.sh)" >&2; exit 2; }

# The layers are the folders CMakeLists.txt declares with pm_layer.
mapfile -t layers < <(sed -n 's/^pm_layer(\([a-z_]*\).*/\1/p' CMakeLists.txt)
[ ${#layers[@]} -gt 0 ] || { echo "tidy: no layers found in CMakeLists.txt" >&2; exit 2; }
files=()
for l in "${layers[@]}"; do
  for f in "$l"/*.cpp "$l"/*/*.cpp; do [ -e "$f" ] && files+=("$f"); done
done
# The layers' headers, whether included from the tree or through the build's
# folders of links (build/layers/NAME/NAME/...).
alt=$(IFS='|'; echo "${layers[*]}")
root_re=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
filter="^$root_re/([^/]+/layers/[a-z_]+/)?($alt)/"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$SECONDS
# The compile commands carry the compiler's own warning flags; those clang
# does not know are not findings.
status=0
printf '%s\n' "${files[@]}" | xargs -P "${TIDY_JOBS:-$(nproc)}" -I{} sh -c '
  log="$1/$(echo "$2" | tr / _).log"
  "$3" -p "$4" --quiet --header-filter="$5" --extra-arg=-Wno-unknown-warning-option "$2" >"$log" 2>&1 ||
    { cat "$log"; exit 1; }' sh "$out" {} "$tidy" "$build" "$filter" || status=$?
if [ "$status" -ne 0 ]; then
  # A finding in a header shows once for every file that includes it.
  echo "tidy: distinct findings:" >&2
  cat "$out"/*.log | grep -E ': (error|warning): ' | sort -u >&2 || true
  echo "tidy: findings above (${#files[@]} files, $((SECONDS - start)) s)" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files clean in $((SECONDS - start)) s"

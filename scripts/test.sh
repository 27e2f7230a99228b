#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, checks the
# formatting (scripts/format-check.sh), runs clang-tidy over the layers
# (scripts/tidy.sh), and runs every test through CTest: once
# in the normal build (build/), once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), where the first finding fails the
# test; then the threaded parts under ThreadSanitizer (scripts/tsan.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
WERROR=ON bash scripts/build.sh
bash scripts/format-check.sh
bash scripts/tidy.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")

if [ "${PELUMOVER_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELUMOVER_SANITIZE=ON -DPELUMOVER_WERROR=ON >/dev/null
  cmake --build build-asan -j "$(nproc)"
  # The package check and the two long sessions in the real window ran in the
  # normal build already; under the sanitizers the short real-window test stays.
  # The leak checker of this compiler crashes reading the dynamic thread-local
  # storage of a plugin loaded after the program's worker threads started (a
  # bogus block size); leaving thread-local storage out of its scan avoids
  # that and can only report more, never hide a leak.
  supp=$(pwd)/tests/lsan.supp
  (cd build-asan && LSAN_OPTIONS="use_tls=0:print_suppressions=0:suppressions=$supp" QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" \
     -E '^(debian_package|monkey_window|window_session_matches_runner)$')
fi

if [ "${PELUMOVER_SKIP_SANITIZERS:-0}" != 1 ]; then
  bash scripts/tsan.sh
fi

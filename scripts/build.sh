#!/usr/bin/env bash
# Configures and builds everything (program, script runner, tests, benchmarks) into build/.
# WERROR=ON makes compiler warnings errors (scripts/test.sh builds that way).
set -euo pipefail
cd "$(dirname "$0")/.."
type=${BUILD_TYPE:-Release}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$type" -DPELUMOVER_WERROR="${WERROR:-OFF}" >/dev/null
cmake --build build -j "$(nproc)"

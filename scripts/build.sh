#!/usr/bin/env bash
# Configures and builds everything (program, script runner, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
type=${BUILD_TYPE:-Release}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build build -j "$(nproc)"

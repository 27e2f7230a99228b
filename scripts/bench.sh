#!/usr/bin/env bash
# Builds and runs the benchmarks; extra arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/bench/pelumover_bench "$@"

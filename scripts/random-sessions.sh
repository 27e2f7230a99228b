#!/usr/bin/env bash
# The long run of random sessions under AddressSanitizer and
# UndefinedBehaviorSanitizer: SESSIONS sessions (default 1000) of LINES lines
# (default 1000) from seed FIRST (default 1). A session that fails keeps its
# script in build-asan/sessions/ for replay with pelumover-script.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELUMOVER_SANITIZE=ON >/dev/null
cmake --build build-asan -j2 --target pelumover-sessions
mkdir -p build-asan/sessions
build-asan/tests/pelumover-sessions --first "${FIRST:-1}" --count "${SESSIONS:-1000}" --lines "${LINES:-1000}" \
  --watchdog 60 --keep build-asan/sessions

#!/usr/bin/env bash
# The threaded parts under ThreadSanitizer (build-tsan/): the undo history,
# its journal, packer and tile copier, the memory made ready ahead for opened
# pictures, large JPEGs decoded in stripes, the session writer, and random
# sessions; once as the program runs them and once with the helper threads
# switched off. The first report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELUMOVER_TSAN=ON -DPELUMOVER_WERROR=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target pelumover_tests pelumover-sessions
# Left out: a shrink large enough that QImage's smooth scaling splits it over
# Qt's thread pool, which hands work over through futexes the sanitizer
# cannot see in a Qt not built for it (every block passed looks like a race).
# Also left out: the session tests that start the runner or fork, which
# this sanitizer does not follow into a child that starts threads.
filter='*Undo*:*History*:JournalPacking.*:PictureMemory.*:Surface.CircleSets*:Files.*:RandomSession.*'
filter+=':JpegStripes.AtSize*:RecordedSession.*'
filter+='-Files.ShrinkingAveragesTheAreaEachPixelCovers'
filter+=':RecordedSession.ReplaysEveryKindOfInputToTheSamePicture:RecordedSession.LineCutShortIsLeftOut'
filter+=':RecordedSession.FileSizeLimitKeepsPainting'
keep=$(mktemp -d)
trap 'rm -rf "$keep"' EXIT
for switches in "" "PELUMOVER_NO_TILE_COPIER=1 PELUMOVER_NO_READY_MEMORY=1"; do
  echo "ThreadSanitizer: ${switches:-helper threads on}"
  # shellcheck disable=SC2086 # the switches are words of the environment
  env $switches TSAN_OPTIONS=halt_on_error=1 QT_QPA_PLATFORM=offscreen \
    build-tsan/tests/pelumover_tests --gtest_filter="$filter" --gtest_brief=1
  # shellcheck disable=SC2086
  env $switches TSAN_OPTIONS=halt_on_error=1 QT_QPA_PLATFORM=offscreen \
    build-tsan/tests/pelumover-sessions --first 1 --count 25 --lines 1500 --keep "$keep"
done

#!/usr/bin/env bash
# Builds and starts the program. Without a display, run it under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: start it as  xvfb-run -s '-screen 0 1280x800x24' scripts/run.sh" >&2
  exit 1
fi
exec build/pelumover "$@"

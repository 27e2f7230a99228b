#!/usr/bin/env bash
# The README's pictures are made by make-screenshots.sh, in an X session of
# its own; this name stays for those who know it.
exec "$(dirname "$0")/make-screenshots.sh" "$@"

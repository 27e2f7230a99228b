#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says;
# `clang-format -i FILE` formats it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find . \( -path './build*' -o -path './.git' \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files formatted"

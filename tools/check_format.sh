#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it
# (the repository's .clang-format). `tools/check_format.sh --fix` rewrites them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
mapfile -t files < <(git ls-files '*.cpp' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi

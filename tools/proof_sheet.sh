#!/usr/bin/env bash
# Compiles the font proof sheet from the few engine sources it needs and
# renders it.  Usage: tools/proof_sheet.sh [OUT.png] [ZOOM]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-/tmp/proof.png}"
zoom="${2:-1}"
src="$here/vexlor-core/src"
bin="$(mktemp -d)/proof_sheet"
g++ -std=c++23 -O2 -Wall -Wextra -ffp-contract=off -I"$here/vexlor-core/include" -I"$src" \
  "$here/tools/proof_sheet.cpp" "$src/font.cpp" "$src/glyphs_data.cpp" "$src/bitmap_5x7.cpp" \
  "$src/framebuffer.cpp" "$src/numeric.cpp" "$src/utf8.cpp" "$src/color.cpp" "$src/enums.cpp" \
  -lfmt -lz -o "$bin"
"$bin" "$out" "$zoom"
rm -rf "$(dirname "$bin")"

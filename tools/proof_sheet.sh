#!/usr/bin/env bash
# Compiles the font proof sheet against the engine library of a build and
# renders it.  Usage: tools/proof_sheet.sh [OUT.png] [ZOOM] [BUILD_DIR]
# (BUILD_DIR defaults to build/, where `cmake --build build --target
# vexlor_core` puts the library.)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-/tmp/proof.png}"
zoom="${2:-1}"
build="${3:-$here/build}"
lib="$build/vexlor-core/libvexlor_core.a"
[ -f "$lib" ] || { echo "proof_sheet: no $lib; build the vexlor_core target first" >&2; exit 2; }
bin="$(mktemp -d)/proof_sheet"
g++ -std=c++23 -O2 -Wall -Wextra -ffp-contract=off -I"$here/vexlor-core/include" \
  "$here/tools/proof_sheet.cpp" "$lib" -lfmt -lz -pthread -o "$bin"
"$bin" "$out" "$zoom"
rm -rf "$(dirname "$bin")"

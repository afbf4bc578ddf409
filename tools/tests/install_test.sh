#!/usr/bin/env bash
# `cmake --install BUILD --prefix DIR` puts a working `vexlor` in DIR/bin.
# Usage: install_test.sh BUILD_DIR   (prints one line per case and "N passed, N failed")
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

passed=0
failed=0
result() {
  if [ "$2" = 0 ]; then
    passed=$((passed + 1))
    echo "ok   $1"
  else
    failed=$((failed + 1))
    echo "FAIL $1"
  fi
}

cmake --install "$build" --prefix "$prefix" >/dev/null
result "cmake --install succeeds" $?
[ -x "$prefix/bin/vexlor" ]
result "the program is in bin/" $?
out="$(PATH="$prefix/bin:/usr/bin:/bin" vexlor --version)"
[ "$out" = "vexlor $(cat "$here/VERSION")" ]
result "vexlor on the PATH runs: $out" $?
[ "$(find "$prefix" -type f | wc -l)" = 1 ]
result "nothing else is installed: $(find "$prefix" -type f | tr '\n' ' ')" $?

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

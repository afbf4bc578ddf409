#!/usr/bin/env bash
# `cmake --install BUILD --prefix DIR` puts a working `vexlor` in DIR/bin, and
# `pip wheel` (offline, as tools/test.sh installs the module) makes a wheel
# tagged for the stable ABI from the oldest Python the module is built for.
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

# The wheel is built from a copy of the sources, so that pip's build leaves
# nothing in the tree.
src="$(mktemp -d)"
wheels="$(mktemp -d)"
trap 'rm -rf "$prefix" "$src" "$wheels"' EXIT
tar -C "$here" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$src" -xf -
# With a compiler cache, paths under the copy count as relative, so that the
# next run's copy hits the cache.
if command -v ccache >/dev/null; then export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$src"; fi
(cd "$src" && /usr/bin/python3 -m pip wheel -q --no-build-isolation --no-index --no-deps -w "$wheels" .) >/dev/null 2>&1
result "pip wheel builds the module" $?
wheel="$(cd "$wheels" && ls -- *.whl 2>/dev/null)"
# Py_LIMITED_API=0x030B0000: CPython 3.11's stable ABI.
grep -q "Py_LIMITED_API=0x030B0000" "$here/vexlor-py/CMakeLists.txt"
result "the module is built for the stable ABI of 3.11" $?
case "$wheel" in
  "vexlor-$(cat "$here/VERSION")-cp311-abi3-linux_$(uname -m).whl") status=0 ;;
  *) status=1 ;;
esac
result "the wheel is tagged cp311-abi3: $wheel" $status
/usr/bin/python3 - "$wheels/$wheel" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    names = z.namelist()
    meta = z.read(next(n for n in names if n.endswith(".dist-info/WHEEL"))).decode()
tags = [line.split(": ", 1)[1] for line in meta.splitlines() if line.startswith("Tag: ")]
assert "vexlor/_vexlor.abi3.so" in names, names
assert all(t.startswith("cp311-abi3-") for t in tags) and tags, tags
PY
result "its metadata says so and it holds vexlor/_vexlor.abi3.so" $?

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

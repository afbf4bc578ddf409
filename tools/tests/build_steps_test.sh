#!/usr/bin/env bash
# What tools/build.sh and tools/demo.sh ask CMake to do, with a stand-in
# `cmake` (and stand-in set-up and program) that only record their
# arguments: the demo builds the program alone, tools/build.sh builds
# everything unless given a target, and passes configure options through.
# Usage: build_steps_test.sh   (prints one line per case and "N passed, N failed")
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
printf '%s\n' "cmake $*" >>"$CMAKE_LOG"
STUB
chmod +x "$work/bin/cmake"
export CMAKE_LOG="$work/cmake.log"

passed=0
failed=0
# check NAME WANT: the recorded `cmake --build` line must be WANT.
check() {
  local got
  got="$(grep -- '--build' "$CMAKE_LOG" | sed "s/-j[0-9]*/-jN/")"
  if [ "$got" = "$2" ]; then
    passed=$((passed + 1))
    echo "ok   $1"
  else
    failed=$((failed + 1))
    echo "FAIL $1: $got"
  fi
}

: >"$CMAKE_LOG"
PATH="$work/bin:$PATH" bash "$here/tools/build.sh" "$work/b" -DVEXLOR_WERROR=ON
check "build.sh builds every target" "cmake --build $work/b -jN"
if grep -q -- "-B $work/b -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLOR_WERROR=ON" "$CMAKE_LOG"; then
  passed=$((passed + 1))
  echo "ok   configure options reach the configure step"
else
  failed=$((failed + 1))
  echo "FAIL configure options: $(head -1 "$CMAKE_LOG")"
fi

: >"$CMAKE_LOG"
PATH="$work/bin:$PATH" bash "$here/tools/build.sh" "$work/b" --target vexlor
check "--target builds that target alone" "cmake --build $work/b -jN --target vexlor"

# The demo in a copy of the tools with set-up and program stood in for: the
# program says the terminal shows no graphics (status 3), so the demo would
# write a PNG.
mkdir -p "$work/tree/tools" "$work/tree/build/vexlor-cli" "$work/tree/samples"
cp "$here/tools/demo.sh" "$here/tools/build.sh" "$work/tree/tools/"
printf '#!/usr/bin/env bash\n' >"$work/tree/tools/setup.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/tree/build/vexlor-cli/vexlor"
chmod +x "$work/tree/build/vexlor-cli/vexlor"
: >"$CMAKE_LOG"
(cd "$work" && PATH="$work/bin:$PATH" bash "$work/tree/tools/demo.sh" </dev/null >/dev/null 2>&1)
check "the demo builds only the program" "cmake --build $work/tree/build -jN --target vexlor"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, runs every unit and
# end-to-end test, then the C++ unit and end-to-end tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, and again under
# ThreadSanitizer (the Python tests need an instrumented interpreter, so
# they run in the plain build only).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/tools/setup.sh"

jobs="$(nproc)"
echo "== format" >&2
bash "$here/tools/check_format.sh"
echo "== build (warnings are errors)" >&2
bash "$here/tools/build.sh" "$here/build" -DVEXLOR_WERROR=ON
echo "== tests" >&2
ctest --test-dir "$here/build" --output-on-failure -j"$jobs"

echo "== pip install into a fresh virtual environment" >&2
venv="$(mktemp -d)"
trap 'rm -rf "$venv"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/pip" install -q --no-build-isolation --no-index --no-deps "$here" >&2
(cd "$venv" && "$venv/bin/python" -c "import vexlor, vexlor._vexlor; assert vexlor.__version__ == '$(cat "$here/VERSION")'; print('vexlor', vexlor.__version__, 'imports from', vexlor.__file__)")

if [ "${VEXLOR_SKIP_SANITIZERS:-0}" != "1" ]; then
  echo "== sanitizer build" >&2
  bash "$here/tools/build.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVEXLOR_SANITIZE=ON -DVEXLOR_BUILD_BENCH=OFF \
    -DVEXLOR_WERROR=ON
  echo "== tests under ASan/UBSan" >&2
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$here/build-asan" --output-on-failure -j"$jobs"

  echo "== ThreadSanitizer build" >&2
  bash "$here/tools/build.sh" "$here/build-tsan" -DVEXLOR_TSAN=ON -DVEXLOR_BUILD_BENCH=OFF -DVEXLOR_WERROR=ON
  echo "== tests under ThreadSanitizer" >&2
  # A report fails the test that made it (exit status 66), also in the
  # program that end-to-end tests start with a clean environment.
  TSAN_OPTIONS=second_deadlock_stack=1 ctest --test-dir "$here/build-tsan" --output-on-failure -j"$jobs"
fi

#!/usr/bin/env bash
# The viewer command that tools/demo.sh prints must paste: every shell that
# reads it back gets exactly the words the demo ran.
# Usage: demo_test.sh   (prints one line per case and "N passed, N failed")
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=../demo.sh
source "$here/tools/demo.sh"
set +e

passed=0
failed=0
# Reads `line` back in shell $1 and prints its words, one NUL after each.
read_back() {
  "$1" -c "set -- $2; for w in \"\$@\"; do printf '%s\\0' \"\$w\"; done"
}
check() {
  local name="$1"
  shift
  local line want got shell ok=1
  line="$(shell_line "$@")"
  want="$(printf '%s\0' "$@" | od -An -c)"
  for shell in bash dash; do
    command -v "$shell" >/dev/null || continue
    got="$(read_back "$shell" "$line" 2>&1 | od -An -c)"
    if [ "$got" != "$want" ]; then
      ok=0
      echo "FAIL $name ($shell): printed $line"
    fi
  done
  if [ "$ok" = 1 ]; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
  fi
}

check "the demo's own command" /home/me/vexlor/build/vexlor-cli/vexlor line -H /home/me/vexlor/samples/signals.csv \
  --title "vexlor: three signals" --x-title "t (s)" --y-title amplitude
check "plain words stay bare" line -H --x-range=1:5
check "a path with blanks" "/home/my files/vexlor" line
check "quotes, dollars and backquotes" "it's" '"x"' '$HOME' '`id`' 'a\b' '*' '!'
check "an empty word" line --title ""
check "a word that starts with =" "=cat" "a=b"
[ "$(shell_line line -H --x-range=1:5)" = "line -H --x-range=1:5" ] || {
  failed=$((failed + 1))
  echo "FAIL plain words are quoted: $(shell_line line -H --x-range=1:5)"
}

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

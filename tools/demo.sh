#!/usr/bin/env bash
# Installs what is missing, builds vexlor, and draws the built-in sample table:
# in the terminal when it shows Kitty graphics, otherwise into vexlor-demo.png.
# Sourced (as the tests do), it only defines its functions.
set -euo pipefail

# One word as a shell reads it back: bare when it holds only characters that
# no shell treats specially (and does not start with "=", which zsh expands),
# else in single quotes (a quote inside written as '\''), so a printed
# command line can be pasted as it is.
shell_word() {
  if [[ $1 =~ ^[A-Za-z0-9_./:@%+,-][A-Za-z0-9_./:=@%+,-]*$ ]]; then
    printf '%s' "$1"
  else
    printf "'%s'" "${1//\'/\'\\\'\'}"
  fi
}

# The words given, each made safe to paste, joined by spaces.
shell_line() {
  local out="" word
  for word in "$@"; do
    out+="${out:+ }$(shell_word "$word")"
  done
  printf '%s\n' "$out"
}

main() {
  local here bin sample status
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  bash "$here/tools/setup.sh"
  # Only the program: the tests, benchmarks and Python module are
  # tools/test.sh's. The build's own progress lines go to standard error: a
  # first build takes a few minutes, later ones only what changed.
  echo "vexlor demo: building the program into $here/build (a first build takes a few minutes)" >&2
  bash "$here/tools/build.sh" "$here/build" --target vexlor >&2
  bin="$here/build/vexlor-cli/vexlor"
  sample="$here/samples/signals.csv"
  local args=(line -H "$sample" --title "vexlor: three signals" --x-title "t (s)" --y-title "amplitude")

  if [ -t 1 ]; then
    status=0
    "$bin" "${args[@]}" --static 2>/dev/null || status=$?
    if [ "$status" -eq 0 ]; then
      echo "Open the interactive viewer with: $(shell_line "$bin" "${args[@]}")"
      exit 0
    fi
    [ "$status" -eq 3 ] || exit "$status"
    echo "This terminal shows no Kitty graphics; writing a PNG instead." >&2
  fi
  "$bin" "${args[@]}" --out "$PWD/vexlor-demo.png"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  main "$@"
fi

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

# How many rows of a terminal $2 columns wide the text $1 (one line) takes.
wrapped_rows() {
  local length=${#1} columns=$2
  if [ "$length" -eq 0 ] || [ "$columns" -lt 1 ]; then
    echo 1
  else
    echo $(((length + columns - 1) / columns))
  fi
}

# Draws the sample chart with the program $1 (from the project at $2): in
# the terminal when it shows Kitty graphics, then the command that opens it
# in the viewer; otherwise into vexlor-demo.png. The still chart takes the
# terminal's height less the lines printed under it and the prompt's, so
# that its title stays on screen.
draw_sample() {
  local bin=$1 here=$2 status rows columns hint
  local args=(line -H "$here/samples/signals.csv" --title "vexlor: three signals" --x-title "t (s)"
    --y-title "amplitude")
  if [ -t 1 ]; then
    hint="Open the interactive viewer with: $(shell_line "$bin" "${args[@]}")"
    local height=() size room
    # The program's own default is the terminal's rows less two (the
    # prompt's and one more); the hint's rows come off that. The size is
    # standard output's terminal's, as the program reads it.
    { size=$(stty size <&3 2>/dev/null); } 3>&1
    if read -r rows columns <<<"$size" && [ "${rows:-0}" -gt 0 ] && [ "${columns:-0}" -gt 0 ]; then
      room=$((rows - 2 - $(wrapped_rows "$hint" "$columns")))
      height=(-h "$((room > 1 ? room : 1))")
    fi
    status=0
    "$bin" "${args[@]}" --static "${height[@]}" 2>/dev/null || status=$?
    if [ "$status" -eq 0 ]; then
      printf '%s\n' "$hint"
      return 0
    fi
    [ "$status" -eq 3 ] || return "$status"
    echo "This terminal shows no Kitty graphics; writing a PNG instead." >&2
  fi
  "$bin" "${args[@]}" --out "$PWD/vexlor-demo.png"
}

main() {
  local here
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  bash "$here/tools/setup.sh"
  # Only the program: the tests, benchmarks and Python module are
  # tools/test.sh's. The build's own progress lines go to standard error: a
  # first build takes a few minutes, later ones only what changed.
  echo "vexlor demo: building the program into $here/build (a first build takes a few minutes)" >&2
  bash "$here/tools/build.sh" "$here/build" --target vexlor >&2
  draw_sample "$here/build/vexlor-cli/vexlor" "$here"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  main "$@"
fi

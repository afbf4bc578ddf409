#!/usr/bin/env bash
# Installs what is missing, builds vexlor, and draws the built-in sample table:
# in the terminal when it shows Kitty graphics, otherwise into vexlor-demo.png.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/tools/setup.sh"
bash "$here/tools/build.sh" "$here/build" >/dev/null
bin="$here/build/vexlor-cli/vexlor"
sample="$here/samples/signals.csv"
args=(line -H "$sample" --title "vexlor: three signals" --x-title "t (s)" --y-title "amplitude")

if [ -t 1 ]; then
  status=0
  "$bin" "${args[@]}" --static 2>/dev/null || status=$?
  if [ "$status" -eq 0 ]; then
    echo "Open the interactive viewer with: $bin ${args[*]}"
    exit 0
  fi
  [ "$status" -eq 3 ] || exit "$status"
  echo "This terminal shows no Kitty graphics; writing a PNG instead." >&2
fi
"$bin" "${args[@]}" --out "$PWD/vexlor-demo.png"

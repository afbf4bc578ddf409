#!/usr/bin/env bash
# The whole-program figures of bench/README.md's table for two vexlor
# binaries, run in turn (A B A B ...) so that a machine whose speed drifts
# weighs on both alike. Prints every run's line under its row's name.
#
# Usage: bench/table.sh OLD_VEXLOR NEW_VEXLOR [RUNS] [ROW ...]
# Rows: drag1e5 hover1e6 drag1e6 drag1e7 follow followr mpl (default: all).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
old=$1
new=$2
runs=${3:-3}
shift $(($# < 3 ? $# : 3))
rows=("$@")
((${#rows[@]})) || rows=(drag1e5 hover1e6 drag1e6 drag1e7 follow followr mpl)

py=/usr/bin/python3
args_of() {
  case $1 in
    drag1e5) echo "viewer_fps.py --case drag --points 100000" ;;
    hover1e6) echo "viewer_fps.py --case hover --points 1000000" ;;
    drag1e6) echo "viewer_fps.py --case drag --points 1000000" ;;
    drag1e7) echo "viewer_fps.py --case drag --points 10000000" ;;
    follow) echo "follow_ingest.py --window 0 --history 3000000 --rows 3000000" ;;
    followr) echo "follow_ingest.py --window 1000 --history 3000000 --rows 2000000 --reset-at 0.25" ;;
    mpl) echo "vs_matplotlib.py --points 1000000 --runs 1" ;;
    *) echo "unknown row $1" >&2; exit 2 ;;
  esac
}

for row in "${rows[@]}"; do
  read -r script rest <<<"$(args_of "$row")"
  echo "== $row (load $(cut -d' ' -f1-3 /proc/loadavg))"
  for ((k = 0; k < runs; ++k)); do
    for side in old new; do
      bin=$old
      [[ $side == new ]] && bin=$new
      # shellcheck disable=SC2086
      "$py" "$here/$script" "$bin" $rest | sed "s/^/$side: /"
    done
  done
done

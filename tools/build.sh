#!/usr/bin/env bash
# Configures and builds vexlor into build/ (or $1): program, module, tests,
# benchmarks. The other arguments go to CMake's configure step, except
# `--target NAME`, which builds only that target and what it needs (the
# demo builds only the program, `--target vexlor`).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true
configure=()
targets=()
while (($#)); do
  case "$1" in
    --target)
      targets+=(--target "$2")
      shift 2
      ;;
    *)
      configure+=("$1")
      shift
      ;;
  esac
done
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

#!/usr/bin/python3
"""A line chart of a CSV file to a terminal frame, against matplotlib's Agg
doing the same work, side by side as whole processes.

vexlor: `vexlor line FILE --static -w COLS -h ROWS` with TERM=xterm-kitty
(the placeholder path): read, parse, draw a COLS*12 x ROWS*24 frame, zlib,
base64, the escapes to standard output (a file here).
matplotlib: this script with --mpl: numpy.loadtxt, one line plot of the same
pixel size on the Agg canvas, its RGBA buffer through zlib level 1 and
base64 to standard output.

The file is N rows "index,value" of a random walk, written once to
--data-dir. Runs both RUNS times, alternating, and prints each side's
median wall time and the ratio of medians (matplotlib / vexlor).

Usage: vs_matplotlib.py VEXLOR [--points 1000000] [--cols 200] [--rows 50]
       [--runs 5] [--data-dir /tmp/vexlor-bench]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time


def data_file(directory, n):
    path = os.path.join(directory, f"walk_{n}.csv")
    if os.path.exists(path):
        return path
    os.makedirs(directory, exist_ok=True)
    rng = random.Random(3)
    walk = 0.0
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        lines = []
        for i in range(n):
            walk += rng.gauss(10.0, 3.0) * 0.01 - 0.1
            lines.append(f"{i},{walk:.6f}\n")
            if len(lines) == 100_000:
                f.write("".join(lines))
                lines = []
        f.write("".join(lines))
    os.replace(tmp, path)
    return path


def mpl_frame(path, width, height):
    import base64
    import zlib

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np

    data = np.loadtxt(path, delimiter=",", dtype=np.float32)
    fig = plt.figure(figsize=(width / 100, height / 100), dpi=100)
    ax = fig.add_subplot()
    ax.plot(data[:, 0], data[:, 1], linewidth=2.0)
    fig.canvas.draw()
    rgba = bytes(fig.canvas.buffer_rgba())
    sys.stdout.buffer.write(base64.b64encode(zlib.compress(rgba, 1)))


def timed(argv, env):
    with open(os.devnull, "wb") as out:
        t = time.monotonic()
        subprocess.run(argv, env=env, stdout=out, stderr=subprocess.DEVNULL, check=True)
        return time.monotonic() - t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vexlor", nargs="?")
    ap.add_argument("--points", type=int, default=1_000_000)
    ap.add_argument("--cols", type=int, default=200)
    ap.add_argument("--rows", type=int, default=50)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--data-dir", default="/tmp/vexlor-bench")
    ap.add_argument("--mpl", nargs=3, metavar=("FILE", "W", "H"), help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.mpl:
        return mpl_frame(a.mpl[0], int(a.mpl[1]), int(a.mpl[2]))
    path = data_file(a.data_dir, a.points)
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "VEXLOR_RENDER", "KITTY_WINDOW_ID")}
    env["TERM"] = "xterm-kitty"
    # matplotlib's own thread pools stay as they are: each side uses the machine as it would.
    ours = [a.vexlor, "line", path, "--static", "-w", str(a.cols), "-h", str(a.rows)]
    theirs = [sys.executable, os.path.abspath(__file__), "--mpl", path, str(a.cols * 12), str(a.rows * 24)]
    timed(ours, env), timed(theirs, env)  # warm the page cache and the imports
    mine, mpl = [], []
    for _ in range(a.runs):
        mine.append(timed(ours, env))
        mpl.append(timed(theirs, env))
    m, p = statistics.median(mine), statistics.median(mpl)
    print(f"{a.points} points, {a.cols * 12}x{a.rows * 24}: vexlor {m * 1000:.0f} ms, matplotlib {p * 1000:.0f} ms, "
          f"matplotlib / vexlor = {p / m:.1f}x", flush=True)


if __name__ == "__main__":
    sys.exit(main())

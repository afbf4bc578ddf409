#!/usr/bin/python3
"""Frames per second of the real viewer while the user drags or hovers.

The real vexlor binary runs `line DATA.csv` in a pseudo-terminal of COLS x
LINES cells of 12 x 24 pixels (200 x 50 cells: a 2400 x 1200 frame), with
TERM=xterm-kitty (the placeholder path). Once its first frame has arrived,
this script sends SGR mouse reports every INTERVAL milliseconds for SECONDS
seconds and counts the complete image transmissions the viewer writes
meanwhile (the last chunk of each, "m=0;"), reading everything at once so
the viewer never waits on the terminal.

Cases:
  drag   press in the middle, then drag reports that sweep the pointer 40
         cells right and back, one cell per report (the 2D view pans)
  hover  plain motion reports that sweep the pointer over the plot, one cell
         per report (the crosshair readout follows)

The data is a line of N samples at x = 0, 1, ...: a slow wave with a fast
ripple, like the viewer benchmarks'; the CSV is written once to --data-dir.

Usage: viewer_fps.py VEXLOR [--case drag|hover] [--points 100000]
       [--seconds 4] [--interval 8] [--cols 200] [--lines 50] [--cpus 0,1]
       [--runs 1] [--data-dir /tmp/vexlor-bench]
Prints one line per run: frames, seconds, frames per second, bytes per frame.
"""
import argparse
import math
import os
import sys
import threading
import time

import pty_viewer


def data_file(directory, n):
    path = os.path.join(directory, f"wave_{n}.csv")
    if os.path.exists(path):
        return path
    os.makedirs(directory, exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        step = 100_000
        for lo in range(0, n, step):
            f.write("".join(f"{i},{math.sin(i * 0.0001) + 0.1 * math.sin(i * 0.37):.6f}\n"
                            for i in range(lo, min(n, lo + step))))
    os.replace(tmp, path)
    return path


def sgr(button, col, row, release=False):
    # 1-based cells; M for press and motion, m for release.
    return f"\x1b[<{button};{col + 1};{row + 1}{'m' if release else 'M'}".encode()


def run_once(a, path):
    env = {k: v for k, v in os.environ.items()
           if k not in ("TMUX", "KITTY_WINDOW_ID", "VEXLOR_KITTY_REPLACE", "VEXLOR_RENDER")}
    env["TERM"] = "xterm-kitty"
    argv = [a.vexlor, "line", path]
    if a.cpus:
        argv = ["/usr/bin/taskset", "-c", a.cpus] + argv
    pid, master, slave = pty_viewer.spawn(argv, env, a.cols, a.lines)

    seen = {"bytes": 0, "frames": 0, "tail": b""}
    stop = threading.Event()
    first = threading.Event()

    def count(chunk):
        # A marker may straddle two reads.
        text = seen["tail"] + chunk
        seen["frames"] += text.count(b"m=0;")
        seen["tail"] = text[-3:]
        seen["bytes"] += len(chunk)
        if seen["frames"]:
            first.set()

    reader = threading.Thread(target=pty_viewer.read_all, args=(master, stop, count), daemon=True)
    reader.start()
    result = None
    try:
        if not first.wait(120):
            raise SystemExit("no first frame within 120 s")
        time.sleep(0.3)
        row = a.lines // 2
        mid = a.cols // 2
        if a.case == "drag":
            os.write(master, sgr(0, mid, row))
            cols = list(range(mid, mid + 40)) + list(range(mid + 40, mid, -1))
        else:
            cols = list(range(a.cols // 10, a.cols * 9 // 10)) + list(range(a.cols * 9 // 10, a.cols // 10, -1))
        frames0, bytes0 = seen["frames"], seen["bytes"]
        start = time.monotonic()
        k = 0
        while True:
            due = start + k * a.interval / 1000.0
            now = time.monotonic()
            if now - start >= a.seconds:
                break
            if due > now:
                time.sleep(due - now)
            col = cols[k % len(cols)]
            os.write(master, sgr(32, col, row) if a.case == "drag" else sgr(35, col, row))
            k += 1
        secs = time.monotonic() - start
        frames, nbytes = seen["frames"] - frames0, seen["bytes"] - bytes0
        if a.case == "drag":
            os.write(master, sgr(0, cols[(k - 1) % len(cols)], row, release=True))
        result = (frames, secs, nbytes)
    finally:
        time.sleep(0.3)
        pty_viewer.quit_viewer(pid, master)
        stop.set()
        reader.join()
        os.close(master)
        os.close(slave)
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vexlor")
    ap.add_argument("--case", choices=("drag", "hover"), default="drag")
    ap.add_argument("--points", type=int, default=100_000)
    ap.add_argument("--seconds", type=float, default=4.0)
    ap.add_argument("--interval", type=float, default=8.0, help="milliseconds between mouse reports")
    ap.add_argument("--cols", type=int, default=200)
    ap.add_argument("--lines", type=int, default=50)
    ap.add_argument("--cpus", default=None)
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--data-dir", default="/tmp/vexlor-bench")
    a = ap.parse_args()
    path = data_file(a.data_dir, a.points)
    for _ in range(a.runs):
        frames, secs, nbytes = run_once(a, path)
        per = nbytes / frames if frames else 0
        print(f"{a.case} {a.points}: {frames} frames in {secs:.2f} s = {frames / secs:.1f} fps, "
              f"{per / 1024:.0f} KiB per frame", flush=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Follow mode's sustained ingest through a pseudo-terminal: the real vexlor
binary draws `KIND -f --window W` into a COLS x LINES terminal of 12 x 24
pixel cells while this script writes rows "i,y" into its standard input as
fast as the pipe takes them, and reads (and counts) everything it draws.

The rows are written in two phases: first HISTORY rows, then ROWS more. The
channel and the pipe hold a few hundred thousand rows; once the viewer is the
slower side they stay full, so the second phase's write rate is the rate at
which the viewer takes rows with HISTORY rows already in the chart.

Usage: follow_ingest.py VEXLOR [--kind line] [--history 3000000]
       [--rows 3000000] [--window 1000] [--cols 200] [--lines 50]
       [--cpus 0,1]   (runs vexlor under taskset on those processors)
       [--reset-at 0.3]  (presses r once that share of the second phase is
                          written: the x view then shows the whole history)
       [--x index|epoch|alternating]  (x = i, x = 1.7e9 + i, or x = 1.7e9 + i
                          on even rows and i on odd ones: a stream whose
                          rows keep asking the x origin to move)
--window 0 leaves the view rule off (a histogram has none).
Prints one line of figures per phase (with the producer's longest wait on
one write to the pipe: how long the viewer held the reader back), then the
viewer's peak memory.
"""
import argparse
import math
import os
import sys
import threading
import time

import pty_viewer


def rows_text(lo, hi, x="index"):
    # A slow wave with noise, as a stream of measurements would be.
    def x_of(i):
        if x == "epoch" or (x == "alternating" and i % 2 == 0):
            return 1_700_000_000 + i
        return i
    return "".join(f"{x_of(i)},{math.sin(i * 0.001) + 0.1 * math.sin(i * 0.37):.5f}\n" for i in range(lo, hi)).encode()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vexlor")
    ap.add_argument("--kind", default="line")
    ap.add_argument("--history", type=int, default=3_000_000)
    ap.add_argument("--rows", type=int, default=3_000_000)
    ap.add_argument("--window", type=int, default=1000)
    ap.add_argument("--cols", type=int, default=200)
    ap.add_argument("--lines", type=int, default=50)
    ap.add_argument("--cpus", default=None)
    ap.add_argument("--reset-at", type=float, default=None)
    ap.add_argument("--x", choices=("index", "epoch", "alternating"), default="index")
    a = ap.parse_args()

    # The text is made before the clock starts: the producer must never be
    # the slow side.
    block = 100_000
    total = a.history + a.rows
    chunks = [rows_text(lo, min(total, lo + block), a.x) for lo in range(0, total, block)]

    stdin_r, stdin_w = os.pipe()
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "KITTY_WINDOW_ID", "VEXLOR_KITTY_REPLACE")}
    env.update({"TERM": "xterm-256color", "VEXLOR_RENDER": "placeholder"})
    argv = [a.vexlor, a.kind, "-f"] + (["--window", str(a.window)] if a.window > 0 else [])
    if a.cpus:
        argv = ["/usr/bin/taskset", "-c", a.cpus] + argv
    pid, master, slave = pty_viewer.spawn(argv, env, a.cols, a.lines, stdin_r)
    os.close(stdin_r)

    # Everything the viewer draws is read at once, so it never waits on the terminal.
    drawn = {"bytes": 0, "frames": 0}
    stop = threading.Event()

    def count(chunk):
        drawn["bytes"] += len(chunk)
        drawn["frames"] += chunk.count(b"a=T,")

    reader = threading.Thread(target=pty_viewer.read_all, args=(master, stop, count), daemon=True)
    reader.start()

    def write_rows(first_chunk, last_chunk, reset_chunk=None):
        start = time.monotonic()
        frames = drawn["frames"]
        stall = 0.0
        for k, c in enumerate(chunks[first_chunk:last_chunk]):
            if reset_chunk is not None and k == reset_chunk:
                os.write(master, b"r")
            view = memoryview(c)
            while view:
                t = time.monotonic()
                view = view[os.write(stdin_w, view[:65536]):]
                stall = max(stall, time.monotonic() - t)
        return time.monotonic() - start, drawn["frames"] - frames, stall

    split = a.history // block
    try:
        reset = None if a.reset_at is None else int(a.reset_at * (len(chunks) - split))
        for name, lo, hi, count, r in (("history", 0, split, a.history, None),
                                       ("measured", split, len(chunks), a.rows, reset)):
            secs, frames, stall = write_rows(lo, hi, r)
            print(f"{name}: {count} rows in {secs:.2f} s = {count / secs:,.0f} rows/s, "
                  f"{frames} frames ({frames / secs:.1f} per s), longest wait {stall * 1000:.0f} ms", flush=True)
    finally:
        os.close(stdin_w)
        time.sleep(0.5)
        usage = pty_viewer.quit_viewer(pid, master)
        if usage:
            # ru_maxrss is in KiB on Linux.
            print(f"peak memory: {usage.ru_maxrss / 1024:.0f} MiB", flush=True)
        stop.set()
        reader.join()
        os.close(master)
        os.close(slave)


if __name__ == "__main__":
    sys.exit(main())

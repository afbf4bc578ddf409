#!/usr/bin/python3
"""Bulk NumPy data into the Python module's adders, side by side with
NumPy's own astype('f4') of the same arrays: each adder's input rate (GB/s
of float64 read) and its time over astype's.

Each case takes N float64 values per coordinate (the x, y and z arrays an
adder reads) and is timed as one call on a fresh Plot ("convert ... only":
a call that converts its arrays and is then refused, so the binding's
conversion alone); astype('f4') of the
same arrays is timed in the same round, alternating, so both see the same
machine load. Figures are the median of --runs rounds.

Usage: py_bulk.py MODULE_DIR [--n 10000000] [--runs 7] [--dtype f8|f4]
MODULE_DIR holds the package `vexlor` (e.g. build/vexlor-py).
"""
import argparse
import statistics
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("module_dir")
    ap.add_argument("--n", type=int, default=10_000_000)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--dtype", default="f8", choices=["f8", "f4"])
    ap.add_argument("--only", default="", help="comma-separated case names")
    args = ap.parse_args()
    sys.path.insert(0, args.module_dir)
    import numpy as np
    import vexlor._vexlor as m

    n = args.n
    rng = np.random.default_rng(7)
    # Measurements near zero, and Unix seconds (which take a value origin).
    y = np.cumsum(rng.standard_normal(n)).astype(args.dtype)
    x = np.arange(n, dtype=args.dtype)
    t = (1797290000.0 + np.arange(n) * 0.0086 + rng.random(n) * 1e-6).astype(args.dtype)
    z = rng.standard_normal(n).astype(args.dtype)

    def extend_line(xs, ys):
        p = m.Plot()
        h = p.add_line([], [])
        return lambda: p.extend(h, xs, ys)

    def extend_points(xs, ys, zs):
        p = m.Plot()
        h = p.add_scatter3d([], [], [])
        return lambda: p.extend(h, xs, ys, zs)

    def extend_hist(vs):
        p = m.Plot()
        h = p.add_histogram([0.0, 1.0], bins=10)
        return lambda: p.extend_values(h, vs)

    def refused(call):
        # The call converts every array, then the plot refuses it: the
        # binding's conversion alone, without the series' own bookkeeping.
        def run():
            try:
                call()
            except ValueError:
                pass
        return run

    def convert_2d(xs, ys):
        p = m.Plot()
        h = p.add_band([0.0], [0.0], [1.0])  # a band cannot grow
        return refused(lambda: p.extend(h, xs, ys))

    def convert_3d(xs, ys, zs):
        p = m.Plot()
        g = p.add_graph3d([0.0], [0.0], [0.0], [])  # one node: the lengths differ
        return refused(lambda: p.set_graph_positions(g, xs, ys, zs))

    def fresh(method, *arrays):
        p = m.Plot()
        return lambda: getattr(p, method)(*arrays)

    cases = [
        ("convert 2D only", (x, y), lambda: convert_2d(x, y)),
        ("convert 3D only", (x, y, z), lambda: convert_3d(x, y, z)),
        ("add_line", (x, y), lambda: fresh("add_line", x, y)),
        ("add_line epoch x", (t, y), lambda: fresh("add_line", t, y)),
        ("add_scatter", (x, y), lambda: fresh("add_scatter", x, y)),
        ("add_step", (x, y), lambda: fresh("add_step", x, y)),
        ("add_band", (x, y, z), lambda: fresh("add_band", x, y, z)),
        ("extend", (x, y), lambda: extend_line(x, y)),
        ("extend epoch x", (t, y), lambda: extend_line(t, y)),
        ("add_histogram", (z,), lambda: fresh("add_histogram", z)),
        ("extend_values", (z,), lambda: extend_hist(z)),
        ("add_scatter3d", (x, y, z), lambda: fresh("add_scatter3d", x, y, z)),
        ("add_line3d", (x, y, z), lambda: fresh("add_line3d", x, y, z)),
        ("extend 3D", (x, y, z), lambda: extend_points(x, y, z)),
    ]
    if args.only:
        wanted = set(args.only.split(","))
        cases = [c for c in cases if c[0] in wanted]

    print(f"n = {n:,} {args.dtype} values per array, median of {args.runs} runs")
    print(f"{'case':<18} {'adder ms':>9} {'GB/s':>6} {'astype ms':>9} {'GB/s':>6} {'ratio':>6}")
    for name, arrays, make in cases:
        nbytes = sum(a.nbytes for a in arrays)
        adder, cast = [], []
        for _ in range(args.runs):
            call = make()
            t0 = time.perf_counter()
            call()
            adder.append(time.perf_counter() - t0)
            del call
            t0 = time.perf_counter()
            outs = [a.astype("f4") for a in arrays]
            cast.append(time.perf_counter() - t0)
            del outs
        a_s, c_s = statistics.median(adder), statistics.median(cast)
        print(f"{name:<18} {a_s * 1e3:9.1f} {nbytes / a_s / 1e9:6.2f} {c_s * 1e3:9.1f} {nbytes / c_s / 1e9:6.2f}"
              f" {a_s / c_s:6.2f}")


if __name__ == "__main__":
    main()

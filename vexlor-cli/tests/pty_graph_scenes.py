#!/usr/bin/python3
"""End-to-end tests of the deps and pipeline example scenes in the viewer:
the real binary in an 80 x 24 pseudo-terminal (12 x 24 pixel cells), the
pointer moved over the graph with SGR mouse reports, the captions checked in
what reaches the terminal.

Usage: pty_graph_scenes.py /path/to/vexlor
Prints one line per case and a closing "N passed, N failed" line.
"""
import os
import sys
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "vexlor-tui", "tests"))
import pty_viewer  # noqa: E402  (the pty harness of the viewer tests)
from pty_viewer import TRANSMIT, Viewer, expect, expect_exit_ok, frame_sent  # noqa: E402

DOT = " \u00b7 ".encode()


def motion(col, row):
    """An SGR report of pointer motion without a button, 1-based cell."""
    return f"\x1b[<35;{col};{row}M".encode()


def hover_until(v, points, wanted):
    """Moves the pointer over `points` until every part of `wanted` shows in
    the output since the last move; all output so far."""
    got = b""
    for col, row in points:
        v.send(motion(col, row))
        step = v.read_for(0.08)
        got += step
        if all(w in step for w in wanted):
            return got + v.read_for(0.3)
    raise AssertionError(f"{wanted!r} never shown; last output {got[-300:]!r}")


# Every cell of the screen, row by row.
SWEEP = [(c, r) for r in range(2, 24) for c in range(2, 80)]


def case_pipeline_hover_counts_what_a_task_waits_on():
    v = Viewer(["example", "pipeline"])
    try:
        v.read_until(frame_sent)
        got = hover_until(v, SWEEP, [DOT + b"waits on "])
        expect(TRANSMIT in got, "no new frame for the highlight")
        v.send(b"q")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()


def case_deps_packages_arrive_and_hover_counts_dependencies():
    v = Viewer(["example", "deps"])
    try:
        v.read_until(frame_sent, settle=False)
        arrived = v.read_until(lambda b: b" + sed " in b, timeout=10, settle=False)
        expect(b" + sed " in arrived, "the first package never arrived")
        got = hover_until(v, SWEEP, [DOT, b" deps "])
        expect(TRANSMIT in got, "no new frame for the highlight")
        v.send(b"q")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()


CASES = [
    ("pipeline: hover counts what a task waits on", case_pipeline_hover_counts_what_a_task_waits_on),
    ("deps: packages arrive and hover counts dependencies", case_deps_packages_arrive_and_hover_counts_dependencies),
]


def main():
    passed = failed = 0
    for name, fn in CASES:
        try:
            fn()
            print(f"ok   {name}")
            passed += 1
        except Exception:  # noqa: BLE001  (report every failure and go on)
            print(f"FAIL {name}")
            traceback.print_exc()
            failed += 1
    print(f"{passed} passed, {failed} failed")
    os.unlink(pty_viewer.DATA)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

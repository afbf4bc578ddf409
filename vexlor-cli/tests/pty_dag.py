#!/usr/bin/python3
"""End-to-end tests of `vexlor dag` in the viewer: the real binary in an
80 x 24 pseudo-terminal (12 x 24 pixel cells), the pointer moved over the
graph with SGR mouse reports, the overlay line and new frames checked in
what reaches the terminal.

Usage: pty_dag.py /path/to/vexlor
Prints one line per case and a closing "N passed, N failed" line.
"""
import os
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "vexlor-tui", "tests"))
import pty_viewer  # noqa: E402  (the pty harness of the viewer tests)
from pty_viewer import TRANSMIT, Viewer, expect, expect_exit_ok, frame_sent  # noqa: E402

WAITS = " \u00b7 waits on ".encode()


def dot_file(text):
    fd, path = tempfile.mkstemp(suffix=".dot")
    with os.fdopen(fd, "wb") as f:
        f.write(text)
    return path


def motion(col, row):
    """An SGR report of pointer motion without a button, 1-based cell."""
    return f"\x1b[<35;{col};{row}M".encode()


def hover_until(v, points, wanted):
    """Moves the pointer over `points` until `wanted` shows; all output so far."""
    got = b""
    for col, row in points:
        v.send(motion(col, row))
        got += v.read_for(0.3)
        if wanted in got:
            return got + v.quiet_read()
    raise AssertionError(f"{wanted!r} never shown; last output {got[-300:]!r}")


# Cells around the middle of the screen, and the middle column (a
# top-to-bottom chain stands there) from the top or from the bottom. The
# first node met along a path is the one whose overlay is written whole (the
# terminal only gets the cells that change from one overlay to the next).
CENTRE = [(41, 13), (40, 13), (41, 12), (40, 12), (42, 13)]
DOWN = [(c, r) for r in range(2, 24) for c in (40, 41)]
UP = list(reversed(DOWN))


def start(path):
    v = Viewer(["dag", path])
    v.read_until(frame_sent)
    return v


def case_hover_names_the_node_and_counts_upstream():
    path = dot_file(b"digraph { a -> b -> c }")
    v = start(path)
    try:
        got = hover_until(v, UP, b" c" + WAITS + b"2 ")
        expect(TRANSMIT in got, "no new frame for the highlight")
        v.send(motion(2, 23))  # empty corner: the highlight and the overlay go
        left = v.read_until(frame_sent)
        expect(WAITS not in left, "overlay written again after leaving the node")
        got = hover_until(v, DOWN, b" a" + WAITS + b"0 ")
        expect(TRANSMIT in got, "no new frame for the second highlight")
        v.send(b"q")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()
        os.unlink(path)


def case_label_controls_never_reach_the_terminal():
    path = dot_file(b'digraph { x [label="\x1b]0;pwned\x07 \xc2\x9b2J"] }')
    v = start(path)
    try:
        got = hover_until(v, CENTRE + DOWN, WAITS)
        expect(b"\x1b]0;pwned" not in got, "a live escape from the label reached the terminal")
        expect(b"\xc2\x9b" not in got, "a C1 control from the label reached the terminal")
        shown = "\ufffd]0;pwned\ufffd \ufffd2J".encode()
        expect(shown + WAITS + b"0 " in got, f"label not shown with replacement characters: {got[-300:]!r}")
        v.send(b"q")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()
        os.unlink(path)


CASES = [
    ("hover names the node and counts upstream", case_hover_names_the_node_and_counts_upstream),
    ("label controls never reach the terminal", case_label_controls_never_reach_the_terminal),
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

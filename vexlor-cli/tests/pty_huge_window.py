#!/usr/bin/python3
"""End-to-end tests of a terminal that reports a huge window: the real vexlor
binary runs on the slave side of a pty whose window size is set huge, draws a
still frame or the viewer with the direct path, and the image it transmits
must stay within the frame limit (the chart fills the top-left part) instead
of exhausting memory and ending with an internal error.

Usage: pty_huge_window.py /path/to/vexlor
Prints one line per case and a closing "N passed, N failed" line.
"""
import errno
import fcntl
import os
import re
import select
import signal
import struct
import sys
import tempfile
import termios
import time
import traceback

VEXLOR = sys.argv[1] if len(sys.argv) > 1 else "vexlor"
# A frame at the limit takes seconds to draw and encode, more under the sanitizers.
TIMEOUT = 180.0
TRANSMIT = re.compile(rb"a=T,[^;]*?s=(\d+),v=(\d+),c=(\d+),r=(\d+)")
ALT_OFF = b"\x1b[?1049l"


def frames(out):
    """The (width px, height px, columns, rows) of every complete frame sent."""
    return [tuple(int(g) for g in m.groups()) for m in TRANSMIT.finditer(out)] if out.endswith(b"\x1b[u ") else []


def run(winsize, args, keys=b"", resize=None):
    """Runs vexlor on a pty of `winsize` (rows, cols, xpixel, ypixel); once a
    frame has been transmitted, resizes the window to `resize` (if given) and
    waits for the next frame, then types `keys`. Returns (exit status, output)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", *winsize))
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "VEXLOR_RENDER": "direct"}
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.closerange(3, 256)
            os.execve(VEXLOR, [VEXLOR] + args, env)
        finally:
            os._exit(127)
    out = b""
    sent = False
    end = time.monotonic() + TIMEOUT
    try:
        while time.monotonic() < end:
            r, _, _ = select.select([master], [], [], 0.05)
            if r:
                try:
                    out += os.read(master, 1 << 16)
                except OSError as e:
                    if e.errno != errno.EIO:
                        raise
            if resize and len(frames(out)) == 1:
                fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", *resize))
                resize = None
                out += b"(resized)"  # frames() now waits for the next complete frame
            elif keys and not sent and not resize and frames(out):
                os.write(master, keys)
                sent = True
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                while select.select([master], [], [], 0.2)[0]:
                    try:
                        chunk = os.read(master, 1 << 16)
                    except OSError:
                        break
                    if not chunk:
                        break
                    out += chunk
                return os.waitstatus_to_exitcode(status), out
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise AssertionError(f"vexlor did not finish; got {len(out)} bytes ending {out[-200:]!r}")
    finally:
        os.close(master)
        os.close(slave)


# Each case: name, window (rows, cols, xpixel, ypixel), arguments before the
# data file, keys for the viewer, the last frame's transmitted (width px,
# height px, columns, rows), and optionally the window the viewer is resized to.
CASES = [
    ("still frame, 65535x65535 cells of 1x1 pixels: the cell counts are capped",
     (65535, 65535, 65535, 65535), ["line", "--static"], b"", (2048, 1024, 2048, 1024)),
    ("viewer, 65535x65535 cells of 1x1 pixels: the same cap, and q still quits",
     (65535, 65535, 65535, 65535), ["scatter"], b"q", (2048, 1024, 2048, 1024)),
    ("still frame, 65535x65535 cells of unknown size (12x24): the pixel limit, both sides alike",
     (65535, 65535, 0, 0), ["bar", "--static"], b"", (8184, 8184, 682, 341)),
    ("still frame, one cell of 65535x65535 pixels: the cell is scaled down to fit",
     (1, 1, 65535, 65535), ["step", "--static"], b"", (8192, 8192, 1, 1)),
    ("viewer, one cell of 65535x65535 pixels: the same scaled cell",
     (1, 1, 65535, 65535), ["line"], b"q", (8192, 8192, 1, 1)),
    ("viewer, a window resized to 65535x65535 cells: the pixel limit at the cell size found at the start",
     (24, 80, 960, 576), ["line"], b"q", (8184, 8184, 682, 341), (65535, 65535, 65535, 65535)),
    ("still frame, -w 100 in a window 65535 rows high: only the rows from the window shrink",
     (65535, 200, 0, 0), ["line", "--static", "-w", "100"], b"", (1200, 16368, 100, 682)),
]


def main():
    fd, data = tempfile.mkstemp(suffix=".csv")
    os.write(fd, b"1,2,5\n2,3,4\n3,5,1\n")
    os.close(fd)
    passed = failed = 0
    for name, winsize, args, keys, want, *resize in CASES:
        try:
            status, out = run(winsize, args + [data], keys, resize[0] if resize else None)
            assert b"internal error" not in out, f"internal error: {out[-300:]!r}"
            assert status == 0, f"status {status}: {out[-300:]!r}"
            sent = [tuple(int(g) for g in m.groups()) for m in TRANSMIT.finditer(out)]
            assert sent, f"no image transmitted: {out[-300:]!r}"
            assert sent[-1] == want, f"transmitted (s, v, c, r) {sent}, want {want} last"
            if keys:
                assert ALT_OFF in out, "the viewer did not restore the screen"
            passed += 1
            print(f"ok   {name}")
        except Exception:  # noqa: BLE001 - every failure is reported the same way
            failed += 1
            print(f"FAIL {name}")
            traceback.print_exc(file=sys.stdout)
    os.unlink(data)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

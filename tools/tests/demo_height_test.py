#!/usr/bin/python3
"""The demo's first chart stays whole on screen: tools/demo.sh draws the
sample chart in a pseudo-terminal of a given size (the command typed on its
last row, where a shell's prompt usually is), then prints how to open the
viewer; a small model of the terminal follows the cursor, the line feeds and
the wrapping, and the chart's top row (its title) must still be on screen
when the shell's next prompt appears under the hint.

Usage: demo_height_test.py /path/to/vexlor
Prints one line per case and a closing "N passed, N failed" line.
"""
import errno
import fcntl
import os
import re
import select
import struct
import sys
import termios
import time
import traceback
import unicodedata

VEXLOR = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "vexlor"
HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "demo.sh")
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
TIMEOUT = 60.0


def run_in_pty(rows, cols, env_extra):
    """What draw_sample writes to a rows x cols terminal."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, cols * 12, rows * 24))
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "KITTY_WINDOW_ID")}
    env.update({"TERM": "xterm-256color"})
    env.update(env_extra)
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.closerange(3, 256)
            os.execve("/bin/bash", ["bash", "-c", 'source "$1"; draw_sample "$2" "$3"', "demo", DEMO, VEXLOR, ROOT],
                      env)
        finally:
            os._exit(127)
    os.close(slave)
    out = b""
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        r, _, _ = select.select([master], [], [], 0.1)
        if r:
            try:
                chunk = os.read(master, 65536)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                chunk = b""
            if not chunk:
                break
            out += chunk
    _, status = os.waitpid(pid, 0)
    os.close(master)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise AssertionError(f"draw_sample failed: status {status}; wrote {out[-300:]!r}")
    return out


class Screen:
    """Where things land on a terminal of `rows` x `cols`: the cursor, line
    feeds that scroll at the bottom, wrapping at the right margin, cursor up
    and down, and the row at which an image was placed (the images' own
    bytes, APC strings, are skipped)."""

    CSI = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z@])")

    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.row, self.col = rows - 1, 0  # the command was typed on the last row
        self.scrolled = 0                 # lines that went off the top
        self.image_top = None             # the image's top row, counted from the first line ever shown
        self.image_rows = None

    def line_feed(self):
        if self.row == self.rows - 1:
            self.scrolled += 1
        else:
            self.row += 1

    def feed(self, data):
        i = 0
        while i < len(data):
            b = data[i]
            if data.startswith(b"\x1b_", i) or data.startswith(b"\x1bP", i):
                end = data.find(b"\x1b\\", i + 2)
                if data.startswith(b"\x1b_G", i) and b"a=T" in data[i:end] and self.image_top is None:
                    self.image_top = self.scrolled + self.row
                    self.image_rows = int(re.search(rb"r=(\d+)", data[i:end]).group(1))
                i = end + 2
                continue
            m = self.CSI.match(data, i)
            if m:
                n = int(m.group(1) or b"1") if m.group(1).isdigit() else 1
                if m.group(2) == b"A":
                    self.row = max(0, self.row - n)
                elif m.group(2) == b"B":
                    self.row = min(self.rows - 1, self.row + n)
                i = m.end()
                continue
            if b == 0x1B:
                i += 2  # ESC 7, ESC 8 and the like
                continue
            if b == 0x0A:
                self.line_feed()
            elif b == 0x0D:
                self.col = 0
            elif b >= 0x20:
                # One column per character; combining marks (the
                # placeholder cells' diacritics) take none.
                length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                ch = data[i:i + length].decode("utf-8", "replace")
                if not unicodedata.combining(ch[0]):
                    if self.col == self.cols:
                        self.col = 0
                        self.line_feed()
                    self.col += 1
                i += length
                continue
            i += 1

    def first_row_shown(self):
        return self.scrolled


def expect(cond, message):
    if not cond:
        raise AssertionError(message)


def case(rows, cols, render):
    def run():
        out = run_in_pty(rows, cols, {"VEXLOR_RENDER": render})
        screen = Screen(rows, cols)
        screen.feed(out)
        expect(screen.image_top is not None, f"no image: {out[:200]!r}")
        text = re.sub(rb"\x1b_.*?\x1b\\\\|\x1b\[[0-9;?]*[A-Za-z]", b"", out)
        expect(b"Open the interactive viewer with: " in text, f"no hint: {text[-300:]!r}")
        # The next prompt is drawn where the cursor is now, on screen.
        expect(screen.col == 0, "the hint does not end its line")
        expect(screen.image_top >= screen.first_row_shown(),
               f"the chart's top {screen.first_row_shown() - screen.image_top} row(s) scrolled off "
               f"({screen.image_rows} rows of chart in {rows})")
        # No smaller than it has to be: the program's own height less the hint's rows.
        hint = text[text.index(b"Open the interactive"):].split(b"\r\n")[0].decode()
        hint_rows = -(-len(hint) // cols)
        expect(screen.image_rows == max(rows - 2 - hint_rows, 1),
               f"{screen.image_rows} rows of chart in {rows} with a hint of {hint_rows} rows")
    return run


CASES = [
    (f"{rows} x {cols}, {render}", case(rows, cols, render))
    for rows, cols, render in ((24, 80, "direct"), (50, 200, "direct"), (40, 60, "placeholder"), (12, 40, "direct"))
]


def main():
    passed = failed = 0
    for name, fn in CASES:
        try:
            fn()
            passed += 1
            print(f"ok   {name}")
        except Exception:  # noqa: BLE001 - every failure is reported the same way
            failed += 1
            print(f"FAIL {name}")
            traceback.print_exc(file=sys.stdout)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

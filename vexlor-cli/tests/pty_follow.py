#!/usr/bin/python3
"""End-to-end tests of follow mode: the real vexlor binary reads its rows from
a pipe that the test writes to, draws into an 80 x 24 pseudo-terminal (12 x 24
pixel cells) that is also its controlling terminal, takes keys and mouse
reports from it, and writes its messages to a second pipe.

Usage: pty_follow.py /path/to/vexlor
Prints one line per case and a closing "N passed, N failed" line.
"""
import base64
import errno
import fcntl
import math
import os
import re
import resource
import select
import signal
import struct
import sys
import termios
import time
import traceback
import zlib

VEXLOR = sys.argv[1] if len(sys.argv) > 1 else "vexlor"

ALT_ON = b"\x1b[?1049h"
ALT_OFF = b"\x1b[?1049l"
TRANSMIT = b"a=T,"  # the first chunk of every image transmission
DRAW_ENDS = (b"\x1b[0m", b"\x1b[u ")
# Long enough for a frame even under the sanitizers.
TIMEOUT = 20.0
SETTLE = 0.4
MIB = 1 << 20
# The longest line a table may have.
MAX_LINE = 64 * MIB
TOO_LONG = "longer than a table line may be (at most 64 MiB)"


def sanitized():
    """A sanitizer build keeps freed memory and maps shadow memory: its
    memory figures say nothing about the program's own."""
    with open(VEXLOR, "rb") as f:
        binary = f.read()
    return b"__asan_init" in binary or b"__tsan_init" in binary


def status_kib(pid, field):
    """A figure of /proc/PID/status in KiB (VmSize, VmHWM, ...)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


# One graphics escape: its keys and its share of the base64 payload.
APC = re.compile(rb"\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\")
LINE_COLOUR = (230, 60, 120)  # the first series' colour


def last_frame(b):
    """The pixels of the last image transmitted in b: (width, height, RGBA bytes)."""
    start = b.rfind(b"\x1b_G", 0, b.rfind(TRANSMIT))
    expect(start >= 0 and TRANSMIT in b, "no image transmitted")
    payload, width, height = b"", None, None
    for keys, data in APC.findall(b[start:]):
        fields = dict(kv.split(b"=", 1) for kv in keys.split(b",") if b"=" in kv)
        if width is None:
            width, height = int(fields[b"s"]), int(fields[b"v"])
        payload += data
        if fields.get(b"m", b"0") == b"0":
            break
    raw = zlib.decompress(base64.b64decode(payload))
    expect(len(raw) == width * height * 4, f"{len(raw)} bytes for a {width}x{height} image")
    return width, height, raw


def line_centres(width, height, raw):
    """Per pixel column, the mean row of the pixels in the first series' colour."""
    out = []
    for x in range(width):
        rows = [y for y in range(height) if tuple(raw[(y * width + x) * 4:(y * width + x) * 4 + 3]) == LINE_COLOUR]
        if rows:
            out.append((x, sum(rows) / len(rows)))
    return out


def frames_in(b):
    return b.count(TRANSMIT)


def frame_sent(b):
    return TRANSMIT in b and b.endswith(DRAW_ENDS)


class Follow:
    """vexlor -f with standard input a pipe and the pty as its terminal."""

    def __init__(self, args, stdin_path=None):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 960, 576))
        if stdin_path is None:
            stdin_r, self.stdin_w = os.pipe()
        else:
            stdin_r, self.stdin_w = os.open(stdin_path, os.O_RDONLY), None
        self.err_r, err_w = os.pipe()
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "KITTY_WINDOW_ID")}
        env.update({"TERM": "xterm-256color", "VEXLOR_RENDER": "placeholder"})
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                os.dup2(stdin_r, 0)
                os.dup2(self.slave, 1)
                os.dup2(err_w, 2)
                os.closerange(3, 256)
                os.execve(VEXLOR, [VEXLOR] + args, env)
            finally:
                os._exit(127)
        os.close(stdin_r)
        os.close(err_w)
        self.err = b""
        self.status = None

    def feed(self, data):
        os.write(self.stdin_w, data)

    def feed_bytes(self, byte, count):
        """count copies of one byte, a mebibyte at a time."""
        chunk = byte * MIB
        while count > 0:
            count -= os.write(self.stdin_w, chunk[:count])

    def close_input(self):
        if self.stdin_w is not None:
            os.close(self.stdin_w)
            self.stdin_w = None

    def read_for(self, seconds):
        got = b""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            r, _, _ = select.select([self.master, self.err_r], [], [], left)
            if not r:
                break
            if self.err_r in r:
                chunk = os.read(self.err_r, 65536)
                self.err += chunk
            if self.master in r:
                try:
                    chunk = os.read(self.master, 1 << 20)
                except OSError as e:
                    if e.errno == errno.EIO:
                        break
                    raise
                if not chunk:
                    break
                got += chunk
        return got

    def read_until(self, predicate, timeout=TIMEOUT):
        got = b""
        end = time.monotonic() + timeout
        while not predicate(got):
            if time.monotonic() > end:
                raise AssertionError(f"timed out; got {len(got)} bytes: {got[:120]!r}...{got[-120:]!r}")
            got += self.read_for(0.05)
        return got + self.quiet_read()

    def quiet_read(self):
        got = b""
        while True:
            chunk = self.read_for(SETTLE)
            if not chunk:
                return got
            got += chunk

    def send(self, data):
        os.write(self.master, data)

    def wait(self, timeout=TIMEOUT):
        end = time.monotonic() + timeout
        rest = b""
        while time.monotonic() < end:
            rest += self.read_for(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                rest += self.read_for(0.2)
                while True:
                    chunk = os.read(self.err_r, 65536)
                    if not chunk:
                        break
                    self.err += chunk
                self.status = status
                return rest
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError("vexlor did not exit")

    def exit_code(self):
        return os.WEXITSTATUS(self.status) if self.status is not None and os.WIFEXITED(self.status) else None

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.close_input()
        for fd in (self.master, self.slave, self.err_r):
            os.close(fd)


def expect(cond, message):
    if not cond:
        raise AssertionError(message)


def rows(lo, hi):
    return "".join(f"{i},{(i * 7) % 13}\n" for i in range(lo, hi)).encode()


def quit_and_check(v, status=0, err=b""):
    v.send(b"q")
    rest = v.wait()
    expect(v.exit_code() == status, f"exit status {v.status!r}, stderr {v.err!r}")
    expect(ALT_OFF in rest, "alternate screen not left")
    expect(v.err == err, f"stderr {v.err!r}, expected {err!r}")
    modes = termios.tcgetattr(v.slave)
    expect(modes[3] & termios.ICANON and modes[3] & termios.ECHO, "terminal left in raw mode")


def refused_case(args, data, message):
    """Fails before the viewer: the message, status 2, the terminal untouched."""
    def run():
        v = Follow(args)
        try:
            v.feed(data)
            v.close_input()
            out = v.wait()
            expect(v.exit_code() == 2, f"exit status {v.status!r}")
            expect(v.err == message, f"stderr {v.err!r}, expected {message!r}")
            expect(ALT_ON not in out and TRANSMIT not in out, f"the viewer started: {out[:80]!r}")
        finally:
            v.close()
    return run


def case_unreadable_input():
    v = Follow(["line", "-f"], stdin_path="/")
    try:
        out = v.wait()
        expect(v.exit_code() == 2, f"exit status {v.status!r}")
        expect(v.err == b"vexlor: stdin: Is a directory (os error 21)\n", f"stderr {v.err!r}")
        expect(ALT_ON not in out, "the viewer started")
    finally:
        v.close()


def report_case(data, message):
    """Rows with bad lines among them, the input closed, then q: one report line."""
    def run():
        v = Follow(["line", "-f"])
        try:
            v.feed(data)
            v.close_input()
            v.read_until(frame_sent)
            quit_and_check(v, 0, message)
        finally:
            v.close()
    return run


def case_header_waits_for_a_data_row():
    v = Follow(["line", "-f", "-H"])
    try:
        v.feed(b"t,load\n\n")
        early = v.read_for(1.0)
        expect(early == b"", f"drew before the first data row: {early[:80]!r}")
        v.feed(b"0,1\n")
        first = v.read_until(frame_sent)
        expect(first.startswith(ALT_ON) and frames_in(first) >= 1, "no viewer after the first data row")
        quit_and_check(v)
    finally:
        v.close()


def case_slow_input_draws_each_row_and_stays_idle():
    # tail -f: rows come one by one; a frame follows each, nothing while idle.
    v = Follow(["line", "-f"])
    try:
        v.feed(b"0,1\n")
        v.read_until(frame_sent)
        for i in range(1, 4):
            idle = v.read_for(0.8)
            expect(idle == b"", f"wrote {len(idle)} bytes while no rows arrived")
            v.feed(f"{i},{i * i}\n".encode())
            got = v.read_until(frame_sent)
            expect(frames_in(got) == 1, f"{frames_in(got)} frames for one row")
        quit_and_check(v)
    finally:
        v.close()


def case_closed_input_keeps_the_chart():
    v = Follow(["scatter", "-f"])
    try:
        v.feed(rows(0, 50))
        v.read_until(frame_sent)
        v.close_input()
        later = v.read_for(1.5)
        expect(v.status is None and os.waitpid(v.pid, os.WNOHANG) == (0, 0), "exited when the input ended")
        expect(frames_in(later) <= 1, "kept drawing after the input ended")
        quiet = v.read_for(1.0)
        expect(quiet == b"", f"wrote {len(quiet)} bytes after the input ended")
        quit_and_check(v)
    finally:
        v.close()


def case_queued_lines_drain_over_ticks():
    # 50,000 lines (and one bad line after them) already waiting: every line
    # is counted, so the report names line 50,002.
    v = Follow(["line", "-f"])
    try:
        data = rows(0, 50001) + b"abc,1\n"
        v.feed(data[:1 << 16])
        v.read_until(frame_sent)
        v.feed(data[1 << 16:])
        v.close_input()
        # At most 20,000 rows a tick: the rest takes at least three frames.
        v.read_until(lambda b: frames_in(b) >= 3)
        while v.read_for(2.0):
            pass
        quit_and_check(v, 0, 'vexlor: skipped 1 unparsable line — line 50002: "abc" is not a number\n'.encode())
    finally:
        v.close()


def case_endless_first_line():
    # NUL bytes are UTF-8: /dev/zero is one line without end.
    v = Follow(["line", "-f"], stdin_path="/dev/zero")
    try:
        out = v.wait()
        expect(v.exit_code() == 2, f"exit status {v.status!r}, stderr {v.err[:200]!r}")
        expect(v.err == f"vexlor: line 1: {TOO_LONG}\n".encode(), f"stderr {v.err!r}")
        expect(ALT_ON not in out, "the viewer started")
    finally:
        v.close()


def case_long_line_skipped_in_bounded_memory():
    # A 256 MiB line is let go as it arrives; the rows after it are drawn.
    v = Follow(["line", "-f"])
    try:
        v.feed(GOOD)
        v.read_until(frame_sent)
        v.feed_bytes(b"x", 256 * MIB)
        if not sanitized():
            peak = status_kib(v.pid, "VmHWM") * 1024
            expect(peak < 128 * MIB, f"peak resident memory {peak // MIB} MiB while skipping a 256 MiB line")
        v.feed(b"\n" + rows(7, 9))
        v.close_input()
        got = v.read_until(frame_sent)
        expect(frames_in(got) >= 1, "no frame for the rows after the long line")
        quit_and_check(v, 0, f"vexlor: skipped 1 unparsable line — line 7: {TOO_LONG}\n".encode())
    finally:
        v.close()


def case_reader_failure_is_fatal_and_restores_the_terminal():
    # The reader thread runs out of memory holding a line within the limit:
    # the main thread ends on the fatal path, the terminal restored.
    if sanitized():
        return  # its allocator ends the process itself when memory is refused
    v = Follow(["line", "-f"])
    try:
        v.feed(GOOD)
        v.read_until(frame_sent)
        room = status_kib(v.pid, "VmSize") * 1024 + 24 * MIB
        resource.prlimit(v.pid, resource.RLIMIT_AS, (room, resource.prlimit(v.pid, resource.RLIMIT_AS)[1]))
        os.set_blocking(v.stdin_w, False)
        chunk, left, out = b"x" * MIB, 48 * MIB, b""
        end = time.monotonic() + TIMEOUT
        while left > 0 and time.monotonic() < end:
            try:
                left -= os.write(v.stdin_w, chunk[:left])
            except BlockingIOError:
                out += v.read_for(0.01)
            except BrokenPipeError:
                break  # vexlor has ended
        rest = out + v.wait()
        expect(v.exit_code() == 101, f"exit status {v.status!r}, stderr {v.err!r}")
        expect(v.err == b"vexlor: internal error: out of memory\n", f"stderr {v.err!r}")
        expect(ALT_OFF in rest, "alternate screen not left")
        modes = termios.tcgetattr(v.slave)
        expect(modes[3] & termios.ICANON and modes[3] & termios.ECHO, "terminal left in raw mode")
    finally:
        v.close()


def strip_press(v, col):
    """Drag on the range-slider strip (the bottom cell row): press, move 5 cells left, release."""
    v.send(f"\x1b[<0;{col};24M".encode())
    v.send(f"\x1b[<32;{col - 5};24M".encode())
    v.send(f"\x1b[<0;{col - 5};24m".encode())


def case_window_follows_drag_pauses_f_resumes():
    v = Follow(["line", "-f", "--window", "10"])
    try:
        v.feed(rows(0, 100))
        v.read_until(frame_sent)
        v.read_for(0.5)
        # Live: the view already shows the newest rows, so f changes nothing.
        v.send(b"f")
        expect(v.read_for(1.0) == b"", "f redrew while the view was live")
        # Dragging on the slider moves the x view and pauses following.
        strip_press(v, 30)
        moved = v.read_until(frame_sent)
        expect(frames_in(moved) >= 1, "the slider drag did not move the view")
        v.feed(rows(100, 200))
        v.read_until(frame_sent)
        # f: back to the newest rows at once.
        v.send(b"f")
        back = v.read_until(frame_sent)
        expect(frames_in(back) == 1, f"{frames_in(back)} frames after f")
        v.send(b"f")
        expect(v.read_for(1.0) == b"", "a second f redrew")
        quit_and_check(v)
    finally:
        v.close()


def case_last_on_dates():
    v = Follow(["line", "-f", "--last", "60s"])
    try:
        v.feed(b"".join(f"2024-03-01T10:00:{s:02d},{s % 7}\n".encode() for s in range(0, 60, 5)))
        v.read_until(frame_sent)
        v.read_for(0.5)
        v.send(b"f")  # less than 60 s of data: no window yet
        expect(v.read_for(1.0) == b"", "f redrew while the data cover less than the span")
        v.feed(b"".join(f"2024-03-01T10:01:{s:02d},{s % 7}\n".encode() for s in range(0, 60, 5)))
        v.read_until(frame_sent)
        strip_press(v, 30)
        v.read_until(frame_sent)
        v.send(b"f")
        expect(frames_in(v.read_until(frame_sent)) == 1, "f did not bring the last 60 s back")
        quit_and_check(v)
    finally:
        v.close()


def case_f_without_a_view_rule_changes_nothing():
    v = Follow(["bar", "-f"])
    try:
        v.feed(rows(0, 20))
        v.read_until(frame_sent)
        v.send(b"f")
        expect(v.read_for(1.0) == b"", "f redrew without --window or --last")
        quit_and_check(v)
    finally:
        v.close()


def case_hist_rebins():
    v = Follow(["hist", "-f"])
    try:
        v.feed(b"1\n2\n")
        v.read_until(frame_sent)
        v.feed(b"3\n30\n")
        expect(frames_in(v.read_until(frame_sent)) == 1, "no new frame after new values")
        quit_and_check(v)
    finally:
        v.close()


def case_unix_time_stream_draws_a_straight_ramp():
    # print(time.time(), counter) at 1000 rows a second for two seconds: as
    # 32-bit floats of their own the seconds step by 128, which draws one
    # vertical wall; counted from an origin they draw the ramp they are.
    v = Follow(["line", "-f"])
    try:
        t0, out = time.time(), b""
        for batch in range(40):
            v.feed("".join(f"{t0 + i / 1000!r},{i}\n" for i in range(batch * 50, batch * 50 + 50)).encode())
            out += v.read_for(0.05)
        out += v.quiet_read()
        width, height, raw = last_frame(out)
        centres = line_centres(width, height, raw)
        expect(len(centres) > width // 2, f"the line covers {len(centres)} of {width} pixel columns")
        # Round caps bend the first and last few columns.
        inner = centres[8:-8]
        (x0, y0), (x1, y1) = inner[0], inner[-1]
        expect(y1 < y0, "the ramp does not rise")
        worst = max(abs(y - (y0 + (y1 - y0) * (x - x0) / (x1 - x0))) for x, y in inner)
        expect(worst <= 2.0, f"a column lies {worst:.1f} pixels off the straight ramp")
        quit_and_check(v)
    finally:
        v.close()


def case_stray_row_keeps_the_seconds_smooth():
    # 1000 rows of Unix seconds 10 ms apart, one row at x = 0, 999 more, seen
    # with --x-range on their first 20 seconds: the stray row costs only
    # itself, and the sine wave runs across the whole view. An origin pulled
    # to 0 and back stores the first ten seconds in 128 s steps: one
    # vertical line at the left, half the view empty. (Points, since a line
    # draws its segments to and from the stray row across the view.)
    v = Follow(["scatter", "-f", "--x-range=1700000000:1700000020"])
    try:
        def row(i):
            return f"{1700000000 + i * 0.01:.2f},{math.sin(i * 0.01):.6f}\n"
        v.feed(("".join(row(i) for i in range(1000)) + "0,0.5\n" + "".join(row(i) for i in range(1000, 1999))).encode())
        out = v.read_for(1.0) + v.quiet_read()
        width, height, raw = last_frame(out)
        centres = line_centres(width, height, raw)
        expect(centres, "no line drawn")
        first, last = centres[0][0], centres[-1][0]
        expect(last - first > width * 3 // 4, f"the line spans columns {first} to {last} of {width}")
        covered = len(centres) / (last - first + 1)
        expect(covered > 0.95, f"the line covers {covered:.0%} of the columns it spans")
        jump = max(abs(b[1] - a[1]) for a, b in zip(centres, centres[1:]))
        expect(jump <= 12, f"the line jumps {jump:.0f} pixels between neighbouring columns")
        quit_and_check(v)
    finally:
        v.close()


GOOD = rows(0, 6)
CASES = [
    ("empty input", refused_case(["line", "-f"], b"", b"vexlor: no data on input\n")),
    ("only blank lines", refused_case(["line", "-f"], b"\n  \n\t\n", b"vexlor: no data on input\n")),
    ("header only", refused_case(["line", "-f", "-H"], b"t,v\n",
                                 b"vexlor: no data on input (only a header row)\n")),
    ("a bad first row fails with the -H hint",
     refused_case(["line", "-f"], b"t,v\n1,2\n",
                  b'vexlor: line 1: "t" is not a number; use -H if the first row is a header\n')),
    ("text that is not UTF-8 in the first rows",
     refused_case(["line", "-f"], b"1,\xff\n", b"vexlor: stdin: stream did not contain valid UTF-8\n")),
    ("a read error on standard input", case_unreadable_input),
    ("the viewer starts after the header and one data row", case_header_waits_for_a_data_row),
    ("one bad line: the singular report with its line number (blank lines count)",
     report_case(GOOD + b"\n6,abc\n" + GOOD, 'vexlor: skipped 1 unparsable line — line 8: "abc" is not a number\n'
                 .encode())),
    ("three bad lines: the plural report names the first",
     report_case(GOOD + b"6,abc\n7,1,2\n8\n" + GOOD,
                 'vexlor: skipped 3 unparsable lines — first was line 7: "abc" is not a number\n'.encode())),
    ("an endless first line is refused with its number", case_endless_first_line),
    ("a line too long to read is skipped in bounded memory", case_long_line_skipped_in_bounded_memory),
    ("the reader thread out of memory: status 101, terminal restored",
     case_reader_failure_is_fatal_and_restores_the_terminal),
    ("a line that is not UTF-8 mid-stream is skipped and the feed goes on",
     report_case(GOOD + b"6,\xff\x80\n" + rows(7, 9), "vexlor: skipped 1 unparsable line — line 7: not valid UTF-8\n"
                 .encode())),
    ("slow input: one frame per row, silent while idle", case_slow_input_draws_each_row_and_stays_idle),
    ("the producer closes the pipe: the chart stays, status 0 after q", case_closed_input_keeps_the_chart),
    ("50,000 queued lines drain over ticks", case_queued_lines_drain_over_ticks),
    ("--window follows; a slider drag pauses; f resumes", case_window_follows_drag_pauses_f_resumes),
    ("--last 60s on a date axis", case_last_on_dates),
    ("f without --window or --last changes nothing", case_f_without_a_view_rule_changes_nothing),
    ("hist -f rebins as values arrive", case_hist_rebins),
    ("time.time(), counter at 1000 rows/s draws a straight ramp", case_unix_time_stream_draws_a_straight_ramp),
    ("a stray row at x = 0 leaves Unix seconds smooth in --x-range", case_stray_row_keeps_the_seconds_smooth),
]


def main():
    passed = failed = 0
    only = sys.argv[2] if len(sys.argv) > 2 else None
    for name, fn in CASES:
        if only and only not in name:
            continue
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

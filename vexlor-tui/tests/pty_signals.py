#!/usr/bin/python3
"""End-to-end tests of the viewer under signals and job control: the real
vexlor binary in a pseudo-terminal (the harness of pty_viewer.py) is
stopped and continued, and ended by signals while the terminal reads
nothing; what reaches the terminal is read back through a small model of
how a Kitty-graphics terminal and tmux parse escapes.

Usage: pty_signals.py /path/to/vexlor
Prints one line per case and a closing "N passed, N failed" line.
"""
import fcntl
import os
import random
import re
import select
import signal
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_viewer as pv  # noqa: E402  (the harness; its own cases run only as a script)

from pty_viewer import ALT_OFF, ALT_ON, MOUSE_OFF, MOUSE_ON, TRANSMIT, expect  # noqa: E402

TMUX = {"TMUX": "/tmp/tmux-0/default,1,0"}
SHELL_SAYS = b"[1]+ vexlor line -H data.csv &"  # no line end: the terminal modes would change it
# "About a second": the process must be gone this long after the signal.
END_WITHIN = 1.5


class JobViewer(pv.Viewer):
    """vexlor as a shell runs a foreground job: a holder process leads the
    terminal's session and starts vexlor in a process group of its own, which
    it makes the terminal's foreground group. (A process group without a
    parent in its session, as a session leader's own group, is orphaned: the
    system discards stop signals sent to it.) The holder waits for vexlor and
    hands its wait status over a pipe; `pid` is vexlor's."""

    def __init__(self, args, env_extra=None, feed=False):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 960, 576))
        self.saved_modes = termios.tcgetattr(self.slave)
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "KITTY_WINDOW_ID")}
        env.update({"TERM": "xterm-256color", "VEXLOR_RENDER": "placeholder"})
        env.update(env_extra or {})
        report_r, report_w = os.pipe()
        self.holder = os.fork()
        if self.holder == 0:
            try:
                os.close(report_r)
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                job = os.fork()
                if job == 0:
                    os.close(report_w)
                    os.setpgid(0, 0)
                    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                    os.tcsetpgrp(0, os.getpgrp())
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                    if feed:
                        feed_rows()
                    os.closerange(3, 256)
                    os.execve(pv.VEXLOR, [pv.VEXLOR] + args, env)
                os.write(report_w, struct.pack("i", job))
                _, status = os.waitpid(job, 0)
                os.write(report_w, struct.pack("i", status))
            finally:
                os._exit(0)
        os.close(report_w)
        self.report = report_r
        self.pid = struct.unpack("i", os.read(self.report, 4))[0]
        self.out = b""
        self.status = None

    def poll_status(self):
        """vexlor's wait status once it has ended, else None."""
        if self.status is None and select.select([self.report], [], [], 0)[0]:
            got = os.read(self.report, 4)
            if len(got) == 4:
                self.status = struct.unpack("i", got)[0]
        return self.status

    def is_stopped(self):
        with open(f"/proc/{self.pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"

    def wait(self, timeout=pv.FRAME_TIMEOUT):
        end = time.monotonic() + timeout
        rest = b""
        while time.monotonic() < end:
            rest += self.read_for(0.05)
            if self.poll_status() is not None:
                return rest + self.read_for(0.2)
        raise AssertionError("the viewer did not exit")

    def close(self):
        if self.poll_status() is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        os.waitpid(self.holder, 0)
        for fd in (self.report, self.master, self.slave):
            os.close(fd)


def feed_rows():
    """Makes standard input a pipe that a producer in the same process group
    (as in `producer | vexlor line -f`) writes a row to every 10 ms."""
    r, w = os.pipe()
    if os.fork() == 0:
        os.close(r)
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        i = 0
        while True:
            os.write(w, b"%d\n" % ((i * 7919) % 1009))
            i += 1
            time.sleep(0.01)
    os.dup2(r, 0)
    os.close(r)
    os.close(w)


def data_file(points):
    """A scatter of points spread over the whole frame, so that a frame
    compresses badly and far outgrows what a pty holds (about 20 KB)."""
    path = pv.DATA + f".{points}.csv"
    with open(path, "w") as f:
        f.write("x,a,b,c\n")
        for i in range(points):
            f.write(f"{i},{(i * 7919) % 1009},{(i * 104729) % 997},{(i * 31337) % 1013}\n")
    return path


SCATTER = data_file(20000)


class Parsed:
    """How a terminal reads a byte stream: whether it is inside a string
    escape (APC or DCS, ended by ESC \\) and whether a chunked graphics
    transmission waits for its last chunk (any next graphics command is taken
    for that chunk). `tmux` reads tmux's passthrough (DCS "tmux;" with doubled
    ESCs) and hands its contents to the outer terminal's model."""

    def __init__(self, tmux=False):
        self.tmux = tmux
        self.state = "ground"  # ground, esc, string, string_esc
        self.kind = None       # the string's introducer: "_" (APC) or "P" (DCS)
        self.body = bytearray()
        self.pending = False   # a transmission waits for its last chunk
        self.cut_loads = 0     # transmissions whose last chunk carried no data
        self.outer = Parsed() if tmux else None

    def inside(self):
        """True while something begun is not finished."""
        if self.state != "ground" or self.pending:
            return True
        return self.outer.inside() if self.outer else False

    def feed(self, data):
        for b in data:
            self.byte(b)

    def byte(self, b):
        if self.state == "ground":
            if b == 0x1B:
                self.state = "esc"
        elif self.state == "esc":
            if b in (ord("_"), ord("P")):
                self.state, self.kind, self.body = "string", chr(b), bytearray()
            elif b == 0x1B:
                self.state = "esc"
            else:
                self.state = "ground"
        elif self.state == "string":
            if b == 0x1B:
                self.state = "string_esc"
            else:
                self.body.append(b)
        elif self.state == "string_esc":
            if b == ord("\\"):
                self.state = "ground"
                self.end_string()
            elif self.tmux and self.kind == "P" and b == 0x1B:
                self.body.append(0x1B)  # a doubled ESC inside tmux's passthrough
                self.state = "string"
            else:
                self.body += bytes([0x1B, b])
                self.state = "string"

    def end_string(self):
        body = bytes(self.body)
        if self.kind == "P" and self.tmux and body.startswith(b"tmux;"):
            self.outer.feed(body[5:])
        elif self.kind == "_" and body.startswith(b"G"):
            keys, _, payload = body[1:].partition(b";")
            more = re.search(rb"(?:^|,)m=1(?:,|$)", keys) is not None
            if self.pending and not more and not payload:
                self.cut_loads += 1
            self.pending = more


def parsed(data, tmux=False, upto=None):
    p = Parsed(tmux)
    p.feed(data if upto is None else data[:upto])
    return p


def cut_loads(p):
    return p.outer.cut_loads if p.outer else p.cut_loads


def expect_whole_at(stream, at, tmux, what):
    p = parsed(stream, tmux, at)
    expect(not p.inside(), f"{what}: an escape or transmission is still open: state {p.state}, "
           f"pending {p.pending}, outer {p.outer and (p.outer.state, p.outer.pending)}")


def cooked(v):
    modes = termios.tcgetattr(v.slave)
    return bool(modes[3] & termios.ICANON and modes[3] & termios.ECHO)


def expect_handed_back(v, out, tmux):
    """The restore sequences are there, in order, after whatever was cut
    short was closed; the terminal is in its own modes again."""
    deletes = pv.delete(v.first_id, tmux) + pv.delete(pv.the_other_id(v.first_id), tmux)
    expect(MOUSE_OFF in out, f"mouse modes not switched off: {out[-300:]!r}")
    at = out.rindex(MOUSE_OFF)
    expect(out.find(deletes, at) > at, f"images not deleted: {out[-300:]!r}")
    expect(out.find(ALT_OFF, at) > out.find(deletes, at), "alternate screen not left after the deletion")
    expect_whole_at(out, at, tmux, "at the restore sequences")
    expect(cooked(v), "terminal left in raw mode")


def stopped(v, timeout=END_WITHIN):
    """Waits (without reading the terminal) until the viewer stops; the time it took."""
    began = time.monotonic()
    while time.monotonic() - began < timeout:
        if v.is_stopped():
            return time.monotonic() - began
        time.sleep(0.01)
    raise AssertionError(f"the viewer did not stop within {timeout} s")


def ended(v, timeout=END_WITHIN):
    """Waits (without reading the terminal) until the viewer is gone; the time it took."""
    began = time.monotonic()
    while time.monotonic() - began < timeout:
        if v.poll_status() is not None:
            return time.monotonic() - began
        time.sleep(0.01)
    raise AssertionError(f"the viewer did not end within {timeout} s")


def start(env_extra=None, args=None, feed=False):
    v = JobViewer(args or ["line", "-H", pv.DATA], env_extra, feed)
    v.read_until(pv.frame_sent, settle=not feed)
    return v


def start_follow():
    """A follow viewer that draws a new frame for every row, a row every 10 ms."""
    return start(args=["line", "-f"], feed=True)


def read_all(v):
    """What the terminal holds now (the viewer is stopped or gone)."""
    return v.read_for(0.5)


def start_big(env_extra=None):
    """A viewer whose frames are several times what the pty holds."""
    return start(env_extra, ["scatter", "-H", SCATTER])


def blocked_mid_frame(v):
    """Stops reading and asks for new frames: the viewer blocks writing one."""
    v.send(b"++")
    time.sleep(1.0)


def case_stop_and_continue(tmux):
    def run():
        v = start(TMUX if tmux else None)
        try:
            os.kill(v.pid, signal.SIGTSTP)
            stopped(v)
            out = read_all(v)
            expect_handed_back(v, out, tmux)
            # The shell's modes while stopped, and its words as it continues
            # the job, not yet taken by the terminal: continuing takes the
            # terminal again and keeps them.
            os.write(v.slave, SHELL_SAYS)
            os.kill(v.pid, signal.SIGCONT)
            again = v.read_until(pv.frame_sent)
            expect(again.startswith(SHELL_SAYS), f"the shell's output was lost: {again[:80]!r}")
            expect(not cooked(v), "not in raw mode after continuing")
            expect(again.find(ALT_ON) >= 0 and again.find(ALT_ON) < again.find(MOUSE_ON) < again.find(TRANSMIT),
                   f"not set up again before the frame: {again[:200]!r}")
            expect(b"\x1b[2J" in again and b"\x1b[?25l" in again, "not drawn from blank")
            expect(again.count(pv.PLACEHOLDER) == 80 * 24, "not every cell drawn again")
            expect_whole_at(again, len(again), tmux, "after the redraw")
            v.send(b"q")
            pv.expect_exit_ok(v, v.wait(), tmux)
        finally:
            v.close()
    return run


def case_continue_after_sigstop():
    # SIGSTOP cannot be caught: the shell then puts its own modes back, and
    # the viewer finds them on continuing.
    v = start()
    try:
        os.kill(v.pid, signal.SIGSTOP)
        stopped(v)
        termios.tcsetattr(v.slave, termios.TCSANOW, v.saved_modes)
        expect(cooked(v), "the test could not play the shell")
        os.kill(v.pid, signal.SIGCONT)
        again = v.read_until(pv.frame_sent)
        expect(not cooked(v), "not in raw mode after continuing")
        expect(MOUSE_ON in again and again.count(pv.PLACEHOLDER) == 80 * 24, "not set up and drawn again")
        v.send(b"q")
        pv.expect_exit_ok(v, v.wait())
    finally:
        v.close()


def case_stop_while_the_terminal_reads_nothing():
    v = start_big()
    try:
        blocked_mid_frame(v)
        os.kill(v.pid, signal.SIGTSTP)
        stopped(v)
        out = read_all(v)
        expect(cut_loads(parsed(out)) >= 1, "the frame was not cut: the case tests nothing")
        expect_handed_back(v, out, False)
        os.kill(v.pid, signal.SIGCONT)
        # The first frame after continuing shows: no transmission waits on it.
        again = v.read_until(pv.frame_sent)
        p = parsed(out + again)
        expect(not p.inside(), "the frame after continuing is not whole")
        v.send(b"q")
        pv.expect_exit_ok(v, v.wait())
    finally:
        v.close()


def fill_to_the_last_byte(v):
    """Fills what the terminal has not read to the last byte (with letters
    that change no escape's state), so that no byte more fits."""
    flags = fcntl.fcntl(v.slave, fcntl.F_GETFL)
    fcntl.fcntl(v.slave, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    try:
        for size in (4096, 256, 16, 1):
            while True:
                try:
                    os.write(v.slave, b"x" * size)
                except BlockingIOError:
                    break
    finally:
        fcntl.fcntl(v.slave, fcntl.F_SETFL, flags)


def case_end_while_the_terminal_reads_nothing(sig, tmux=False, full=False):
    def run():
        v = start_big(TMUX if tmux else None)
        try:
            blocked_mid_frame(v)
            if full:
                fill_to_the_last_byte(v)
            os.kill(v.pid, sig)
            took = ended(v)
            expect(os.WIFSIGNALED(v.status) and os.WTERMSIG(v.status) == sig, f"status {v.status!r}")
            out = read_all(v)
            expect(cut_loads(parsed(out, tmux)) >= 1, "the frame was not cut: the case tests nothing")
            expect_handed_back(v, out, tmux)
            print(f"     ended {took:.2f} s after the signal")
        finally:
            v.close()
    return run


def running(v):
    return not v.is_stopped()


def wait_until(what, predicate, timeout=pv.FRAME_TIMEOUT):
    end = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting until {what}")
        time.sleep(0.01)


def expect_held_again(v, out):
    """Running in raw mode; when the terminal was handed back in `out`, it
    was taken again and the whole chart drawn after that."""
    expect(running(v), "the viewer is stopped")
    wait_until("the viewer is in raw mode again", lambda: not cooked(v))
    if ALT_OFF in out:
        out += v.read_until(lambda b: (out + b).rfind(ALT_ON) > (out + b).rfind(ALT_OFF) and
                            (out + b)[(out + b).rfind(ALT_ON):].count(pv.PLACEHOLDER) >= 80 * 24, settle=False)
        again = out[out.rfind(ALT_ON):]
        expect(MOUSE_ON in again and TRANSMIT in again, f"not set up again after the hand-back: {again[:200]!r}")


def case_stop_and_continue_back_to_back(runs):
    """A stop and then a continue, up to 50 ms apart or at once, while
    the terminal reads nothing (the viewer then takes longer to hand the
    terminal back): the continue came last, so the viewer runs on in raw
    mode, drawn again."""
    def run():
        v = start_follow()
        try:
            for i in range(runs):
                gap = (0, 0.002, 0.005, 0.01, 0.02, 0.05)[i % 6]
                # Not reading, and the rest of what the terminal holds filled:
                # the hand-back waits for room.
                time.sleep(0.1)
                fill_to_the_last_byte(v)
                os.kill(v.pid, signal.SIGTSTP)
                time.sleep(gap)
                os.kill(v.pid, signal.SIGCONT)
                time.sleep(0.5)
                try:
                    expect_held_again(v, v.read_for(0.2))
                except AssertionError as e:
                    raise AssertionError(f"run {i} (gap {gap * 1000:g} ms): {e}") from e
            v.send(b"q")
            pv.expect_exit_ok(v, v.wait())
        finally:
            v.close()
    return run


def case_signal_storm(seed, last):
    """Stops and continues at random short intervals, `last` the last of
    them: the last signal wins, three storms in a row."""
    def run():
        rng = random.Random(seed)
        v = start_follow()
        try:
            for storm in range(3):
                for sig in [rng.choice((signal.SIGTSTP, signal.SIGCONT)) for _ in range(60)] + [last]:
                    os.kill(v.pid, sig)
                    time.sleep(rng.choice((0, 0, 0.0002, 0.001, 0.003)))
                time.sleep(0.5)
                out = v.read_for(0.2)
                if last == signal.SIGTSTP:
                    expect(v.is_stopped(), f"storm {storm}: the viewer runs after a last SIGTSTP")
                    out += read_all(v)
                    expect_handed_back(v, out, False)
                    os.kill(v.pid, signal.SIGCONT)
                    time.sleep(0.3)
                    out = v.read_for(0.2)
                try:
                    expect_held_again(v, out)
                except AssertionError as e:
                    raise AssertionError(f"storm {storm}: {e}") from e
            v.send(b"q")
            pv.expect_exit_ok(v, v.wait())
        finally:
            v.close()
    return run


def case_model_reads_cut_streams():
    # The model itself, on streams whose reading is known.
    chunk = b"\x1b_Gq=2,i=1,a=T,f=32,s=1,v=1,m=1;AAAA\x1b\\"
    last = b"\x1b_Gm=0;AAAA\x1b\\"
    wrap = lambda e: b"\x1bPtmux;" + e.replace(b"\x1b", b"\x1b\x1b") + b"\x1b\\"  # noqa: E731
    for stream, tmux, inside in ((chunk + last, False, False), (chunk, False, True), (chunk[:20], False, True),
                                 (wrap(chunk + last), True, False), (wrap(chunk + last)[:-1], True, True),
                                 (wrap(chunk), True, True), (b"\x1b[2J", False, False)):
        expect(parsed(stream, tmux).inside() == inside, f"model: {stream!r} in tmux {tmux}")


CASES = [
    ("the model of a terminal reads cut streams", case_model_reads_cut_streams),
    ("SIGTSTP gives the terminal back; SIGCONT takes it again and draws everything", case_stop_and_continue(False)),
    ("the same inside tmux", case_stop_and_continue(True)),
    ("continued after SIGSTOP: raw mode and the drawing come back", case_continue_after_sigstop),
    ("SIGTSTP while the terminal reads nothing stops at once, the cut frame closed",
     case_stop_while_the_terminal_reads_nothing),
    ("SIGTERM while the terminal reads nothing ends within a second, the cut frame closed",
     case_end_while_the_terminal_reads_nothing(signal.SIGTERM)),
    ("SIGINT likewise", case_end_while_the_terminal_reads_nothing(signal.SIGINT)),
    ("SIGHUP likewise", case_end_while_the_terminal_reads_nothing(signal.SIGHUP)),
    ("SIGTERM inside tmux likewise", case_end_while_the_terminal_reads_nothing(signal.SIGTERM, True)),
    ("SIGTERM with not one byte of room left: room is made, the frame closed",
     case_end_while_the_terminal_reads_nothing(signal.SIGTERM, full=True)),
    ("SIGTSTP and SIGCONT back to back, up to 50 ms apart: the continue wins, 24 runs",
     case_stop_and_continue_back_to_back(24)),
    ("signal storms ending in SIGCONT: the viewer runs on, raw and drawn", case_signal_storm(1, signal.SIGCONT)),
    ("signal storms ending in SIGTSTP: the viewer is stopped, the terminal handed back",
     case_signal_storm(2, signal.SIGTSTP)),
]


def main():
    status = pv.run_cases(CASES)
    os.unlink(SCATTER)
    os.unlink(pv.DATA)
    return status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""End-to-end tests of the interactive viewer: the real vexlor binary runs in
an 80 x 24 pseudo-terminal with a pixel size (12 x 24 pixel cells), is driven
with keys and mouse reports, and what it writes to the terminal is checked.

Usage: pty_viewer.py /path/to/vexlor
Prints one line per case and a closing "N passed, N failed" line.
"""
import base64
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
import zlib

VEXLOR = sys.argv[1] if len(sys.argv) > 1 else "vexlor"

MOUSE_ON = b"\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h"
MOUSE_OFF = b"\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
TRANSMIT_ID = re.compile(rb"_Gq=2,i=(\d+),(?:p=\d+,)?a=T,")
DELETE_ID = re.compile(rb"_Ga=d,d=i,i=(\d+)")
ALT_ON = b"\x1b[?1049h"
ALT_OFF = b"\x1b[?1049l"
TRANSMIT = b"a=T,"  # the first chunk of every image transmission
# How a draw that sent a frame ends: the style reset after the placeholder
# cells, or the cursor restore of a direct escape and the cell's space.
DRAW_ENDS = (b"\x1b[0m", b"\x1b[u ")


def frame_sent(b):
    """True once a whole draw with a new frame has arrived."""
    return TRANSMIT in b and b.endswith(DRAW_ENDS)


def transmitted_ids(b):
    """The image ids of the transmissions in `b`, in order."""
    return [int(m) for m in TRANSMIT_ID.findall(b)]


def the_other_id(first):
    """The viewer's second image id: the one after its first (0 names no image)."""
    return 1 if first == 0xFFFFFFFF else first + 1


def delete(image_id, tmux=False):
    """The escape that deletes `image_id` (wrapped for tmux's passthrough)."""
    escape = b"\x1b_Ga=d,d=i,i=%d\x1b\\" % image_id
    return b"\x1bPtmux;" + escape.replace(b"\x1b", b"\x1b\x1b") + b"\x1b\\" if tmux else escape
# Long enough for a frame even under the sanitizers, short enough to keep the run quick.
FRAME_TIMEOUT = 20.0
SETTLE = 0.4


class Viewer:
    """vexlor running on the slave side of a pty whose master we hold."""

    def __init__(self, args, env_extra=None, env_drop=("TMUX",), cells=(80, 24, 12, 24)):
        self.master, self.slave = os.openpty()
        # By default 80 columns x 24 rows of 12 x 24 pixel cells.
        cols, rows, cell_w, cell_h = cells
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, cols * cell_w, rows * cell_h))
        self.saved_modes = termios.tcgetattr(self.slave)
        env = {k: v for k, v in os.environ.items() if k not in env_drop}
        env.update({"TERM": "xterm-256color", "VEXLOR_RENDER": "placeholder"})
        env.pop("KITTY_WINDOW_ID", None)
        env.update(env_extra or {})
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.closerange(3, 256)
                os.execve(VEXLOR, [VEXLOR] + args, env)
            finally:
                os._exit(127)
        self.out = b""
        self.status = None

    @property
    def first_id(self):
        """The image id of the first frame written."""
        ids = transmitted_ids(self.out)
        return ids[0] if ids else None

    def read_for(self, seconds):
        """Everything written within `seconds`."""
        got = b""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            r, _, _ = select.select([self.master], [], [], left)
            if not r:
                break
            try:
                chunk = os.read(self.master, 65536)
            except OSError as e:
                if e.errno == errno.EIO:  # the child closed the terminal
                    break
                raise
            if not chunk:
                break
            got += chunk
        self.out += got
        return got

    def read_until(self, predicate, timeout=FRAME_TIMEOUT, settle=True):
        """Reads until predicate(bytes so far in this call) holds, then (with settle) until quiet."""
        got = b""
        end = time.monotonic() + timeout
        while not predicate(got):
            if time.monotonic() > end:
                raise AssertionError(f"timed out; got {len(got)} bytes: {got[:200]!r}...{got[-200:]!r}")
            got += self.read_for(0.01 if not settle else 0.05)
        if settle:
            got += self.quiet_read()
        return got

    def quiet_read(self):
        """Reads until nothing arrives for SETTLE seconds."""
        got = b""
        while True:
            chunk = self.read_for(SETTLE)
            if not chunk:
                return got
            got += chunk

    def send(self, data):
        os.write(self.master, data)

    def wait(self, timeout=FRAME_TIMEOUT):
        """Collects the rest of the output and the exit status."""
        end = time.monotonic() + timeout
        rest = b""
        while time.monotonic() < end:
            rest += self.read_for(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                rest += self.read_for(0.2)
                self.status = status
                return rest
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError("the viewer did not exit")

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.master)
        os.close(self.slave)


def data_file():
    fd, path = tempfile.mkstemp(suffix=".csv")
    with os.fdopen(fd, "w") as f:
        f.write("x,a,b\n")
        for i in range(200):
            f.write(f"{i},{(i * 7) % 13},{(i * 3) % 11}\n")
    return path


DATA = data_file()


def start(env_extra=None, args=None):
    v = Viewer(args or ["line", "-H", DATA], env_extra)
    first = v.read_until(frame_sent)
    return v, first


def expect(cond, message):
    if not cond:
        raise AssertionError(message)


def expect_exit_ok(v, rest, tmux=False):
    expect(v.status is not None and os.WIFEXITED(v.status) and os.WEXITSTATUS(v.status) == 0,
           f"exit status {v.status!r}")
    expect(MOUSE_OFF in rest, "mouse modes not switched off")
    # Both of the ids that frames take in turn.
    deletes = delete(v.first_id, tmux) + delete(the_other_id(v.first_id), tmux)
    expect(deletes in rest, f"images not deleted: {rest[-300:]!r}")
    expect(ALT_OFF in rest, "alternate screen not left")
    expect(rest.index(MOUSE_OFF) < rest.index(deletes) < rest.index(ALT_OFF), "exit steps out of order")
    modes = termios.tcgetattr(v.slave)
    expect(modes[3] & termios.ICANON and modes[3] & termios.ECHO, "terminal left in raw mode")


def case_first_frame_and_idle():
    v, first = start()
    try:
        expect(first.startswith(ALT_ON), f"no alternate screen first: {first[:40]!r}")
        expect(MOUSE_ON in first, "mouse modes not switched on")
        expect(first.index(MOUSE_ON) < first.index(TRANSMIT), "mouse modes after the first frame")
        expect(first.count(TRANSMIT) == 1, f"{first.count(TRANSMIT)} transmissions for the first frame")
        expect("\U0010EEEE".encode() in first, "no placeholder cells")
        idle = v.read_for(1.5)
        expect(idle == b"", f"wrote {len(idle)} bytes while idle: {idle[:80]!r}")
    finally:
        v.close()


def id_colour(image_id):
    """The foreground colour parameters of placeholder cells that name `image_id`."""
    return b";38;2;%d;%d;%dm" % ((image_id >> 16) & 255, (image_id >> 8) & 255, image_id & 255)


def case_plus_and_wheel_compose_new_frames():
    v, _ = start()
    try:
        second = the_other_id(v.first_id)
        v.send(b"+")
        after_plus = v.read_until(frame_sent)
        # The new frame is sent under the id that is not on screen, then every
        # cell is written again in that id's colour; no image is deleted.
        expect(transmitted_ids(after_plus) == [second], f"frame ids {transmitted_ids(after_plus)} after +")
        expect(after_plus.count("\U0010EEEE".encode()) == 80 * 24, "not every placeholder cell moved to the new id")
        expect(id_colour(second) in after_plus, "cells not in the new id's colour")
        expect(after_plus.rfind(b"m=0;") < after_plus.find("\U0010EEEE".encode()), "cells name the image before it is in")
        expect(not DELETE_ID.search(after_plus), "an image was deleted while the viewer runs")
        v.send(b"\x1b[<64;30;10M")  # SGR wheel up inside the chart
        after_wheel = v.read_until(frame_sent)
        expect(transmitted_ids(after_wheel) == [v.first_id], f"frame ids {transmitted_ids(after_wheel)} after a wheel report")
        v.send(b"Q")
        nothing = v.read_for(1.0)
        expect(nothing == b"", f"Q wrote {len(nothing)} bytes")
    finally:
        v.close()


def quit_case(keys, env_extra=None, tmux=False):
    def run():
        v, _ = start(env_extra)
        try:
            v.send(keys)
            rest = v.wait()
            expect_exit_ok(v, rest, tmux)
        finally:
            v.close()
    return run


def case_drag_and_release():
    v, _ = start()
    try:
        v.send(b"\x1b[<0;20;10M")
        v.send(b"\x1b[<32;24;10M")
        moved = v.read_until(frame_sent)
        expect(moved.count(TRANSMIT) >= 1, "no frame while dragging")
        v.send(b"\x1b[<0;24;10m")
        v.quiet_read()
        v.send(b"q")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()


def case_direct_path():
    v, first = start({"VEXLOR_RENDER": "direct"})
    try:
        expect(first.count(TRANSMIT) == 1, "not one direct frame")
        expect("\U0010EEEE".encode() not in first, "placeholder cells on the direct path")
        # The image fills the screen down to its last row: placed with C=1
        # the cursor stays put and nothing scrolls.
        expect(b",c=80,r=24,C=1,m=" in first, f"not placed with C=1: {first[first.find(TRANSMIT):][:120]!r}")
        for key, now, before in ((b"-", the_other_id(v.first_id), v.first_id),
                                 (b"+", v.first_id, the_other_id(v.first_id))):
            v.send(key)
            after = v.read_until(frame_sent)
            expect(transmitted_ids(after) == [now], f"frame ids {transmitted_ids(after)} after {key!r}")
            # The image on screen goes only after the new one is placed (its last chunk, m=0).
            deleted = [int(m) for m in DELETE_ID.findall(after)]
            expect(deleted == [before], f"deleted {deleted} after {key!r}, not the frame before")
            expect(after.rfind(b"m=0;") < DELETE_ID.search(after).start(), "the old image deleted before the new one is in")
        v.send(b"\x1b")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()


def case_width_and_height_confine_the_widget():
    v, first = start(args=["line", "-H", DATA, "-w", "40", "-h", "10"])
    try:
        expect(b"c=40,r=10," in first, f"frame not 40 x 10 cells: {first[first.find(TRANSMIT):][:120]!r}")
        v.send(b"q")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()


def case_width_beyond_the_frame_cap_is_narrowed_to_the_terminal():
    # 2000 columns of 12 pixels is past any still frame, but the viewer only
    # ever draws the terminal's own 80 columns.
    v, first = start(args=["line", "-H", DATA, "-w", "2000", "-h", "2000"])
    try:
        expect(b"c=80,r=24," in first, f"frame not 80 x 24 cells: {first[first.find(TRANSMIT):][:120]!r}")
        v.send(b"q")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()


def case_resize_composes_for_the_new_size():
    v, first = start()
    try:
        expect(b"c=80,r=24," in first, "first frame not 80 x 24 cells")
        # The kernel sends SIGWINCH to the viewer when the size changes.
        fcntl.ioctl(v.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 1200, 720))
        after = v.read_until(frame_sent)
        expect(b"c=100,r=30," in after, f"no frame for 100 x 30: {after[:120]!r}")
        expect(after.count(TRANSMIT) == 1, "not one frame after the resize")
        v.send(b"q")
        expect_exit_ok(v, v.wait())
    finally:
        v.close()


def case_sigterm_restores_the_terminal():
    v, _ = start()
    try:
        os.kill(v.pid, signal.SIGTERM)
        rest = v.wait()
        expect(os.WIFSIGNALED(v.status) and os.WTERMSIG(v.status) == signal.SIGTERM,
               f"status {v.status!r}")
        expect(MOUSE_OFF in rest and delete(v.first_id) in rest and ALT_OFF in rest, f"not restored: {rest[-200:]!r}")
        modes = termios.tcgetattr(v.slave)
        expect(modes[3] & termios.ICANON and modes[3] & termios.ECHO, "terminal left in raw mode")
    finally:
        v.close()


XTVERSION = b"\x1b[>0q"
DA1 = b"\x1b[c"  # the question every terminal answers, asked after XTVERSION
DA1_ANSWER = b"\x1b[?62;c"
PLACEHOLDER = "\U0010EEEE".encode()
# kitty found by its own variables, with nothing forcing a path.
IN_KITTY = {"VEXLOR_RENDER": "", "TERM": "xterm-kitty"}
SILENT = "silent"


def kitty_answer(version):
    return b"\x1bP>|kitty(" + version + b")\x1b\\"


def answered(version, args=None, delay=0.0):
    """Starts vexlor in kitty and plays the terminal: `delay` seconds after
    the questions, answers the version question with `version` (None: a
    terminal without XTVERSION) and then, as every terminal does, the
    attributes question; SILENT answers nothing at all."""
    v = Viewer(args or ["line", "-H", DATA], IN_KITTY)
    asked = v.read_until(lambda b: XTVERSION in b, settle=False)
    asked += v.read_for(0.1)
    expect(asked.endswith(XTVERSION + DA1), f"not both questions, or more after them: {asked[-60:]!r}")
    if version != SILENT:
        time.sleep(delay)
        v.send((kitty_answer(version) if version is not None else b"") + DA1_ANSWER)
    return v


def viewer_after_answer(version, direct, delay=0.0):
    def run():
        v = answered(version, delay=delay)
        try:
            first = v.read_until(frame_sent)
            expect(first.count(TRANSMIT) == 1, "not one frame")
            if direct:
                expect(PLACEHOLDER not in first, "placeholder cells for a kitty without them")
                expect(b",C=1,m=" in first, "no direct placement")
            else:
                expect(PLACEHOLDER in first, "no placeholder cells")
            expect(b"kitty(" not in v.out and b"62;c" not in v.out, "an answer was echoed onto the screen")
            expect(v.out.count(XTVERSION) == 1, "asked more than once")
            v.send(b"q")
            expect_exit_ok(v, v.wait())
        finally:
            v.close()
    return run


def still_frame_is_direct(version, delay=0.0):
    def run():
        v = answered(version, ["line", "-H", DATA, "--static", "-w", "20", "-h", "5"], delay)
        try:
            rest = v.wait()
            expect(os.WIFEXITED(v.status) and os.WEXITSTATUS(v.status) == 0, f"status {v.status!r}")
            expect(b"\x1b[5A\x1b[s" in rest and b",c=20,r=5,C=1,m=" in rest, f"no direct frame: {rest[:120]!r}")
            expect(PLACEHOLDER not in rest, "placeholder cells for a kitty without them")
            rest += v.read_for(0.3)
            expect(b"kitty(" not in v.out and b"62;c" not in v.out, "an answer was echoed onto the screen")
        finally:
            v.close()
    return run


# One graphics escape: its keys and its share of the base64 payload.
APC = re.compile(rb"\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\")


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


def swatches(frame):
    """The boxes of the strongly coloured pixels of a frame, by colour: with
    every line outside the y range, the legend's swatches are all there is."""
    width, height, raw = frame
    boxes, counts = {}, {}
    for y in range(height):
        row = raw[y * width * 4:(y + 1) * width * 4]
        for x in range(width):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if max(r, g, b) - min(r, g, b) < 80:
                continue
            x0, y0, x1, y1 = boxes.get((r, g, b), (x, y, x, y))
            boxes[(r, g, b)] = (min(x0, x), min(y0, y), max(x1, x), max(y1, y))
            counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
    # Anti-aliased rims take in-between colours, a few pixels each: a
    # swatch's own colour fills most of its box.
    return {c: box for c, box in boxes.items()
            if counts[c] * 2 >= (box[2] - box[0] + 1) * (box[3] - box[1] + 1) and counts[c] >= 9}


def centre_colours(frame, boxes):
    """The colour at the centre of each box."""
    width, _, raw = frame
    out = []
    for x0, y0, x1, y1 in boxes:
        at = 4 * (((y0 + y1) // 2) * width + (x0 + x1) // 2)
        out.append(tuple(raw[at:at + 3]))
    return out


def legend_data(names):
    fd, path = tempfile.mkstemp(suffix=".csv")
    with os.fdopen(fd, "w") as f:
        f.write("x," + ",".join(names) + "\n")
        for i in range(20):
            f.write(f"{i}," + ",".join(str(k + (i % 3)) for k in range(len(names))) + "\n")
    return path


def legend_rows_toggle(cells, names):
    """Every legend row toggles its series when the cell under its name is
    clicked, in a terminal of these cells (cols, rows, cell width and height
    in pixels): a press there turns its swatch grey and leaves the others,
    a second press brings it back. The lines lie outside the y range, so the
    swatches are the only coloured pixels."""
    def run():
        cols, rows, cell_w, cell_h = cells
        path = legend_data(names)
        v = Viewer(["line", "-H", path, "--y-range", "100:200"], cells=cells)
        try:
            first = v.read_until(frame_sent)
            shown = sorted(swatches(last_frame(first)).items(), key=lambda item: item[1][1])
            expect(len(shown) == len(names), f"{len(shown)} swatches for {len(names)} series")
            colours = [c for c, _ in shown]
            boxes = [box for _, box in shown]
            for k, (x0, y0, x1, y1) in enumerate(boxes):
                size = x1 - x0 + 1
                # The name starts two swatches right of the swatch; its fourth character.
                x, y = x0 + 2 * size + 3 * size, (y0 + y1) // 2
                cell = b"%d;%d" % (x // cell_w + 1, y // cell_h + 1)
                for press, there in ((1, False), (2, True)):
                    v.send(b"\x1b[<0;" + cell + b"M")
                    after = centre_colours(last_frame(v.read_until(frame_sent, settle=False)), boxes)
                    v.send(b"\x1b[<0;" + cell + b"m")
                    want = [c if (j != k or there) else None for j, c in enumerate(colours)]
                    got = [c if c == colours[j] else None for j, c in enumerate(after)]
                    expect(got == want, f"press {press} on the row of swatch {k} at ({x}, {y}) in {cell_w}x{cell_h} "
                                        f"cells: swatches {got}")
            v.send(b"q")
            expect_exit_ok(v, v.wait())
        finally:
            v.close()
            os.unlink(path)
    return run


EIGHT = [f"series_{k}" for k in range(8)]
LONG_NAMES = [f"request_latency_milliseconds_gateway_{k}" for k in range(6)]


def case_not_asked():
    # VEXLOR_RENDER decides alone; inside tmux the answer would be tmux's;
    # other terminals' rules need no answer.
    for env in ({"VEXLOR_RENDER": "placeholder", "TERM": "xterm-kitty"},
                {"VEXLOR_RENDER": "direct", "KITTY_WINDOW_ID": "1"},
                dict(IN_KITTY, TMUX="/tmp/tmux-0/default,1,0"),
                {"VEXLOR_RENDER": "", "TERM": "xterm-ghostty"}):
        v = Viewer(["line", "-H", DATA, "--static", "-w", "20", "-h", "5"], env)
        try:
            rest = v.wait()
            expect(os.WIFEXITED(v.status) and os.WEXITSTATUS(v.status) == 0, f"{env}: status {v.status!r}")
            expect(XTVERSION not in rest, f"{env}: asked the terminal")
            expect(TRANSMIT in rest, f"{env}: no frame")
        finally:
            v.close()


CASES = [
    ("first frame: mouse on, one transmission, silent while idle", case_first_frame_and_idle),
    ("+ and the wheel compose one new frame each; Q writes nothing", case_plus_and_wheel_compose_new_frames),
    ("q quits with status 0 and restores the terminal", quit_case(b"q")),
    ("Esc quits", quit_case(b"\x1b")),
    ("Control-C quits", quit_case(b"\x03")),
    ("inside tmux the deletion is wrapped", quit_case(b"q", {"TMUX": "/tmp/tmux-0/default,1,0"}, True)),
    ("a drag composes frames and the release ends it", case_drag_and_release),
    ("direct path", case_direct_path),
    ("-w 40 -h 10 confine the viewer", case_width_and_height_confine_the_widget),
    ("-w/-h beyond the frame cap: the viewer draws the terminal's size",
     case_width_beyond_the_frame_cap_is_narrowed_to_the_terminal),
    ("a resize composes one frame for the new size", case_resize_composes_for_the_new_size),
    ("SIGTERM restores the terminal", case_sigterm_restores_the_terminal),
    ("kitty 0.26.5 answers: the viewer takes the direct path", viewer_after_answer(b"0.26.5", True)),
    ("kitty 0.35.0 answers: the viewer keeps the placeholder path", viewer_after_answer(b"0.35.0", False)),
    ("no XTVERSION answer: direct path", viewer_after_answer(None, True)),
    ("a silent terminal: direct path after the timeout", viewer_after_answer(SILENT, True)),
    ("kitty 0.26.5 answers after half a second: still the direct path, nothing echoed",
     viewer_after_answer(b"0.26.5", True, delay=0.5)),
    ("kitty 0.26.5 answers: the still frame is placed directly", still_frame_is_direct(b"0.26.5")),
    ("kitty 0.26.5 answers after half a second: the still frame is placed directly, nothing echoed",
     still_frame_is_direct(b"0.26.5", 0.5)),
    ("a kitty whose answer never arrives: the still frame is placed directly", still_frame_is_direct(SILENT)),
    ("forced paths, tmux and other terminals are not asked", case_not_asked),
    ("every legend row toggles: 100 x 14 cells of 12 x 24", legend_rows_toggle((100, 14, 12, 24), EIGHT)),
    ("every legend row toggles: 90 x 16 cells of 10 x 30", legend_rows_toggle((90, 16, 10, 30), EIGHT)),
    ("every legend row toggles: 80 x 30 cells of 11 x 22", legend_rows_toggle((80, 30, 11, 22), EIGHT)),
    ("every legend row toggles: long names in 22 x 30 cells of 12 x 24",
     legend_rows_toggle((22, 30, 12, 24), LONG_NAMES)),
]


def run_cases(cases):
    """Runs each (name, case) in turn, one line for each and a closing
    "N passed, N failed" line; the exit status is 1 when any failed."""
    passed = failed = 0
    for name, fn in cases:
        try:
            fn()
            passed += 1
            print(f"ok   {name}", flush=True)
        except Exception:  # noqa: BLE001 - every failure is reported the same way
            failed += 1
            print(f"FAIL {name}", flush=True)
            traceback.print_exc(file=sys.stdout)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    status = run_cases(CASES)
    os.unlink(DATA)
    return status


if __name__ == "__main__":
    sys.exit(main())

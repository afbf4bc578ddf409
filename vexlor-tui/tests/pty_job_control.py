#!/usr/bin/python3
"""End-to-end tests of the viewer under a shell's job control: an interactive
bash (job control on) runs in an 80 x 24 pseudo-terminal and starts the real
vexlor binary as a foreground job, which the test stops and continues as a
user would (Ctrl-Z, `bg`, `fg`, `kill -TSTP`, `kill -CONT`) and as signals
from elsewhere do (back to back, in storms). Whatever the order, the viewer
must end up stopped with the terminal handed back, or in the foreground with
the terminal in raw mode and the chart drawn again.

Usage: pty_job_control.py /path/to/vexlor
Prints one line per case and a closing "N passed, N failed" line.
"""
import fcntl
import os
import random
import signal
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_viewer as pv  # noqa: E402  (the harness; its own cases run only as a script)

from pty_viewer import ALT_OFF, MOUSE_OFF, PLACEHOLDER, expect  # noqa: E402

PROMPT = b"READY> "
# Rows for follow mode: a number every 20 ms, for ever.
PRODUCER = "while :; do echo $((RANDOM % 100)); sleep 0.02; done"
# How long a stop, a continue or a redraw may take at most (sanitizer builds
# and a busy machine included).
WITHIN = 10.0


class Shell(pv.Viewer):
    """An interactive bash on the slave side of a pty whose master we hold:
    the session leader with job control, as in a terminal window."""

    def __init__(self, env_extra=None):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 960, 576))
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "KITTY_WINDOW_ID", "BASH_ENV", "ENV")}
        env.update({"TERM": "xterm-256color", "VEXLOR_RENDER": "placeholder", "PS1": PROMPT.decode(),
                    "PS2": "", "PROMPT_COMMAND": "", "HISTFILE": "/dev/null"})
        env.update(env_extra or {})
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.closerange(3, 256)
                # Python ignores SIGPIPE; a producer in a pipeline must die of it.
                signal.signal(signal.SIGPIPE, signal.SIG_DFL)
                os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "--noediting", "-i"], env)
            finally:
                os._exit(127)
        self.out = b""
        self.status = None
        self.read_until(lambda b: b.endswith(PROMPT), settle=False)

    def run(self, command):
        """Types a command line; what the terminal shows up to the next prompt."""
        self.send(command.encode() + b"\n")
        return self.read_until(lambda b: b.endswith(PROMPT), timeout=WITHIN, settle=False)

    def type(self, command):
        self.send(command.encode() + b"\n")

    def close(self):
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        for pid in viewers(self.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.master)
        os.close(self.slave)


def stat_fields(pid):
    """/proc/PID/stat after the command name: state, ppid, pgrp, session, ..."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def viewers(session):
    """The pids of the vexlor processes in the shell's session."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{name}/exe") != os.path.realpath(pv.VEXLOR):
                continue
            if int(stat_fields(int(name))[3]) == session:
                found.append(int(name))
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            continue
    return found


def the_viewer(shell):
    end = time.monotonic() + WITHIN
    while time.monotonic() < end:
        found = viewers(shell.pid)
        if len(found) == 1:
            return found[0]
        time.sleep(0.01)
    raise AssertionError("no single vexlor process in the shell's session")


def is_stopped(pid):
    return stat_fields(pid)[0] in ("T", "t")


def wait_for(what, predicate, timeout=WITHIN):
    end = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting until {what}")
        time.sleep(0.01)


def local_modes(shell):
    return termios.tcgetattr(shell.slave)[3]


def is_raw(shell):
    return not local_modes(shell) & (termios.ICANON | termios.ECHO | termios.ISIG)


def is_cooked(shell):
    modes = local_modes(shell)
    return bool(modes & termios.ICANON and modes & termios.ECHO and modes & termios.ISIG)


def in_foreground(shell, pid):
    """The viewer's process group is the terminal's foreground group."""
    return os.tcgetpgrp(shell.master) == os.getpgid(pid)


def whole_frame(b):
    """True once a frame and every one of the 80 x 24 cells were drawn."""
    return pv.frame_sent(b) and b.count(PLACEHOLDER) >= 80 * 24


def start_viewer(shell, command):
    shell.type(command)
    shell.read_until(whole_frame, timeout=WITHIN, settle=False)
    pid = the_viewer(shell)
    wait_for("the viewer sets raw mode", lambda: is_raw(shell))
    return pid


def expect_handed_back(shell, pid, shown):
    """Stopped, with the terminal the shell's again: modes, screen, mouse."""
    # Read meanwhile, as a terminal does: a frame on its way out waits for
    # the terminal to take it before the terminal is handed back.
    end = time.monotonic() + WITHIN
    while not is_stopped(pid):
        expect(time.monotonic() < end, "timed out waiting until the viewer is stopped")
        shown += shell.read_for(0.01)
    if PROMPT not in shown:
        shown += shell.read_until(lambda b: PROMPT in b, timeout=WITHIN, settle=False)
    expect(is_cooked(shell), "the terminal is not in the shell's modes while the viewer is stopped")
    expect(MOUSE_OFF in shown and ALT_OFF in shown, f"the terminal was not handed back: {shown[-200:]!r}")


def expect_held_and_drawn(shell, pid):
    """In the foreground, running, in raw mode, with the whole chart drawn again."""
    shell.read_until(whole_frame, timeout=WITHIN, settle=False)
    wait_for("the viewer sets raw mode", lambda: is_raw(shell))
    expect(not is_stopped(pid), "the viewer is stopped")
    expect(in_foreground(shell, pid), "the viewer is not the foreground job")


def quit_viewer(shell, pid):
    """q leaves the viewer with status 0, the terminal given back."""
    shell.send(b"q")
    rest = shell.read_until(lambda b: b.endswith(PROMPT), timeout=WITHIN, settle=False)
    expect(MOUSE_OFF in rest and ALT_OFF in rest, f"not restored on q: {rest[-200:]!r}")
    said = shell.run("echo status=$?")
    expect(b"status=0" in said, f"the viewer did not end with 0: {said!r}")
    expect(is_cooked(shell), "the terminal is left in raw mode")
    wait_for("the viewer is gone", lambda: pid not in viewers(shell.pid))


def chart_command(follow):
    if follow:
        return f"{PRODUCER} | {pv.VEXLOR} line -f"
    return f"{pv.VEXLOR} line -H {pv.DATA}"


def case_ctrl_z(follow):
    def run():
        shell = Shell()
        try:
            pid = start_viewer(shell, chart_command(follow))
            shell.send(b"\x1a")
            expect_handed_back(shell, pid, b"")
            if follow:
                # The whole job stops, as Ctrl-Z stops it in cooked mode.
                others = [p for p in os.listdir("/proc") if p.isdigit() and int(p) != pid]
                producers = [int(p) for p in others if _in_group(int(p), os.getpgid(pid))]
                expect(producers and all(is_stopped(p) for p in producers), "the producer was not stopped")
            shell.type("fg")
            expect_held_and_drawn(shell, pid)
            quit_viewer(shell, pid)
        finally:
            shell.close()
    return run


def _in_group(pid, pgrp):
    """A live process (not a zombie) of the process group."""
    try:
        fields = stat_fields(pid)
        return int(fields[2]) == pgrp and fields[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def case_stop_background_foreground(continue_with, runs, threads=None):
    """Stopped from outside, continued in the background (`bg`, or a
    SIGCONT), then brought back with `fg`: raw mode and a redraw every time."""
    def run():
        shell = Shell({"VEXLOR_THREADS": threads} if threads else None)
        try:
            pid = start_viewer(shell, chart_command(False))
            for i in range(runs):
                os.kill(pid, signal.SIGTSTP)
                expect_handed_back(shell, pid, b"")
                if continue_with == "bg":
                    shell.type("bg")
                else:
                    os.kill(pid, signal.SIGCONT)
                # Continued behind the shell, the viewer must not take the
                # terminal from it: it stops again (as less and vim do).
                time.sleep(0.3)
                shell.read_for(0.1)
                wait_for("the viewer in the background stops again", lambda: is_stopped(pid))
                expect(is_cooked(shell), f"run {i}: the viewer took the terminal from the shell")
                shell.type("fg")
                try:
                    expect_held_and_drawn(shell, pid)
                except AssertionError as e:
                    raise AssertionError(f"run {i}: {e}") from e
            quit_viewer(shell, pid)
        finally:
            shell.close()
    return run


def case_signal_storm(seed, last):
    """Stops and continues from elsewhere at random short intervals, the
    last of them `last`, three storms in a row. The shell sees some of the
    stops and takes the terminal; a viewer continued behind it stops again.
    Once the storm is over, the viewer is stopped (after a last stop, or
    behind the shell) with the terminal the shell's, and `fg` brings it
    back; or it runs in the foreground in raw mode."""
    def run():
        rng = random.Random(seed)
        shell = Shell()
        try:
            pid = start_viewer(shell, chart_command(False))
            for storm in range(3):
                sigs = [rng.choice((signal.SIGTSTP, signal.SIGCONT)) for _ in range(40)] + [last]
                for sig in sigs:
                    os.kill(pid, sig)
                    time.sleep(rng.choice((0, 0, 0.0002, 0.001, 0.005)))
                time.sleep(0.5)
                shell.read_for(0.2)
                if last == signal.SIGTSTP:
                    # A busy machine may take a while to deliver it.
                    wait_for(f"storm {storm}: the viewer stops after a last stop", lambda: is_stopped(pid))
                if is_stopped(pid) or not in_foreground(shell, pid):
                    # A job of one process: the shell sees it stopped and takes the terminal.
                    wait_for("the viewer is stopped", lambda: is_stopped(pid))
                    wait_for("the shell takes the terminal", lambda: not in_foreground(shell, pid))
                    expect(is_cooked(shell), f"storm {storm}: the terminal is not in the shell's modes")
                    shell.type("fg")
                else:
                    shell.send(b"+")
                try:
                    expect_held_and_drawn(shell, pid)
                except AssertionError as e:
                    raise AssertionError(f"storm {storm}: {e}") from e
            quit_viewer(shell, pid)
        finally:
            shell.close()
    return run


CASES = [
    ("Ctrl-Z stops the viewer; fg takes the terminal again and redraws", case_ctrl_z(False)),
    ("Ctrl-Z stops a follow viewer and its producer; fg redraws", case_ctrl_z(True)),
    ("kill -TSTP, bg, fg: raw mode and a redraw, 6 runs on one worker thread",
     case_stop_background_foreground("bg", 6, threads="1")),
    ("kill -TSTP, bg, fg: 6 runs with the default threads", case_stop_background_foreground("bg", 6)),
    ("kill -TSTP, kill -CONT, fg: 6 runs on one worker thread",
     case_stop_background_foreground("cont", 6, threads="1")),
    ("signal storms ending in a continue", case_signal_storm(1, signal.SIGCONT)),
    ("signal storms ending in a stop", case_signal_storm(2, signal.SIGTSTP)),
]


def main():
    status = pv.run_cases(CASES)
    os.unlink(pv.DATA)
    return status


if __name__ == "__main__":
    sys.exit(main())

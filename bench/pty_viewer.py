"""The real vexlor viewer in a pseudo-terminal, for the whole-program
harnesses (follow_ingest.py, viewer_fps.py): start it in a terminal of
COLS x LINES cells of 12 x 24 pixels, then quit it with q and reap it."""
import fcntl
import os
import select
import signal
import struct
import termios
import time


def spawn(argv, env, cols, lines, stdin_fd=None):
    """Starts argv with its standard output on a new pty (and its standard
    input there too, or on stdin_fd); returns (pid, master, slave)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", lines, cols, cols * 12, lines * 24))
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            os.dup2(slave if stdin_fd is None else stdin_fd, 0)
            os.dup2(slave, 1)
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 2)
            os.closerange(3, 256)
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    return pid, master, slave


def quit_viewer(pid, master, timeout=20.0):
    """Presses q and waits for the viewer to end (killing it after `timeout`
    seconds); returns its resource usage, or None when it had to be killed."""
    os.write(master, b"q")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        done, _, usage = os.wait4(pid, os.WNOHANG)
        if done:
            return usage
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None


def read_all(master, stop, on_chunk):
    """Reads everything the viewer draws until `stop` is set or the terminal
    closes, handing each chunk to on_chunk (run it on a thread of its own,
    so the viewer never waits on the terminal)."""
    while not stop.is_set():
        r, _, _ = select.select([master], [], [], 0.1)
        if not r:
            continue
        try:
            chunk = os.read(master, 1 << 20)
        except OSError:
            return
        if not chunk:
            return
        on_chunk(chunk)

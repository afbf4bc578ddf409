# A host that exits while daemon threads are inside calls that released the
# interpreter lock: web servers, notebooks and GUIs render on such threads.
# The interpreter ends those threads when they ask for the lock back during
# finalization; the process must still exit with status 0 and all of its
# output, every time.
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

# Each thread loops one call that runs without the lock; the main thread
# waits until every thread has finished a call (so each is busy in the
# loop), writes its output and leaves.
HOST = r"""
import sys, threading
import vexlor._vexlor as vx

kind = sys.argv[1]
# Short calls (about a millisecond or less), so that the threads often ask
# for the lock back while the interpreter ends.
n = 20000
plot = vx.Plot()
plot.add_line(list(range(n)), [i % 7 for i in range(n)])
edges = [(i, i + 1) for i in range(59)] + [(i, (i * 7) % 60) for i in range(60)]
force = vx.ForceLayout(400, edges, seed=1)
dot = "digraph {\n" + "".join(f"n{i} -> n{i + 1};\n" for i in range(150)) + "}\n"

class Number:
    # Python code run by a conversion inside a call: the interpreter may
    # end the thread there too.
    def __float__(self):
        return float(sum(range(100)))

numbers = [Number()] * 100
calls = {
    "render": lambda: plot.render_rgba(120, 80),
    "layered": lambda: vx.LayeredLayout(60, edges),
    "step": force.step,
    "from_dot": lambda: vx.from_dot(dot),
    "convert": lambda: vx.Plot().add_line(numbers, numbers),
}
chosen = list(calls) if kind == "all" else [kind]
started = threading.Barrier(len(chosen) + 1)

def work(call):
    call()
    started.wait()
    while True:
        call()

for name in chosen:
    threading.Thread(target=work, args=(calls[name],), daemon=True).start()
started.wait()
sys.stdout.write("x" * 100000 + "\nend\n")
"""

EXPECTED = "x" * 100000 + "\nend\n"


def run_host(kind):
    env = dict(os.environ, PYTHONFAULTHANDLER="")
    return subprocess.run([sys.executable, "-c", HOST, kind], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, env=env, timeout=120)


@pytest.mark.parametrize("kind,runs", [("render", 10), ("layered", 10), ("step", 10), ("from_dot", 10), ("convert", 10),
                                       ("all", 50)])
def test_exit_with_daemon_threads_inside_unlocked_calls(kind, runs):
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(run_host, [kind] * runs))
    failed = [(r.returncode, r.stderr[-300:]) for r in results if r.returncode != 0 or r.stderr]
    assert failed == []
    assert all(r.stdout == EXPECTED for r in results)

import gc
import inspect
import os
import pathlib
import subprocess
import sys

import pytest

import vexlor
from vexlor import _vexlor as vx

# The one place the version is written.
VERSION = (pathlib.Path(__file__).resolve().parents[2] / "VERSION").read_text().strip()

ALL = ["Plot", "ForceLayout", "LayeredLayout", "from_dot", "reachable", "detect_render_mode",
       "detect_cell_px", "cell_px_from_winsize", "tmux_wrap", "__doc__", "__version__"]


def test_module_attributes():
    assert vx.__all__ == ALL
    assert vx.__doc__ == "Native rendering core for vexlor."
    assert vx.__version__ == VERSION
    assert vexlor.__version__ == VERSION


def test_only_the_entry_is_exported():
    out = subprocess.run(["nm", "-D", "--defined-only", vx.__file__], capture_output=True, text=True)
    if out.returncode != 0:
        pytest.skip("nm not available")
    names = [line.split()[-1] for line in out.stdout.splitlines() if line.split()[1:2] in (["T"], ["D"], ["B"], ["W"], ["V"], ["R"])]
    assert names == ["PyInit__vexlor"]
    assert vx.__file__.endswith("_vexlor.abi3.so")


@pytest.mark.parametrize("name,sig", [
    ("from_dot", "(text, rankdir=None)"),
    ("reachable", "(n_nodes, edges, i, upstream=True)"),
    ("tmux_wrap", "(escape)"),
    ("detect_cell_px", "(fallback=Ellipsis)"),
    ("detect_render_mode", "(env=None)"),
    ("cell_px_from_winsize", "(rows, cols, xpix, ypix)"),
])
def test_function_signatures(name, sig):
    assert str(inspect.signature(getattr(vx, name))) == sig


@pytest.mark.parametrize("cls,sig,doc_start", [
    (vx.Plot, "()", "A plot handle: data + camera. Held by the Python frontend for a plot's life."),
    (vx.LayeredLayout, "(n_nodes, edges, rankdir='TB', labels=None, node_sep=2.0, rank_sep=3.0)", "A hierarchical"),
    (vx.ForceLayout, "(n_nodes, edges, seed=0)", "A 3D force-directed layout"),
])
def test_classes(cls, sig, doc_start):
    assert cls.__name__ == cls.__qualname__ == cls.__name__.split(".")[-1]
    assert str(inspect.signature(cls)) == sig
    assert cls.__doc__.startswith(doc_start)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


@pytest.mark.parametrize("method,sig", [
    (vx.LayeredLayout.positions, "(self, /)"),
    (vx.LayeredLayout.routes, "(self, /)"),
    (vx.ForceLayout.add_node, "(self, /, neighbors)"),
])
def test_method_signatures(method, sig):
    assert str(inspect.signature(method)) == sig


RENDER_CASES = [
    ({}, "unsupported"),
    ({"VEXLOR_RENDER": "  Kitty "}, "placeholder"),
    ({"VEXLOR_RENDER": "direct", "KITTY_WINDOW_ID": "1"}, "direct"),
    ({"VEXLOR_RENDER": "unsupported", "TERM": "xterm-kitty"}, "placeholder"),
    ({"KITTY_WINDOW_ID": ""}, "unsupported"),
    ({"KITTY_WINDOW_ID": "3"}, "placeholder"),
    ({"TERM": "xterm-ghostty"}, "placeholder"),
    ({"TERM_PROGRAM": "Ghostty"}, "placeholder"),
    ({"GHOSTTY_RESOURCES_DIR": "/x"}, "placeholder"),
    ({"TERM_PROGRAM": "iTerm.app", "TERM_PROGRAM_VERSION": "3.4.20"}, "unsupported"),
    ({"TERM_PROGRAM": "iTerm.app", "TERM_PROGRAM_VERSION": "3.5"}, "direct"),
    ({"TERM_PROGRAM": "iTerm.app", "TERM_PROGRAM_VERSION": "", "LC_TERMINAL_VERSION": "3.6.1"}, "direct"),
    ({"TERM_PROGRAM": "iTerm.app"}, "unsupported"),
    ({"LC_TERMINAL": "iTerm2", "LC_TERMINAL_VERSION": "3.5.0"}, "direct"),
    ({"TERM_PROGRAM": "WezTerm"}, "direct"),
    ({"TERM_PROGRAM": "wezterm"}, "unsupported"),
    ({"WEZTERM_EXECUTABLE": "/usr/bin/wezterm"}, "direct"),
    ({"KONSOLE_VERSION": "230800"}, "direct"),
    ({"TERM_PROGRAM": "WarpTerminal"}, "direct"),
    ({"TERM_PROGRAM": "RIO"}, "direct"),
    ({"TERM": "rio-256color"}, "direct"),
    ({"TERM_PROGRAM": "vscode"}, "direct"),
    ({"TERM": "xterm-256color"}, "unsupported"),
]


@pytest.mark.parametrize("env,expected", RENDER_CASES)
def test_detect_render_mode_table(env, expected):
    assert vx.detect_render_mode(env) == expected
    assert vx.detect_render_mode(env=env) == expected


def test_detect_render_mode_environment():
    assert vx.detect_render_mode(None) == vx.detect_render_mode() == vx.detect_render_mode(dict(os.environ))
    for bad in (os.environ, [("TERM", "kitty")], {"TERM": 1}, {1: "x"}, "TERM=kitty"):
        with pytest.raises(TypeError):
            vx.detect_render_mode(bad)


@pytest.mark.parametrize("args,expected", [
    ((24, 80, 0, 0), None),
    ((0, 80, 960, 480), None),
    ((24, 80, 960, 480), (12, 20)),
    ((24, 80, 40, 10), (1, 1)),
    ((65535, 65535, 65535, 65535), (1, 1)),
])
def test_cell_px_from_winsize(args, expected):
    assert vx.cell_px_from_winsize(*args) == expected


@pytest.mark.parametrize("args,exc", [
    ((24, 80, 960, 65536), OverflowError),
    ((-1, 80, 960, 480), OverflowError),
    ((24.0, 80, 960, 480), TypeError),
    (("24", 80, 960, 480), TypeError),
    ((24, 80, 960), TypeError),
])
def test_cell_px_from_winsize_errors(args, exc):
    with pytest.raises(exc):
        vx.cell_px_from_winsize(*args)


def test_detect_cell_px_fallback_without_terminal():
    code = "import vexlor._vexlor as vx; print(vx.detect_cell_px(), vx.detect_cell_px((7, 9)))"
    out = subprocess.run([sys.executable, "-c", code], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                         env=os.environ, check=True)
    assert out.stdout.strip() == "(12, 24) (7, 9)"
    for bad, exc in (([12, 24], TypeError), ((12,), TypeError), ((12, 70000), OverflowError), (None, TypeError)):
        with pytest.raises(exc):
            vx.detect_cell_px(bad)


def test_tmux_wrap(monkeypatch):
    monkeypatch.delenv("TMUX", raising=False)
    assert vx.tmux_wrap("\x1b_Ga=d\x1b\\") == "\x1b_Ga=d\x1b\\"
    monkeypatch.setenv("TMUX", "")
    assert vx.tmux_wrap("\x1bX") == "\x1bX"
    monkeypatch.setenv("TMUX", "/tmp/tmux-0/default,1,0")
    assert vx.tmux_wrap("\x1b_Ga=d\x1b\\") == "\x1bPtmux;\x1b\x1b_Ga=d\x1b\x1b\\\x1b\\"
    with pytest.raises(TypeError):
        vx.tmux_wrap(b"\x1b")


@pytest.mark.parametrize("args,kwargs,expected", [
    ((3, [(0, 1), (1, 2)], 2), {}, [True, True, True]),
    ((3, [(0, 1), (1, 2)], 2), {"upstream": False}, [False, False, True]),
    ((3, [(0, 1), (1, 2)], 0), {"upstream": False}, [True, True, True]),
    ((3, [(0, 1), (1, 2)], 3), {}, [False, False, False]),
    ((3, [(0, 7), (7, 2), (1, 1)], 1), {}, [False, True, False]),
    ((0, [], 0), {}, []),
])
def test_reachable(args, kwargs, expected):
    assert vx.reachable(*args, **kwargs) == expected


@pytest.mark.parametrize("args,kwargs,exc", [
    ((3, [[0, 1]], 2), {}, TypeError),
    ((3, [(0, 1)], 2), {"upstream": 1}, TypeError),
    ((3, [(0, 1)], 2), {"upstream": None}, TypeError),
    ((3, "01", 2), {}, TypeError),
    ((3, [(0, 1, 2)], 2), {}, TypeError),
    ((3, [(0, -1)], 2), {}, OverflowError),
    ((3, [(0, 2**32)], 2), {}, OverflowError),
    ((-1, [], 0), {}, OverflowError),
    ((3, [], -1), {}, OverflowError),
    ((3, [], 0), {"bogus": True}, TypeError),
])
def test_reachable_errors(args, kwargs, exc):
    with pytest.raises(exc):
        vx.reachable(*args, **kwargs)


# n + 1 wrapped to 0 once: a crash, or a list of -1 entries asked of Python.
@pytest.mark.parametrize("args", [
    (2**64 - 1, [], 0),
    (2**64 - 1, [(0, 1)], 2**64 - 1),
    (2**62, [(0, 1)], 0),
])
def test_reachable_refuses_absurd_node_counts(args):
    with pytest.raises(MemoryError) as err:
        vx.reachable(*args)
    assert str(err.value) == f"the graph has {args[0]} nodes; reachable takes at most 67108864"


def test_from_dot_refuses_graphs_past_the_layout_limits():
    fan = " ".join("b%d" % i for i in range(1000))
    text = "digraph { a -> {%s} -> {%s} }" % (fan, fan.replace("b", "c"))
    with pytest.raises(ValueError) as err:
        vx.from_dot(text)
    assert str(err.value) == "the graph has 1001000 edges; the layered layout takes at most 500000"


def test_reachable_takes_numpy_bool():
    np = pytest.importorskip("numpy")
    assert vx.reachable(2, [(0, 1)], 1, upstream=np.bool_(False)) == [False, True]


def test_from_dot():
    p = vx.from_dot("digraph { a -> b }")
    assert isinstance(p, vx.Plot)
    assert vx.from_dot("digraph { a -> b }", rankdir="td") is not p
    with pytest.raises(ValueError, match=r'^unknown rankdir "BT"; expected one of TB, LR$'):
        vx.from_dot("this is not dot", rankdir="BT")
    with pytest.raises(ValueError, match=r"^1:\d+: "):
        vx.from_dot("digraph { a -> }")
    with pytest.raises(TypeError):
        vx.from_dot(b"digraph {}")
    with pytest.raises(TypeError):
        vx.from_dot("digraph {}", rankdir=1)


def test_plot_takes_no_arguments():
    vx.Plot()
    with pytest.raises(TypeError):
        vx.Plot(1)
    with pytest.raises(TypeError):
        vx.Plot(x=1)


def test_detect_cell_px_reads_the_terminal_window_size():
    import fcntl
    import pty
    import struct
    import termios

    master, slave = pty.openpty()
    try:
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 960, 480))
        code = "import vexlor._vexlor as vx; import sys; sys.stderr.write(repr(vx.detect_cell_px()))"
        out = subprocess.run([sys.executable, "-c", code], stdin=subprocess.DEVNULL, stdout=slave,
                             stderr=subprocess.PIPE, text=True, env=os.environ, check=True, timeout=60)
        assert out.stderr == "(12, 20)"
    finally:
        os.close(master)
        os.close(slave)


SUBINTERPRETER = """
import sys
import _testcapi

CHILD = '''
try:
    import vexlor._vexlor
    print("sub: imported", flush=True)
except ImportError as e:
    print("sub:", type(e).__name__, e, flush=True)
'''


def main_import():
    import vexlor._vexlor as vx
    print("main:", type(vx.from_dot("digraph { a -> b }")).__name__, flush=True)


if sys.argv[1] == "main-first":
    main_import()
    _testcapi.run_in_subinterp(CHILD)
else:
    _testcapi.run_in_subinterp(CHILD)
    main_import()
"""


@pytest.mark.parametrize("order,expected", [
    ("main-first", ["main: Plot", "sub: ImportError _vexlor cannot be loaded in a sub-interpreter"]),
    ("sub-first", ["sub: ImportError _vexlor cannot be loaded in a sub-interpreter", "main: Plot"]),
])
def test_sub_interpreter_is_refused_in_either_order(order, expected):
    pytest.importorskip("_testcapi")
    out = subprocess.run([sys.executable, "-c", SUBINTERPRETER, order], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout.splitlines() == expected


def test_import_again_after_removal_gives_the_same_classes():
    code = """
import sys
import vexlor._vexlor as first
del sys.modules["vexlor._vexlor"]
import vexlor._vexlor as second
assert second is not first and second.Plot is first.Plot and second.__all__ == first.__all__
assert type(second.from_dot("digraph { a -> b }")) is second.Plot
assert second.__file__ == first.__file__ and second.__version__ == first.__version__
print("ok")
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "ok"


# Results made of several new objects: a tuple of strings, a list of tuples
# of strings and colours, tuples of float lists. Each maker gives the bound
# method that builds one.
def _legend_entries():
    p = vx.Plot()
    p.set_legend_entries([("one", "line", "red", None, True), ("two", "disc", "blue", "white", True)])
    return p.legend_entries


RESULT_MAKERS = {
    "input_map": lambda: vx.Plot().input_map,
    "legend_entries": _legend_entries,
    "layered positions": lambda: vx.LayeredLayout(3, [(0, 1), (1, 2), (0, 2)]).positions,
    "force positions": lambda: vx.ForceLayout(3, [(0, 1)]).positions,
}


@pytest.mark.parametrize("name", list(RESULT_MAKERS))
def test_a_memory_error_while_a_result_is_built_releases_what_was_made(name):
    _testcapi = pytest.importorskip("_testcapi")
    call = RESULT_MAKERS[name]()

    # Python's allocator fails from the n-th allocation of the call on, for
    # every n up to past the last allocation the call makes.
    def fail_at_each_allocation():
        for start in range(1, 60):
            _testcapi.set_nomemory(start, 0)
            try:
                call()
            except MemoryError:
                pass
            finally:
                _testcapi.remove_mem_hooks()

    fail_at_each_allocation()  # fills caches and free lists once
    gc.collect()
    before = sys.getallocatedblocks()
    for _ in range(20):
        fail_at_each_allocation()
    gc.collect()
    # A leak keeps at least one object per failed call that had made one;
    # twenty rounds of them would leave dozens of blocks.
    assert sys.getallocatedblocks() - before < 10

"""Refusals name the argument, and the element at fault where one element is;
conversions run each element's own code once and let what it raises through."""
import datetime as dt
import os
import signal
import subprocess
import sys

import numpy as np
import pytest

from vexlor import _vexlor as vx

RECORDS = np.array([(1, 2.0), (3, 4.0)], dtype=[("a", "i4"), ("b", "f8")])


def scatter():
    p = vx.Plot()
    return p, p.add_scatter([1, 2, 3], [1, 2, 3])


def error_bars(**bars):
    p, h = scatter()
    p.set_error_bars(h, **bars)


def sizes(values):
    p, h = scatter()
    p.set_point_styles(h, sizes=values)


# (name, call, exception, message)
CASES = [
    # Error bars and marker sizes take what every other list of numbers takes.
    ("complex y_plus", lambda: error_bars(y_plus=np.array([1 + 1j, 2])), TypeError,
     "y_plus must be a sequence of real numbers, not an array of complex128"),
    ("column y_plus", lambda: error_bars(y_plus=np.ones((3, 1))), TypeError,
     "y_plus must be a one-dimensional sequence, not a 2-dimensional array"),
    ("0-d x_minus", lambda: error_bars(y_plus=[1], x_plus=[1], x_minus=np.array(1.0)), TypeError,
     "x_minus must be a one-dimensional sequence, not a 0-dimensional array"),
    ("complex sizes", lambda: sizes(np.array([1 + 1j, 2])), TypeError,
     "sizes must be a sequence of real numbers, not an array of complex128"),
    ("column sizes", lambda: sizes(np.ones((3, 1))), TypeError,
     "sizes must be a one-dimensional sequence, not a 2-dimensional array"),
    ("0-d sizes", lambda: sizes(np.array(1.0)), TypeError,
     "sizes must be a one-dimensional sequence, not a 0-dimensional array"),
    ("timedelta64 y_plus", lambda: error_bars(y_plus=[np.timedelta64(1, "s")]), TypeError,
     "y_plus[0] is a NumPy timedelta64, not a number"),
    ("timedelta64 array y_plus", lambda: error_bars(y_plus=np.array([1, 2], "m8[s]")), TypeError,
     "y_plus[0] is a NumPy timedelta64, not a number"),
    # An int beyond every float.
    ("huge int ys", lambda: vx.Plot().add_scatter([1, 2], [1, 10**400]), OverflowError,
     "ys[1] out of range: the int is too large to convert to float"),
    ("huge int xs", lambda: vx.Plot().add_line([10**400], [1]), OverflowError,
     "xs[0] out of range: the int is too large to convert to float"),
    ("huge int y_minus", lambda: error_bars(y_plus=[1], y_minus=[2, -10**400]), OverflowError,
     "y_minus[1] out of range: the int is too large to convert to float"),
    ("huge int size", lambda: vx.Plot().add_scatter([1], [1], size=10**400), OverflowError,
     "size out of range: the int is too large to convert to float"),
    # NumPy records and lone datetime64 values.
    ("records as ys", lambda: vx.Plot().add_scatter([1, 2], RECORDS), TypeError,
     "ys[0] is a NumPy record, not a number"),
    ("records as xs", lambda: vx.Plot().add_scatter(RECORDS, [1, 2]), TypeError,
     "xs[0] is a NumPy record, not a number"),
    ("a datetime64 as xs", lambda: vx.Plot().add_scatter(np.datetime64("2024-03-05"), [1]), TypeError,
     "xs must be a sequence, not datetime64"),
    # Arrays where single integers belong.
    ("2-D neighbors", lambda: vx.ForceLayout(3, [(0, 1)]).add_node(np.array([[0, 1]])), TypeError,
     "neighbors[0] must be an int, not ndarray"),
    ("a triangle of columns", lambda: vx.Plot().add_mesh3d([0, 1, 0], [0, 0, 1], [0, 0, 0],
                                                           np.array([[[0], [1], [2]]])), TypeError,
     "tris[0][0] must be an int, not ndarray"),
    ("a triangle of two", lambda: vx.Plot().add_mesh3d([0, 1, 0], [0, 0, 1], [0, 0, 0], [(0, 1, 2), (0, 1)]),
     TypeError, "tris[1] must have exactly 3 vertex indices, got 2"),
    ("0-d zs grid", lambda: vx.Plot().add_surface3d([1], [1], np.array(1.0)), TypeError,
     "zs must be a sequence, not a 0-dimensional array"),
    # More items than memory holds.
    ("range(10**12) as ys", lambda: vx.Plot().add_scatter([1], range(10**12)), MemoryError,
     "ys has 1000000000000 items, more than fit in memory"),
    ("range(10**12) as xs", lambda: vx.Plot().add_scatter(range(10**12), [1]), MemoryError,
     "xs has 1000000000000 items, more than fit in memory"),
    ("range(2**63) as ys", lambda: vx.Plot().add_line([1], range(2**63)), MemoryError,
     "ys has more items than fit in memory"),
    # A bad Python element is named by its index, as a bad NumPy element is.
    ("str in ys", lambda: vx.Plot().add_line([1, 2], [1, "2"]), TypeError, "ys[1] must be a float, not str"),
    ("str in xs", lambda: vx.Plot().add_line(["a"], [1]), TypeError, "xs[0] must be a float, not str"),
    ("str in a NumPy ys", lambda: vx.Plot().add_line([1], np.array(["a"])), TypeError,
     "ys[0] must be a float, not str_"),
    ("datetime after numbers", lambda: vx.Plot().add_line([1, 2, dt.datetime(2024, 3, 5)], [1, 2, 3]),
     TypeError, "xs[2] must be a float, not datetime"),
    ("None in a heatmap row", lambda: vx.Plot().add_heatmap([0, 1], [0, 1], [[1, 2], [3, None]]), TypeError,
     "zs[1][1] must be a float, not NoneType"),
    ("a list as an edge", lambda: vx.reachable(3, [(0, 1), [1, 2]], 0), TypeError,
     "edges[1] must be a tuple of 2 items, not list"),
    ("a negative edge end", lambda: vx.LayeredLayout(3, [(0, -1)]), OverflowError,
     "edges[0][1] out of range: must be a non-negative integer of at most 4294967295"),
    ("an int label", lambda: vx.LayeredLayout(2, [(0, 1)], labels=["a", 2]), TypeError,
     "labels[1] must be a str, not int"),
    ("a list colour", lambda: scatter()[0].set_point_styles(0, colors=[(1, 2, 3), [1, 2, 3]]), TypeError,
     "colors[1] must be a colour: an (r, g, b) tuple of ints 0..255 (not a tuple) or a str (not list)"),
    ("a str waypoint coordinate", lambda: vx.Plot().add_graph2d([0, 1], [0, 1], [(0, 1)], routes=[[(0.5, "y")]]),
     TypeError, "routes[0][0][1] must be a float, not str"),
    ("a keep-out corner", lambda: vx.Plot().set_keep_out([(0, 0, 1, 1), (0, 0, "1", 1)]), TypeError,
     "rects[1][2] must be a float, not str"),
    ("a dash length", lambda: vx.Plot().add_line([1], [1], dash=(4, None)), TypeError,
     "dash[1] must be a float, not NoneType"),
]


@pytest.mark.parametrize("call, exception, message", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_refusals_name_the_argument_and_the_element(call, exception, message):
    with pytest.raises(exception) as raised:
        call()
    assert type(raised.value) is exception
    assert str(raised.value) == message


def test_a_refused_call_adds_nothing():
    p, h = scatter()
    with pytest.raises(TypeError):
        p.set_error_bars(h, y_plus=np.array([1 + 1j, 2]))
    with pytest.raises(TypeError):
        p.add_line([1, 2], [1, "2"])
    assert p.add_line([], []) == 1


# ---- Elements whose conversion runs Python code ------------------------------

class Counted:
    """A number whose float() counts its calls and may raise instead."""

    def __init__(self, value, calls, raises=None):
        self.value, self.calls, self.raises = value, calls, raises

    def __float__(self):
        self.calls.append(self.value)
        if self.raises is not None:
            raise self.raises
        return float(self.value)


def counted(n, calls, bad_at=None, raises=None):
    return [Counted(i, calls, raises if i == bad_at else None) for i in range(n)]


CALLS = {
    "add_line xs": lambda p, values: p.add_line(values, list(range(len(values)))),
    "add_line ys": lambda p, values: p.add_line(list(range(len(values))), values),
    "add_scatter xs": lambda p, values: p.add_scatter(values, list(range(len(values)))),
    "extend xs": lambda p, values: p.extend(p.add_line([], []), values, list(range(len(values)))),
}


@pytest.mark.parametrize("raises", [KeyboardInterrupt(), ValueError("no unit")], ids=["KeyboardInterrupt", "ValueError"])
@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_what_an_elements_conversion_raises_propagates(call, raises):
    calls = []
    p = vx.Plot()
    traces_before = 1 if call is CALLS["extend xs"] else 0
    with pytest.raises(type(raises)) as raised:
        call(p, counted(10, calls, bad_at=4, raises=raises))
    assert raised.value is raises
    assert calls == [0, 1, 2, 3, 4]  # each element once, none after the one that raised
    assert p.add_line([], []) == traces_before  # nothing was added


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_each_element_converts_once(call):
    calls = []
    call(vx.Plot(), counted(10, calls))
    assert calls == list(range(10))


def test_numbers_then_a_datetime_convert_once_and_name_the_datetime():
    calls = []
    xs = counted(3, calls) + [dt.datetime(2024, 3, 5)]
    with pytest.raises(TypeError) as raised:
        vx.Plot().add_line(xs, [1, 2, 3, 4])
    assert str(raised.value) == "xs[3] must be a float, not datetime"
    assert calls == [0, 1, 2]


class InterruptedOnce:
    """Datetimes, except that the second read of item 0 (the first after the
    numeric reading refused it) raises KeyboardInterrupt, once."""

    def __init__(self):
        self.days = [dt.datetime(2024, 3, 5) + dt.timedelta(days=i) for i in range(3)]
        self.reads = 0

    def __len__(self):
        return len(self.days)

    def __getitem__(self, i):
        if i == 0:
            self.reads += 1
            if self.reads == 2:
                raise KeyboardInterrupt
        return self.days[i]


def test_an_interrupt_while_looking_for_dates_propagates():
    p = vx.Plot()
    with pytest.raises(KeyboardInterrupt):
        p.add_line(InterruptedOnce(), [1, 2, 3])
    assert p.add_line([], []) == 0


SIGINT_CHILD = """
import sys, time
import vexlor._vexlor as vx

calls = {}
class Slow:
    def __init__(self, i): self.i = i
    def __float__(self):
        calls[self.i] = calls.get(self.i, 0) + 1
        if len(calls) == 1 and calls[self.i] == 1:
            print("converting", flush=True)
        time.sleep(0.005)
        return float(self.i)

p = vx.Plot()
xs = [Slow(i) for i in range(4000)]
try:
    p.add_line(xs, list(range(4000)))
    outcome = "COMPLETED"
except KeyboardInterrupt:
    outcome = "INTERRUPTED"
print(outcome, "converted", len(calls), "at most", max(calls.values()), "times each; next handle:",
      p.add_line([], []), flush=True)
"""


def test_ctrl_c_while_x_values_convert_interrupts_the_call():
    child = subprocess.Popen([sys.executable, "-c", SIGINT_CHILD], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=os.environ)
    try:
        assert child.stdout.readline().strip() == "converting"
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, err
    words = out.split()
    assert words[0] == "INTERRUPTED", out
    assert int(words[2]) < 4000 and words[5] == "1", out
    assert out.strip().endswith("next handle: 0"), out

import math
import threading
import time

import pytest

from vexlor import _vexlor as vx


def test_layered_defaults_and_shapes():
    lay = vx.LayeredLayout(3, [])
    xs, ys = lay.positions()
    assert len(xs) == len(ys) == 3
    assert lay.ranks() == [0, 0, 0]
    assert lay.routes() == []


def test_layered_labels_none_empty_and_blank_agree():
    edges = [(0, 1), (1, 2), (0, 2)]
    a = vx.LayeredLayout(3, edges)
    for labels in ([], ["", "", ""], None):
        b = vx.LayeredLayout(3, edges, labels=labels)
        assert (a.positions(), a.ranks(), a.routes()) == (b.positions(), b.ranks(), b.routes())


def test_layered_ignored_edges_keep_their_route_entry():
    lay = vx.LayeredLayout(3, [(0, 1), (1, 1), (0, 7), (1, 2)])
    routes = lay.routes()
    assert len(routes) == 4
    assert routes[1] == [] and routes[2] == []
    assert lay.routes() == routes
    assert lay.ranks() == [0, 1, 2]


def test_layered_long_edge_has_waypoints():
    lay = vx.LayeredLayout(3, [(0, 1), (1, 2), (0, 2)])
    routes = lay.routes()
    assert routes[0] == [] and routes[1] == []
    assert len(routes[2]) >= 1
    assert all(isinstance(p, tuple) and len(p) == 2 for p in routes[2])


@pytest.mark.parametrize("kwargs,message", [
    ({"node_sep": -1.0}, "node_sep must be a finite, non-negative number; got -1"),
    ({"node_sep": math.inf}, "node_sep must be a finite, non-negative number; got inf"),
    ({"node_sep": math.nan}, "node_sep must be a finite, non-negative number; got NaN"),
    ({"node_sep": 1e39}, "node_sep must be a finite, non-negative number; got inf"),
    ({"node_sep": -1e20}, "node_sep must be a finite, non-negative number; got -100000000000000000000"),
    ({"rank_sep": -3e-7}, "rank_sep must be a finite, non-negative number; got -0.0000003"),
    ({"node_sep": 0.5, "rank_sep": -2.0}, "rank_sep must be a finite, non-negative number; got -2"),
    ({"rankdir": "LR", "node_sep": -1.0}, "node_sep must be a finite, non-negative number; got -1"),
    ({"rankdir": "RL", "node_sep": -1.0}, 'unknown rankdir "RL"; expected one of TB, LR'),
    ({"rankdir": "bt"}, 'unknown rankdir "bt"; expected one of TB, LR'),
])
def test_layered_value_errors(kwargs, message):
    with pytest.raises(ValueError) as err:
        vx.LayeredLayout(3, [(0, 1)], **kwargs)
    assert str(err.value) == message


def test_layered_accepts_negative_zero_and_any_case():
    vx.LayeredLayout(2, [(0, 1)], node_sep=-0.0, rankdir="td")
    a = vx.LayeredLayout(2, [(0, 1)], rankdir="lr")
    b = vx.LayeredLayout(2, [(0, 1)], rankdir="LR")
    assert a.positions() == b.positions()


@pytest.mark.parametrize("args,kwargs,exc", [
    ((3, [(0, 1)]), {"rankdir": None}, TypeError),
    ((3, [(0, 1)]), {"labels": "abc"}, TypeError),
    ((3, [(0, 1)]), {"labels": [1, 2]}, TypeError),
    ((3, [[0, 1]]), {}, TypeError),
    ((-1, []), {}, OverflowError),
    ((3, [(0, -1)]), {}, OverflowError),
    ((3, [(0, 1)]), {"node_sep": None}, TypeError),
    ((3, [(0, 1)]), {"node_sep": "1"}, TypeError),
])
def test_layered_type_errors(args, kwargs, exc):
    with pytest.raises(exc):
        vx.LayeredLayout(*args, **kwargs)


def test_force_layout_empty_and_growth():
    f = vx.ForceLayout(0, [])
    assert f.step() == 0.0
    assert f.add_node([]) == 0
    xs, ys, zs = f.positions()
    assert len(xs) == len(ys) == len(zs) == 1


def test_force_layout_is_deterministic_per_seed():
    edges = [(0, 1), (1, 2), (2, 3), (3, 4), (1, 1), (0, 7)]
    a = vx.ForceLayout(5, edges, seed=1)
    b = vx.ForceLayout(5, edges, seed=1)
    c = vx.ForceLayout(5, edges, seed=2)
    for _ in range(10):
        a.step(), b.step(), c.step()
    assert a.positions() == b.positions()
    assert a.positions() != c.positions()
    assert a.add_node([4]) == 5
    assert len(a.positions()[0]) == 6


@pytest.mark.parametrize("args,kwargs,exc", [
    ((3, []), {"seed": -1}, OverflowError),
    ((3, []), {"seed": 2**32}, OverflowError),
    ((3, []), {"seed": None}, TypeError),
    ((3, [(0, 1.0)]), {}, TypeError),
])
def test_force_layout_errors(args, kwargs, exc):
    with pytest.raises(exc):
        vx.ForceLayout(*args, **kwargs)


def test_force_add_node_bad_argument_leaves_layout_unchanged():
    f = vx.ForceLayout(3, [(0, 1)], seed=4)
    before = f.positions()
    with pytest.raises(OverflowError):
        f.add_node([0, -1])
    with pytest.raises(TypeError):
        f.add_node("01")
    assert f.positions() == before


NODE_LIMIT = "the graph has 18446744073709551615 nodes; the layered layout takes at most 1000000"


# Sizes whose storage or work cannot be had are refused at once: no crash,
# no minutes of work with the interpreter lock held.
@pytest.mark.parametrize("call,exc,message", [
    (lambda: vx.LayeredLayout(2**64 - 1, []), ValueError, NODE_LIMIT),
    (lambda: vx.LayeredLayout(2**64 - 1, [], labels=["a"]), ValueError, NODE_LIMIT),
    (lambda: vx.LayeredLayout(2, [(0, 0)] * 500_001), ValueError,
     "the graph has 500001 edges; the layered layout takes at most 500000"),
    (lambda: vx.ForceLayout(10**9, []), MemoryError,
     "the graph has 1000000000 nodes; the force layout takes at most 16777216"),
    (lambda: vx.ForceLayout(2**64 - 1, [(0, 1)]), MemoryError,
     "the graph has 18446744073709551615 nodes; the force layout takes at most 16777216"),
])
def test_absurd_sizes_are_refused_at_once(call, exc, message):
    with pytest.raises(exc) as err:
        call()
    if message is not None:
        assert str(err.value) == message


def runs_beside(call):
    """Whether this thread ran Python code through the middle of call(), made
    on another thread: only when call() releases the interpreter lock."""
    span = []

    def run():
        start = time.perf_counter()
        call()
        span.extend((start, time.perf_counter()))

    t = threading.Thread(target=run)
    stamps = [time.perf_counter()]
    t.start()
    while t.is_alive():
        now = time.perf_counter()
        if now - stamps[-1] > 0.001:
            stamps.append(now)
    t.join()
    start, end = span
    quarter = (end - start) / 4
    return any(start + quarter < s < end - quarter for s in stamps)


CHAIN = "digraph { n0" + "".join(" -> n%d" % i for i in range(1, 200_000)) + " }"


@pytest.mark.parametrize("call", [
    lambda: vx.LayeredLayout(1_000_000, []),
    lambda: vx.from_dot(CHAIN),
])
def test_layouts_are_solved_without_the_interpreter_lock(call):
    assert runs_beside(call)


def test_force_step_runs_without_the_lock_under_the_exclusive_borrow():
    f = vx.ForceLayout(20_000, [], seed=1)
    started = threading.Event()

    def step():
        started.set()
        for _ in range(3):
            f.step()

    t = threading.Thread(target=step)
    t.start()
    started.wait()
    refused = 0
    while t.is_alive():
        try:
            f.positions()
        except RuntimeError:
            refused += 1
    t.join()
    assert refused > 0

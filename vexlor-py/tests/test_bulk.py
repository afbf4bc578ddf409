"""NumPy arrays are read where they lie, in pieces, straight into the series:
every form of array (strided, reversed, unaligned, float32, foreign byte
order, integer) gives exactly the values its list gives, across the piece
boundaries of a long array, and the values come back to the precision of
their spread."""
import numpy as np
import pytest

from vexlor import _vexlor as vx

# Wide enough that almost every sample of N has a pixel column of its own.
W, H = 12000, 200
N = 5003  # several pieces of the conversion, and a short last one
T0 = 1797290000.0


def seconds():
    """Unix seconds with fractions that no 32-bit offset holds exactly, so
    each stored value is a rounding that the test can check."""
    rng = np.random.default_rng(11)
    return T0 + (np.arange(N) + rng.random(N) * 0.5) * 0.8


def near_inputs(got, values, spread):
    """Whether every snapped value is one of the inputs, to the precision of a
    series that spans `spread`: stored as 32-bit offsets from an origin among
    its values, each comes back within half a step of a 32-bit float no
    larger than the spread."""
    order = np.sort(values)
    got = np.array(sorted(got))
    i = np.clip(np.searchsorted(order, got), 1, len(order) - 1)
    nearest = np.minimum(np.abs(order[i] - got), np.abs(order[i - 1] - got))
    return bool(np.all(nearest <= spread * 2.0**-23))


def built(adder, xs, ys):
    p = vx.Plot()
    if adder == "extend":
        h = p.add_line(xs[:1], ys[:1])
        p.extend(h, xs[1:], ys[1:])
    else:
        getattr(p, adder)(xs, ys)
    return p


def unaligned(values):
    raw = np.zeros(values.nbytes + 1, dtype=np.uint8)
    view = np.frombuffer(raw.data, dtype=np.float64, count=len(values), offset=1)
    view[:] = values
    assert not view.flags.aligned
    return view


def strided(values):
    wide = np.repeat(values, 3)
    return wide[::3]


FORMS = {
    "contiguous": lambda v: v,
    "strided": strided,
    "reversed twice": lambda v: v[::-1].copy()[::-1],
    "unaligned": unaligned,
    "big-endian": lambda v: v.astype(">f8"),
    "list": lambda v: list(v),
}


def snapped(plot):
    return {plot.hover2d_snap_px(W, H, x) for x in range(0, W, 2)} - {None}


@pytest.mark.parametrize("form", FORMS, ids=list(FORMS))
@pytest.mark.parametrize("adder", ["add_line", "add_scatter", "extend"])
def test_every_array_form_gives_back_the_exact_values(form, adder):
    values = seconds()
    ys = np.sin(np.arange(N) / 50.0)
    got = snapped(built(adder, FORMS[form](values), ys))
    assert len(got) > N * 0.9
    assert near_inputs(got, values, np.ptp(values))
    assert got == snapped(built(adder, list(values), list(ys)))


# Several pieces of the worker pool's share of a long array, and a short last one.
LONG = 3 * 65536 + 5


@pytest.mark.parametrize("form", ["contiguous", "strided", "big-endian"])
@pytest.mark.parametrize("adder", ["add_line", "add_scatter", "extend"])
def test_long_arrays_are_exact_across_the_pools_pieces(form, adder):
    rng = np.random.default_rng(5)
    values = T0 + (np.arange(LONG) + rng.random(LONG) * 0.5) * 0.8
    ys = np.sin(np.arange(LONG) / 50.0)
    # For extend, one sample first: the appended pieces start one place in.
    p = built(adder, FORMS[form](values), ys)
    reference = built(adder, list(values), list(ys))
    # Each window holds the few samples about a piece boundary; every one of
    # them, and nothing else, is snapped to, as from the list.
    for edge in (0, 65535, 65536, 131072, 196608, LONG - 1):
        a, b = max(edge - 3, 0), min(edge + 4, LONG)
        got = []
        for plot in (p, reference):
            plot.set_x_range((values[a] - 0.3, values[b - 1] + 0.3))
            got.append({plot.hover2d_snap_px(600, 200, x) for x in range(600)} - {None})
        assert len(got[0]) == b - a and near_inputs(got[0], values[a:b], np.ptp(values)), edge
        assert got[0] == got[1], edge


def test_long_3d_arrays_are_the_points_appended_in_short_runs():
    t = np.arange(LONG) / 400.0
    xs, ys, zs = np.cos(t), np.sin(t) * (1 + t / 100), t
    for method in ["add_scatter3d", "add_line3d"]:
        whole, runs = vx.Plot(), vx.Plot()
        getattr(whole, method)(xs, ys, zs)
        h = getattr(runs, method)([], [], [])
        for a in range(0, LONG, 20000):  # each run shorter than a piece
            runs.extend(h, xs[a:a + 20000], ys[a:a + 20000], zs[a:a + 20000])
        grown = vx.Plot()
        g = getattr(grown, method)(xs[:1], ys[:1], zs[:1])
        grown.extend(g, xs[1:], ys[1:], zs[1:])
        assert whole.render_rgba(320, 240) == runs.render_rgba(320, 240), method
        assert grown.render_rgba(320, 240) == runs.render_rgba(320, 240), method
        if method == "add_scatter3d":
            assert whole.node_count() == runs.node_count() == grown.node_count() == LONG


def render(plot):
    return plot.render_rgba(320, 240)


@pytest.mark.parametrize("dtype", ["f4", "f8", "i8", ">f4"])
@pytest.mark.parametrize("layout", ["contiguous", "strided"])
def test_long_arrays_draw_as_their_lists(dtype, layout):
    rng = np.random.default_rng(3)
    data = [(rng.standard_normal(N) * 100).astype(dtype) for _ in range(3)]
    if layout == "strided":
        data = [strided(a) for a in data]
    lists = [list(a) for a in data]
    for method, n in [("add_line", 2), ("add_scatter", 2), ("add_band", 3), ("add_scatter3d", 3), ("add_line3d", 3)]:
        a, b = vx.Plot(), vx.Plot()
        getattr(a, method)(*data[:n])
        getattr(b, method)(*lists[:n])
        assert render(a) == render(b), method


def test_3d_points_stop_at_the_shortest_array():
    xs = np.arange(N, dtype=np.float64)
    a, b = vx.Plot(), vx.Plot()
    a.add_scatter3d(xs, xs[: N - 7].astype(np.float32), xs[::2])
    short = (N + 1) // 2
    b.add_scatter3d(list(xs[:short]), list(xs[:short]), list(xs[::2]))
    assert a.node_count() == short
    assert render(a) == render(b)


@pytest.mark.parametrize("bad, message", [
    (np.zeros((2, 2)), "ys must be a one-dimensional sequence, not a 2-dimensional array"),
    (np.array(["a", "b"]), "ys[0] must be a float, not str_"),
    (np.array([0, "2024-01-01"], dtype="datetime64[D]"), "ys[0] is a NumPy datetime64, not a number"),
])
def test_arrays_of_other_shapes_and_types_keep_their_errors(bad, message):
    with pytest.raises(TypeError) as raised:
        vx.Plot().add_line([0.0, 1.0], bad)
    assert message is None or str(raised.value) == message

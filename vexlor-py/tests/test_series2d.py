import datetime as dt
import math

import pytest

from vexlor import _vexlor as vx

MIXED = "cannot mix datetime and numeric x on one plot"


def test_handles_count_every_trace():
    p = vx.Plot()
    assert p.add_scatter([], []) == 0
    assert p.add_line([1, 2, 3], [1, 2]) == 1
    assert p.add_heatmap([0, 1], [0], [[1, 2]]) == 2
    assert p.add_box([[1, 2], [], [3]]) == 3
    assert p.add_histogram([1, 2, 3], bins=2) == 4
    assert p.add_bar([1, 2], [3, 4], orientation="h") == 5
    assert p.add_band([1, 2], [0, 0], [1, 1]) == 6
    assert p.add_step([1, 2], [1, 2], where_="mid", dash=(4, 2)) == 7
    assert vx.Plot().add_scatter([1], [1]) == 0


ERROR_CASES = [
    # (method, args, kwargs, exception, exact message or None)
    ("add_scatter", ([1], [1]), {"axis": "Y"}, ValueError, "axis must be 'y', 'y2' or 'y3', got \"Y\""),
    ("add_scatter", ([1], [1]), {"axis": None}, TypeError, None),
    ("add_scatter", ([1], [1]), {"color": "crimson"}, ValueError, None),
    ("add_scatter", ([1], [1]), {"color": [255, 0, 0]}, TypeError, None),
    ("add_scatter", ([1], [1]), {"color": (256, 0, 0)}, TypeError, None),
    ("add_scatter", ([1], [1]), {"size": None}, TypeError, None),
    ("add_scatter", ("abc", [1]), {}, TypeError, None),
    ("add_scatter", ([1], "abc"), {}, TypeError, None),
    ("add_scatter", ([1], [1]), {"bogus": 1}, TypeError, None),
    ("add_scatter", ([1],), {}, TypeError, None),
    ("add_bar", ([1], [1]), {"orientation": "sideways"}, ValueError,
     'unknown orientation "sideways"; expected one of: vertical, horizontal'),
    ("add_step", ([1], [1]), {"where_": "after"}, ValueError,
     'unknown step mode "after"; expected one of: linear, pre, post, mid'),
    ("add_line", ([1], [1]), {"dash": [4, 2]}, TypeError, None),
    ("add_histogram", ([1],), {"bins": 0, "bin_width": 1.0}, ValueError, "give bins or bin_width, not both"),
    ("add_histogram", ([1],), {"bins": 0}, ValueError, "bins must be at least 1"),
    ("add_histogram", ([1],), {"bins": -1}, OverflowError, None),
    ("add_histogram", ([1],), {"bin_width": 0.0}, ValueError, "bin_width must be a positive number, got 0"),
    ("add_histogram", ([1],), {"bin_width": -2.5}, ValueError, "bin_width must be a positive number, got -2.5"),
    ("add_histogram", ([1],), {"bin_width": math.nan}, ValueError, "bin_width must be a positive number, got NaN"),
    ("add_histogram", ([1],), {"bin_width": -1e23}, ValueError, "bin_width must be a positive number, got -1" + "0" * 23),
    ("add_box", ([],), {}, ValueError, "a box plot needs at least one group of values"),
    ("add_box", ([],), {"color": "crimson"}, ValueError, "a box plot needs at least one group of values"),
    ("add_box", ("ab",), {}, TypeError, None),
    ("add_box", (["ab"],), {}, TypeError, None),
    ("add_heatmap", ([0, 1], [0, 1, 2], [[1, 2], [3, 4], [5]]), {"colormap": "jet"}, ValueError,
     "zs must be a 3\u00d72 grid (len(ys) rows of len(xs) heights); got 3 rows of [2, 2, 1]"),
    ("add_heatmap", ([0], [0], [[1]]), {"colormap": "jet"}, ValueError,
     'unknown colormap "jet"; expected one of viridis, plasma, or None for a solid color'),
    ("add_heatmap", ([0], [0], [[1]]), {"colormap": None}, TypeError, None),
    ("add_heatmap", ([0], [0], [[1]]), {"colorbar": 1}, TypeError, None),
    ("add_heatmap", ([dt.datetime(2024, 1, 1)], [0], [[1]]), {}, TypeError, None),
]


@pytest.mark.parametrize("method,args,kwargs,exc,message", ERROR_CASES)
def test_errors_leave_the_plot_unchanged(method, args, kwargs, exc, message):
    p = vx.Plot()
    before = p.render_rgba(64, 48)
    with pytest.raises(exc) as err:
        getattr(p, method)(*args, **kwargs)
    if message is not None:
        assert str(err.value) == message
    assert p.render_rgba(64, 48) == before
    assert p.add_scatter([1], [1]) == 0, "no half-added trace"


def test_palette_slots_count_every_trace():
    a = vx.Plot()
    a.add_line([0, 1], [0, 1], color=(255, 0, 0))
    a.add_line([0, 1], [1, 0])
    b = vx.Plot()
    b.add_line([0, 1], [0, 1], color="#ff0000")
    b.add_line([0, 1], [1, 0])
    assert a.render_rgba(120, 80) == b.render_rgba(120, 80)


def test_step_linear_is_a_line():
    a, b = vx.Plot(), vx.Plot()
    a.add_step([0, 1, 2], [0, 2, 1], where_="linear")
    b.add_line([0, 1, 2], [0, 2, 1])
    assert a.render_rgba(160, 100) == b.render_rgba(160, 100)


def test_dash_in_one_call():
    a, b = vx.Plot(), vx.Plot()
    a.add_line([0, 10], [0, 10], dash=(4, 2))
    b.add_line([0, 10], [0, 10])
    assert a.render_rgba(160, 100) != b.render_rgba(160, 100)


DAY = dt.datetime(2024, 3, 5, 18, 30, tzinfo=dt.timezone.utc)
EAST = dt.timezone(dt.timedelta(hours=2))


@pytest.mark.parametrize("xs", [
    [DAY, DAY + dt.timedelta(hours=3)],
    [DAY.replace(tzinfo=None), DAY.replace(tzinfo=None) + dt.timedelta(hours=3)],
    [DAY.astimezone(EAST), (DAY + dt.timedelta(hours=3)).astimezone(EAST)],
])
def test_datetime_forms_agree(xs):
    ref = vx.Plot()
    ref.add_scatter([DAY, DAY + dt.timedelta(hours=3)], [1, 2])
    p = vx.Plot()
    p.add_scatter(xs, [1, 2])
    assert p.render_rgba(200, 120) == ref.render_rgba(200, 120)


def test_x_epoch_rules():
    p = vx.Plot()
    p.add_scatter([DAY], [1])
    with pytest.raises(ValueError, match=f"^{MIXED}$"):
        p.add_scatter([1.0], [1])
    with pytest.raises(ValueError, match=f"^{MIXED}$"):
        p.add_line([], [])
    p.add_box([[1, 2]])
    p.add_histogram([1, 2])
    p.add_heatmap([0], [0], [[1]])
    p.add_line([DAY], [2])

    q = vx.Plot()
    q.add_scatter([1.0], [1])
    with pytest.raises(ValueError, match=f"^{MIXED}$"):
        q.add_scatter([DAY], [1])
    with pytest.raises(ValueError, match=f"^{MIXED}$"):
        vx.Plot().add_scatter([DAY, 3.0], [1, 2])
    with pytest.raises(TypeError):
        vx.Plot().add_scatter([3.0, DAY], [1, 2])


def test_failed_call_keeps_no_epoch():
    p = vx.Plot()
    with pytest.raises(ValueError):
        p.add_scatter([DAY], [1], axis="y4")
    p.add_scatter([1.0], [1])  # numbers still welcome: no epoch was left behind


def test_timestamp_failure_is_raised_unchanged():
    class Bad(dt.datetime):
        def timestamp(self):
            raise RuntimeError("no clock")

    with pytest.raises(RuntimeError, match="no clock"):
        vx.Plot().add_scatter([Bad(2024, 1, 1)], [1])


def test_heatmap_colorbar_rules():
    base = vx.Plot()
    base.add_heatmap([0, 1], [0, 1], [[1, 2], [3, 4]], label="a")
    nan = vx.Plot()
    nan.add_heatmap([0, 1], [0, 1], [[1, 2], [3, 4]], label="a")
    nan.add_heatmap([5], [5], [[math.nan]], label="b")
    off = vx.Plot()
    off.add_heatmap([0, 1], [0, 1], [[1, 2], [3, 4]], label="a")
    off.add_heatmap([5], [5], [[math.nan]], colorbar=False, label="b")
    assert nan.render_rgba(300, 200) == off.render_rgba(300, 200)
    flat = vx.Plot()
    flat.add_heatmap([0, 1], [0], [[3.0, 3.0]])
    flat.render_rgba(300, 200)


def test_box_groups_flatten():
    p = vx.Plot()
    assert p.add_box([[1, 2], [], [3]]) == 0
    assert p.add_box([[]]) == 1

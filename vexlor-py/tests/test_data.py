import datetime as dt

import pytest

from vexlor import _vexlor as vx

STRUCT = "{} traces are structural ({}); rebuild the plot to change them"


def plot_with_everything():
    p = vx.Plot()
    h = {}
    h["scatter"] = p.add_scatter([0, 1, 2], [0, 1, 2])
    h["line"] = p.add_line([0, 1, 2], [1, 2, 3])
    h["bar"] = p.add_bar([0, 1], [1, 2])
    h["band"] = p.add_band([0, 1], [0, 0], [1, 1])
    h["box"] = p.add_box([[1, 2, 3]])
    h["hist"] = p.add_histogram([1, 2, 3])
    h["heatmap"] = p.add_heatmap([0, 1], [0], [[1, 2]])
    return p, h


EXTEND_ERRORS = [
    ("box", None, STRUCT.format("box", "its boxes are derived from grouped samples; rebuild the plot to change them")),
    ("hist", None, STRUCT.format("histogram", "its bars are derived from a sample; append with extend_values")),
    ("heatmap", [1], STRUCT.format("heatmap", "a fixed grid")),
    ("band", None, "wrong trace kind for this operation"),
    ("scatter", [], "2D trace: extend takes (xs, ys) \u2014 zs is for 3D traces"),
]


@pytest.mark.parametrize("kind,zs,message", EXTEND_ERRORS)
def test_extend_refusals(kind, zs, message):
    p, h = plot_with_everything()
    with pytest.raises(ValueError) as err:
        p.extend(h[kind], [1], [1], zs)
    assert str(err.value) == message


def test_extend_unknown_handle_messages():
    p, h = plot_with_everything()
    with pytest.raises(ValueError, match=r"^unknown trace handle 70$"):
        p.extend(70, [1], [1])
    with pytest.raises(ValueError, match=r"^unknown trace handle$"):
        p.extend_values(70, [1])
    with pytest.raises(ValueError, match=r"^unknown trace handle 70$"):
        p.set_visible(70, True)
    with pytest.raises(OverflowError):
        p.extend(-1, [1], [1])


def test_extend_grows_2d_series_like_one_call():
    a, b = vx.Plot(), vx.Plot()
    a.add_line([0, 1, 2, 3, 4], [0, 2, 1, 3, 2])
    h = b.add_line([0, 1], [0, 2])
    b.extend(h, [2, 3, 4], [1, 3, 2])
    assert a.render_rgba(160, 100) == b.render_rgba(160, 100)
    c = vx.Plot()
    h = c.add_line([0, 1], [0, 2])
    c.extend(h, [2, 3, 4], [1, 3])  # unequal lengths are stored as given
    c.extend(h, [], [2])
    assert c.render_rgba(160, 100) == a.render_rgba(160, 100)


def test_extend_values_points_both_ways():
    p, h = plot_with_everything()
    with pytest.raises(ValueError, match="append with extend_values"):
        p.extend(h["hist"], [1], [1])
    with pytest.raises(ValueError, match=r"^extend_values appends to histogram traces; use extend for coordinate series$"):
        p.extend_values(h["line"], [1])
    p.extend_values(h["hist"], [4, 5])


def test_extend_with_dates():
    p = vx.Plot()
    h = p.add_scatter([dt.datetime(2024, 1, 1)], [1])
    p.extend(h, [dt.datetime(2024, 1, 2)], [2])
    p.extend(h, [3600.0], [3])  # numbers are offsets from the epoch here
    with pytest.raises(ValueError, match="cannot mix"):
        p.add_scatter([1.0], [1])


@pytest.mark.parametrize("kwargs,differs", [
    ({"y_plus": [0.5, 0.5, 0.5]}, True),
    ({"y_plus": [], "y_minus": [1, 1, 1]}, False),
    ({}, False),
    ({"x_plus": [0.3] * 3, "x_minus": [0.1] * 3}, True),
])
def test_error_bars(kwargs, differs):
    base = vx.Plot()
    base.add_scatter([0, 1, 2], [0, 1, 2])
    p = vx.Plot()
    h = p.add_scatter([0, 1, 2], [0, 1, 2])
    p.set_error_bars(h, y_plus=[9, 9, 9])
    p.set_error_bars(h, **kwargs)  # every call replaces both axes
    assert (p.render_rgba(200, 120) != base.render_rgba(200, 120)) == differs


def test_error_bars_refusals():
    p, h = plot_with_everything()
    with pytest.raises(ValueError, match=r"^error bars attach to 2D scatter and line traces$"):
        p.set_error_bars(h["bar"], y_plus=[1])
    with pytest.raises(TypeError):
        p.set_error_bars(h["line"], y_plus="12")


def test_point_styles():
    p = vx.Plot()
    h = {"scatter": p.add_scatter([0, 1, 2], [0, 1, 2]), "line": p.add_line([5, 6], [5, 6])}
    base = p.render_rgba(200, 120)
    p.set_point_styles(h["scatter"], colors=[(255, 0, 0), "lime"], sizes=[4, 8], shapes=["star", "ring"])
    assert p.render_rgba(200, 120) != base
    p.set_point_styles(h["scatter"], sizes=[])
    assert p.render_rgba(200, 120) == base
    cases = [
        ({"shapes": ["Disc"]}, ValueError,
         'unknown node shape "Disc"; expected one of disc, ring, square, triangle, diamond, diamond-open, dot, star'),
        ({"colors": ["crimson"], "shapes": ["Disc"]}, ValueError, None),
        ({"shapes": "disc"}, TypeError, None),
        ({"colors": [[255, 0, 0]]}, TypeError, None),
    ]
    for kwargs, exc, message in cases:
        with pytest.raises(exc) as err:
            p.set_point_styles(h["scatter"], **kwargs)
        if message:
            assert str(err.value) == message
        if "crimson" in str(kwargs):
            assert "crimson" in str(err.value)
    with pytest.raises(ValueError, match=r"^per-point styling applies to 2D scatter traces$"):
        p.set_point_styles(h["line"], sizes=[1])


def test_line_dash_and_visibility():
    p, h = plot_with_everything()
    base = p.render_rgba(200, 120)
    p.set_line_dash(h["line"], (4, 2))
    assert p.render_rgba(200, 120) != base
    p.set_line_dash(h["line"], None)
    assert p.render_rgba(200, 120) == base
    with pytest.raises(ValueError, match=r"^wrong trace kind for this operation$"):
        p.set_line_dash(h["scatter"], (1, 1))
    with pytest.raises(TypeError):
        p.set_line_dash(h["line"])
    assert p.set_visible(h["line"], False) is True
    assert p.set_visible(h["line"], False) is False
    with pytest.raises(TypeError):
        p.set_visible(h["line"], 0)

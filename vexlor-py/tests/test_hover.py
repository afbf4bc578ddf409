import math

import pytest

from vexlor import _vexlor as vx

W, H = 480, 320
NAN = float("nan")
INF = float("inf")


def line_plot(**named):
    p = vx.Plot()
    p.add_line(list(range(11)), [i % 3 for i in range(11)], name="a")
    p.add_line(list(range(11)), [2 - i % 3 for i in range(11)])  # unnamed: no legend row
    p.add_line(list(range(11)), [1] * 11, name="b")
    return p


def legend_cells(p, test, step=2):
    """{(x, y): answer} over the top part of the frame where the answer is not None."""
    out = {}
    for y in range(0, H // 2, step):
        for x in range(0, W, step):
            r = test(p, x, y)
            if r is not None:
                out[(x, y)] = r
    return out


def row_at(p, x, y):
    return p.legend_row_at(W, H, x, y)


def entry_hit(p, x, y):
    return p.legend_entry_hit(W, H, x, y)


def test_snap_follows_columns_and_rectangle():
    p = line_plot()
    snaps = [p.hover2d_snap_px(W, H, x) for x in range(0, W, 3)]
    values = sorted({s for s in snaps if s is not None})
    assert values == [float(i) for i in range(11)]
    assert p.hover2d_snap_px(0, H, 100) is None
    assert p.hover2d_snap_px(W, 0, 100) is None
    # A cursor left of the plot area still snaps to the first sample...
    assert p.hover2d_snap_px(W, H, -50) == 0.0
    # ...unless that sample's column lies outside the plot area.
    p.set_x_range((2.5, 8))
    assert p.hover2d_snap_px(W, H, -50) is None


def test_sized_crosshair_change_rule():
    p = line_plot()
    columns = {}
    for x in range(W):
        s = p.hover2d_snap_px(W, H, x)
        if s is not None:
            columns.setdefault(s, []).append(x)
    a, b = columns[3.0][:2], columns[4.0][0]
    steps = [(a[0], True), (a[1], False), (b, True), (None, True), (None, False), (-10_000, True), (a[0], True)]
    assert [p.set_hover2d(px, W, H) for px, _ in steps] == [c for _, c in steps]


def test_unsized_crosshair_change_rule():
    p = line_plot()
    steps = [(10, True), (10, False), (11, True), (None, True), (None, False), (NAN, True), (NAN, True)]
    assert [p.set_hover2d(px) for px, _ in steps] == [c for _, c in steps]
    assert p.set_hover2d(5, px_w=W) is True  # one size alone compares raw positions


def test_crosshair_draws_a_guide():
    p = line_plot()
    before = p.render_rgba(W, H)
    p.set_hover2d(W // 2, W, H)
    assert p.render_rgba(W, H) != before


def test_legend_rows_of_named_traces():
    p = line_plot()
    rows = legend_cells(p, row_at)
    assert set(rows.values()) == {0, 2}  # trace handles; the unnamed trace has no row
    assert legend_cells(p, entry_hit) == {}
    # The top inset belongs to the first row.
    top = min(y for (_, y) in rows)
    x = next(x for (x, y) in rows if y == top)
    assert p.legend_row_at(W, H, x, top) == 0
    p.legend_visible = False
    assert legend_cells(p, row_at, step=6) == {}


def test_legend_rows_of_host_entries():
    p = line_plot()
    p.set_legend_entries([("one", "line", "red", None, True), ("two", "disc", "blue", "white", True),
                          ("three", "star", (1, 2, 3), None, False)])
    rows = legend_cells(p, row_at)
    assert set(rows.values()) == {0, 1, 2}
    assert legend_cells(p, entry_hit) == rows
    p.set_legend_corner("top-left")
    left = legend_cells(p, row_at)
    assert max(x for x, _ in left) < min(x for x, _ in rows)


def test_legend_of_many_rows_hits_the_row_drawn():
    # Thirty entries do not fit one column of a 480 x 320 frame: the legend
    # takes columns, and each entry's swatch, found by its colour in the
    # rendered frame, answers that entry.
    p = line_plot()
    colours = [(20 + 7 * i, 250 - 5 * i, 77) for i in range(30)]
    p.set_legend_entries([(f"entry {i:02d}", "square", c, None, True) for i, c in enumerate(colours)])
    rgba = p.render_rgba(W, H)
    where = {}
    for y in range(H):
        for x in range(W):
            k = 4 * (y * W + x)
            c = tuple(rgba[k:k + 3])
            if c in colours and c not in where:
                where[c] = (x, y)
    assert len(where) == 30
    assert len({x for x, _ in where.values()}) > 1  # more than one column
    for i, c in enumerate(colours):
        assert p.legend_row_at(W, H, *where[c]) == i
        assert p.legend_entry_hit(W, H, *where[c]) == i
    assert max(y for _, y in where.values()) < H - 40  # above the x tick labels


def test_legend_hover_change_rule():
    p = line_plot()
    rows = legend_cells(p, row_at)
    first = sorted(k for k, v in rows.items() if v == 0)
    second = sorted(k for k, v in rows.items() if v == 2)
    steps = [(first[0], True), (first[0], False), (first[-1], False), (second[0], True), ((W - 1, H - 1), True),
             ((W - 1, H - 1), False)]
    assert [p.set_legend_hover(W, H, x, y) for (x, y), _ in steps] == [c for _, c in steps]
    assert p.set_legend_hover(W, H, *second[0]) is True
    assert p.legend_hover() == 2
    assert p.set_legend_hover(W, H, second[0][0]) is True  # px alone clears
    assert p.legend_hover() is None
    index_steps = [(5, True), (5, False), (None, True), (None, False)]
    assert [p.set_legend_hover_index(i) for i, _ in index_steps] == [c for _, c in index_steps]


# (name, window, expected answer or the message raised)
X_WINDOW = [
    ("reversed", (2, 1), "x_window needs finite lo < hi, got (2, 1)"),
    ("empty", (1, 1), "x_window needs finite lo < hi, got (1, 1)"),
    ("infinite", (0, INF), "x_window needs finite lo < hi, got (0, inf)"),
    ("nan", (NAN, 1), "x_window needs finite lo < hi, got (NaN, 1)"),
    ("set", (0, 1), True),
    ("same again", (0, 1), False),
    ("same as floats", (0.0, 1.0), False),
    ("moved hi", (0, 1.5), True),
    ("cleared", None, True),
    ("cleared again", None, False),
]


def test_x_window_table():
    p = line_plot()
    for name, window, want in X_WINDOW:
        before = p.x_window()
        if isinstance(want, str):
            with pytest.raises(ValueError) as info:
                p.set_x_window(window)
            assert str(info.value) == want, name
            assert p.x_window() == before, name
        else:
            assert p.set_x_window(window) is want, name
            assert p.x_window() == (None if window is None else tuple(map(float, window))), name


def test_window_gestures():
    p = line_plot()
    assert p.shift_x_window(0.5) is False  # nothing to slide
    assert p.pan_x_window(W, H, 10) is False
    for bad in (0, -2, NAN, INF):
        assert p.zoom_x_window(W, H, W / 2, bad) is False
    assert p.zoom_x_window(W, H, W / 2, 2.0) is True
    lo, hi = p.x_window()
    # The full extent is the data's padded by 5% a side: -0.5 to 10.5.
    assert -0.5 < lo < hi < 10.5 and math.isclose(hi - lo, 5.5, rel_tol=1e-9)
    assert p.pan_x_window(W, H, 20) is True  # drag right: the view moves to smaller x
    lo2, hi2 = p.x_window()
    assert lo2 < lo and math.isclose(hi2 - lo2, hi - lo)
    assert p.shift_x_window(0.5) is True
    lo3, hi3 = p.x_window()
    assert math.isclose(lo3, lo2 + (hi2 - lo2) / 2)
    assert p.shift_x_window(100) is True  # stops at the full extent
    assert p.x_window()[1] == pytest.approx(10.5)
    assert p.shift_x_window(1) is False
    assert p.shift_x_window(NAN) is False


def strip_rows(p):
    """Rows of the range-slider strip (where the middle of the frame hits the track or window)."""
    return [y for y in range(H) if p.range_slider_hit(W, H, W / 2, y, 0) is not None]


def test_range_slider_hits_and_drags():
    p = line_plot()
    assert p.range_slider_hit(W, H, W / 2, H - 5, 10) is None  # no strip yet
    assert p.jump_x_window(W, H, W / 2) is False
    assert p.drag_x_window(W, H, "window", 5) is False
    assert p.set_range_slider(True) is True
    ys = strip_rows(p)
    assert ys and ys[0] > H // 2
    y = ys[len(ys) // 2]
    parts = [p.range_slider_hit(W, H, x, y, 0) for x in range(W)]
    # Without a window the handles sit at the strip's ends and the window fills it.
    assert "left" in parts and "right" in parts and "window" in parts
    assert parts.index("left") < parts.index("window") < len(parts) - 1 - parts[::-1].index("right")
    x_left = parts.index("left")
    assert p.range_slider_hit(W, H, x_left - 3, y, -5) == p.range_slider_hit(W, H, x_left - 3, y, 0)
    # A track click centres a window spanning a tenth of the range there.
    assert p.jump_x_window(W, H, W / 2) is True
    lo, hi = p.x_window()
    assert math.isclose(hi - lo, 1.1, rel_tol=1e-9) and math.isclose((lo + hi) / 2, 5.0, abs_tol=0.5)
    parts = [p.range_slider_hit(W, H, x, y, 0) for x in range(W)]
    assert parts.count("track") > parts.count("window") > 0
    with pytest.raises(ValueError) as info:
        p.drag_x_window(W, H, "middle", 5)
    assert str(info.value) == "range part must be 'left', 'right', 'window' or 'track', got \"middle\""
    assert p.x_window() == (lo, hi)
    q = line_plot()
    q.set_range_slider(True)
    q.set_x_window((lo, hi))
    assert p.drag_x_window(W, H, "window", 12) is True
    assert q.drag_x_window(W, H, "track", 12) is True
    assert p.x_window() == q.x_window() and p.x_window()[0] > lo
    assert p.drag_x_window(W, H, "right", -200) is True  # a handle keeps 2% of the range
    lo4, hi4 = p.x_window()
    assert hi4 - lo4 == pytest.approx(0.22, rel=1e-6)


def test_3d_plots_ignore_crosshair_and_window():
    if not hasattr(vx.Plot, "add_scatter3d"):
        pytest.skip("Plot has no add_scatter3d yet")
    p = vx.Plot()
    p.add_scatter3d([0, 1], [0, 1], [0, 1], name="pts")
    assert p.hover2d_snap_px(W, H, W / 2) is None
    assert p.set_hover2d(W / 2, W, H) is False
    assert p.zoom_x_window(W, H, W / 2, 2) is False
    p.set_legend_entries([("e", "disc", "red", None, True)])
    # The legend of a 3D plot sits in the whole frame; 480 pixels high gives text scale 2.
    assert p.legend_entry_hit(640, 480, 640 - 40, 30) is not None

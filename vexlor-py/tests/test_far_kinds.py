"""Every coordinate given to Python keeps its own origin: bar heights, heatmap
cells, 2D graph positions and routes, and a pinned 3D frame far from zero
draw and read as the same data near zero do."""
import numpy as np
import pytest

from vexlor import _vexlor as vx

W, H = 480, 320
RED = (230, 40, 40)


def rgba(plot, w=W, h=H):
    return np.frombuffer(plot.render_rgba(w, h), np.uint8).reshape(h, w, 4)


def top_rows(frame, colour):
    """Per pixel column, the topmost row in the colour (None where it is absent)."""
    hit = np.all(frame[..., :3] == colour, axis=-1) & (frame[..., 3] == 255)
    return [int(np.argmax(col)) if col.any() else None for col in hit.T]


# ---- bars -------------------------------------------------------------------------

COUNTS = [123456789.0, 123456790.0, 123456791.0]


def distinct(rows):
    """The distinct rows of a list, in order (None left out)."""
    out = []
    for r in rows:
        if r is not None and (not out or out[-1] != r):
            out.append(r)
    return out


def bar_ends(plot, orientation="vertical"):
    """The rows (columns, for horizontal bars) the red bars end at, in order."""
    frame = rgba(plot)
    if orientation == "vertical":
        return distinct(top_rows(frame, RED))
    # The right end of each horizontal bar, counted from the frame's right edge.
    return distinct(top_rows(np.transpose(frame, (1, 0, 2))[::-1], RED))


def bar_plot(values, shift, orientation="vertical"):
    p = vx.Plot()
    p.legend_visible = False
    p.show_axes = False  # the same plot rectangle for labels of any width
    p.add_bar([0, 1, 2], np.array(values) - shift, color=RED, orientation=orientation)
    lo, hi = COUNTS[0] - 4 - shift, COUNTS[-1] + 4 - shift
    (p.set_y_range if orientation == "vertical" else p.set_x_range)((lo, hi))
    return p


@pytest.mark.parametrize("orientation", ["vertical", "horizontal"])
def test_bars_of_adjacent_counts_end_where_the_same_bars_near_zero_do(orientation):
    # Three counts one apart in a range of 8 around them: three distinct
    # lengths, each where the same bars shifted near zero end.
    far = bar_ends(bar_plot(COUNTS, 0.0, orientation), orientation)
    near = bar_ends(bar_plot(COUNTS, COUNTS[0] - 1000.0, orientation), orientation)
    assert far == near
    assert len(far) == 3


def hover_panel(plot, column):
    """The crosshair's readout panel at a pixel column: the pixels the hover
    changes, away from the guide (the column it changes most) and the
    panel's blended rim."""
    still = rgba(plot)
    plot.set_hover2d(column, W, H)
    hovered = rgba(plot)
    plot.set_hover2d(None)
    changed = np.any(still != hovered, axis=-1)
    guide = int(np.argmax(changed.sum(axis=0)))
    changed[:, max(guide - 14, 0):guide + 15] = False
    rows, cols = np.nonzero(changed)
    assert rows.size > 0
    box = (slice(rows.min() + 3, rows.max() - 2), slice(cols.min() + 3, cols.max() - 2))
    return hovered[box]


def test_bars_read_their_own_values_on_hover():
    # A line of the same values reads them exactly; bars of them read the same.
    def plot(kind):
        p = vx.Plot()
        p.legend_visible = False
        getattr(p, kind)([0, 1, 2], COUNTS, color=RED, name="n")
        p.set_x_range((-1, 3))
        p.set_y_range((COUNTS[0] - 40, COUNTS[-1] + 40))
        return p

    bars, line = plot("add_bar"), plot("add_line")
    panels = []
    for x in range(3):
        cols = [c for c in range(W) if bars.hover2d_snap_px(W, H, c) == x]
        col = cols[len(cols) // 2]
        assert line.hover2d_snap_px(W, H, col) == x
        got, want = hover_panel(bars, col), hover_panel(line, col)
        assert got.shape == want.shape and np.array_equal(got, want), x
        panels.append(got)
    # Three counts, three texts.
    assert not np.array_equal(panels[0], panels[1]) and not np.array_equal(panels[1], panels[2])


def test_stacked_bars_far_from_zero_rise_with_their_sums():
    days = np.arange(12.0)
    a = 5.0e9 + 1000.0 * days
    b = 1.54e8 + 300.0 * days
    tops = []
    for shift_a, shift_b in ((0.0, 0.0), (5.0e9, 1.54e8)):
        p = vx.Plot()
        p.legend_visible = False
        p.show_axes = False
        p.set_barmode("stack")
        p.add_bar(days, a - shift_a, color=(20, 200, 20))
        p.add_bar(days, b - shift_b, color=RED)
        base = 5.154e9 - shift_a - shift_b
        p.set_y_range((base - 2000.0, base + 16000.0))
        tops.append(bar_ends(p))
    # Twelve days, each total above the last: twelve rows, each higher.
    assert tops[0] == tops[1]
    assert len(tops[0]) == 12 and all(x > y for x, y in zip(tops[0], tops[0][1:]))


def test_extended_bars_keep_their_heights():
    p = vx.Plot()
    h = p.add_bar([0.0], [COUNTS[0]], color=RED)
    p.extend(h, [1.0, 2.0], COUNTS[1:])
    p.legend_visible = False
    p.show_axes = False
    p.set_y_range((COUNTS[0] - 4, COUNTS[-1] + 4))
    assert bar_ends(p) == bar_ends(bar_plot(COUNTS, COUNTS[0] - 1000.0))


# ---- heatmaps -------------------------------------------------------------------


# A frame whose pixels per second are no round number, so that no cell edge
# lies on a pixel's half, where the mapping's last bit decides the rounding.
HW, HH = 487, 311


def heatmap(x0, step, z0=0.0):
    xs = x0 + step * np.arange(30.0)
    ys = np.arange(6.0)
    zs = z0 + (np.arange(6)[:, None] * 3 + np.arange(30)[None, :] * 7) % 11
    p = vx.Plot()
    p.show_axes = False
    p.legend_visible = False
    p.add_heatmap(xs, ys, zs, colorbar=False)
    return rgba(p, HW, HH)


@pytest.mark.parametrize("step", [60.0, 10.0])
def test_a_heatmap_at_epoch_seconds_draws_as_the_same_heatmap_near_zero(step):
    far, near = heatmap(1718000000.0, step), heatmap(0.0, step)
    assert np.array_equal(far, near)
    row = far[HH // 2, :, :3]
    bands = 1 + np.count_nonzero(np.any(row[1:] != row[:-1], axis=-1) & (far[HH // 2, 1:, 3] == 255))
    assert bands >= 30


def test_heatmap_values_far_from_zero_keep_their_colours():
    assert np.array_equal(heatmap(0.0, 1.0, 1.7e9), heatmap(0.0, 1.0))


# ---- 2D graphs ---------------------------------------------------------------------

LAT, LON = 52.5200094, 13.4049541


def graph_nodes(shift_x, shift_y):
    k = np.arange(9.0)
    xs = shift_x + 0.00013 * k
    ys = shift_y + 0.0001 * ((k * 5) % 9)
    p = vx.Plot()
    p.add_graph2d(xs, ys, [(0, 1), (1, 2)], routes=[[(shift_x + 0.0001, shift_y + 0.0004)], []])
    return np.array(p.project_nodes(W, H), dtype=float)


def test_graph_nodes_at_gps_coordinates_lie_where_the_same_graph_near_zero_puts_them():
    assert np.abs(graph_nodes(LON, LAT) - graph_nodes(0.0, 0.0)).max() < 0.05


def test_new_graph_positions_far_from_zero_take_their_own_origin():
    p = vx.Plot()
    k = np.arange(9.0)
    h = p.add_graph2d(k, k % 3, [(0, 1)])
    p.set_graph_positions(h, LON + 0.00013 * k, LAT + 0.0001 * ((k * 5) % 9), np.zeros(9))
    q = vx.Plot()
    q.add_graph2d(0.00013 * k, 0.0001 * ((k * 5) % 9), [(0, 1)])
    assert np.abs(np.array(p.project_nodes(W, H)) - np.array(q.project_nodes(W, H))).max() < 0.05


# ---- pinned 3D frames ----------------------------------------------------------------


def pinned(shift):
    k = np.arange(12.0)
    xs, ys, zs = 0.7 * k, 0.9 * ((k * 5) % 12), 0.25 * (k % 4)
    p = vx.Plot()
    p.add_scatter3d(shift[0] + xs, shift[1] + ys, shift[2] + zs)
    p.set_bounds(tuple(s - 0.5 for s in shift), (shift[0] + 8.0, shift[1] + 11.0, shift[2] + 1.5))
    return np.array(p.project_nodes(W, H), dtype=float)


@pytest.mark.parametrize("shift", [(389457.3, 5819634.8, 34.2), (1.7e9, 1.7e9 + 123.0, 1.7e9 - 55.0)],
                         ids=["UTM metres", "epoch seconds"])
def test_a_frame_pinned_far_from_zero_draws_as_the_same_frame_near_zero(shift):
    assert np.abs(pinned(shift) - pinned((0.0, 0.0, 0.0))).max() < 0.5

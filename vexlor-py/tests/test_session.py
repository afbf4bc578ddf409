# A whole interactive session driven the way a terminal front end drives it:
# render into placeholder cells, then turn pointer moves, a wheel zoom, a drag
# and a legend click into plot changes, repainting only when told to.
import base64
import re
import zlib
from collections import Counter
from pathlib import Path

import pytest

from vexlor import _vexlor as vx

COLS, ROWS, CELL_W, CELL_H = 48, 16, 10, 20
W, H = COLS * CELL_W, ROWS * CELL_H
APC = re.compile(r"\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\")
UP, DOWN = (230, 60, 120), (69, 200, 209)


def frame(p):
    """The pixels a placeholder repaint transmits, as a list of (r, g, b, a) rows."""
    transmit, _, rows = p.render_kitty_placeholder(COLS, ROWS, CELL_W, CELL_H)
    assert len(rows) == ROWS
    payload = "".join(data or "" for keys, data in APC.findall(transmit) if "a=d" not in keys)
    raw = zlib.decompress(base64.b64decode(payload))
    assert len(raw) == W * H * 4
    return [[tuple(raw[(y * W + x) * 4:(y * W + x) * 4 + 4]) for x in range(W)] for y in range(H)]


def changed(a, b):
    return [(x, y) for y in range(H) for x in range(W) if a[y][x] != b[y][x]]


def cell_centre(col, row):
    return col * CELL_W + CELL_W / 2, row * CELL_H + CELL_H / 2


def test_interactive_session():
    p = vx.Plot()
    xs = list(range(60))
    p.add_line(xs, [i * 0.5 for i in xs], name="up")
    p.add_line(xs, [30 - i * 0.5 for i in xs], name="down")
    p.set_title("session")
    p.set_range_slider(True)
    entries = [("up", "line", UP, None, True), ("down", "line", DOWN, None, True)]
    p.set_legend_entries(entries)
    f0 = frame(p)

    # Pointer moves over the plot: the crosshair appears as a vertical guide.
    px, py = cell_centre(20, 6)
    assert p.set_hover2d(px, W, H) is True
    f1 = frame(p)
    diff = changed(f0, f1)
    guide_x, run = Counter(x for x, _ in diff).most_common(1)[0]
    assert run > H // 3
    assert abs(guide_x - px) <= CELL_W
    # A move that snaps to the same sample needs no repaint.
    same = next(x for x in range(int(px) - CELL_W, int(px) + CELL_W)
                if x != px and p.hover2d_snap_px(W, H, x) == p.hover2d_snap_px(W, H, px))
    assert p.set_hover2d(same, W, H) is False

    # An x-window zoom about the pointer (the viewer's wheel once a window is
    # set), then a drag to the right: the view moves to smaller x.
    assert p.zoom_x_window(W, H, px, 2.0) is True
    lo, hi = p.x_window()
    assert p.pan_x_window(W, H, 3 * CELL_W) is True
    lo2, hi2 = p.x_window()
    assert lo2 < lo and abs((hi2 - lo2) - (hi - lo)) < 1e-9
    f2 = frame(p)
    assert len(changed(f1, f2)) > W * H // 50
    # The strip now shows the window inside the track.
    strip_y = next(y for y in range(H - 1, H // 2, -1) if p.range_slider_hit(W, H, W / 2, y, 0) is not None)
    parts = {p.range_slider_hit(W, H, x, strip_y, 0) for x in range(W)}
    assert {"track", "window"} <= parts

    # Hovering the legend lights a row; clicking it dims that entry.
    legend = {(x, y): p.legend_entry_hit(W, H, x, y) for y in range(0, H // 2) for x in range(W // 2, W)}
    legend = {k: v for k, v in legend.items() if v is not None}
    (cx, cy), row = next((k, v) for k, v in sorted(legend.items()) if v == 1)
    assert p.set_legend_hover(W, H, cx, cy) is True
    f3 = frame(p)
    lit = changed(f2, f3)
    x0, x1 = min(x for x, _ in legend), max(x for x, _ in legend)
    y0, y1 = min(y for _, y in legend), max(y for _, y in legend)
    assert lit and all(x0 <= x <= x1 and y0 <= y <= y1 for x, y in lit)  # only the legend repainted
    assert p.set_legend_hover(W, H, cx, cy) is False
    clicked = p.legend_entry_hit(W, H, cx, cy)
    assert clicked == row == 1
    label, swatch, color, border, visible = p.legend_entries()[clicked]
    entries[clicked] = (label, swatch, color, border, not visible)
    p.set_legend_entries(entries)
    if hasattr(vx.Plot, "set_visible"):
        p.set_visible(clicked, False)
    f4 = frame(p)
    dimmed = changed(f3, f4)
    assert any(pt in legend for pt in dimmed)
    # The "down" swatch lost its full colour in the legend.
    assert not any(f4[y][x][:3] == DOWN for (x, y), v in legend.items() if v == 1)
    assert any(f3[y][x][:3] == DOWN for (x, y), v in legend.items() if v == 1)

    # Leaving the plot clears the crosshair and the lit row; the camera reset keeps the window.
    assert p.set_hover2d(None, W, H) is True
    assert p.set_legend_hover(W, H) is True
    p.reset()
    assert p.x_window() == (lo2, hi2)


def test_the_readme_turns_the_wheel_into_what_the_viewer_does():
    """The README's front-end example: without an x window the wheel zooms the
    whole view about its centre; with one, the x window about the pointer."""
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    block = next(b for b in re.findall(r"```python\n(.*?)```", readme, re.S) if "zoom_x_window" in b)
    start = block.index("if p.x_window() is None:")
    wheel = block[start:block.index("p.pan_x_window", start)]
    scope = {}
    exec(block[:start], scope)
    exec(wheel, scope)
    p, w, h = scope["p"], scope["w"], scope["h"]
    assert p.x_window() is None
    assert p.camera_state()[2] == pytest.approx(1.1)
    p.set_x_window((10.0, 50.0))
    before = p.camera_state()
    exec(wheel, scope)
    lo, hi = p.x_window()
    assert p.camera_state() == before
    assert hi - lo == pytest.approx(40.0 / 1.1)
    assert 10.0 < lo and hi < 50.0

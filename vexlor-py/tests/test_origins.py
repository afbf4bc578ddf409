"""Every value keeps its precision relative to the spread of the series it
belongs to, at any magnitude and whatever comes first: each series counts
from origins chosen from its own values, a growing series' origins follow
its recent values, and every value that comes back (snapped samples,
windows, ranges) is the value given, to about seven significant digits of
its series' spread."""
import datetime as dt
import os
import shutil
import subprocess

import numpy as np
import pytest

from vexlor import _vexlor as vx

W, H = 480, 320
T0 = 1797290000.0  # Unix seconds in 2026: a 32-bit float steps by 128 here
SECONDS = np.arange(601, dtype=np.float64)


def epoch_line(xs=T0 + SECONDS, ys=SECONDS * 0.5):
    p = vx.Plot()
    p.add_line(xs, ys)
    return p


def rows_above_x_labels(rgba):
    """The frame without its bottom band of x tick labels (the only part
    where values near zero and far from it differ)."""
    return rgba[: W * 4 * (H - 40)]


def test_snapping_returns_each_samples_exact_second():
    p = epoch_line()
    snapped = {p.hover2d_snap_px(W, H, x) for x in range(W)} - {None}
    assert len(snapped) > 250
    assert snapped <= set(T0 + SECONDS)
    assert p.hover2d_snap_px(W, H, 0) == T0


@pytest.mark.parametrize("kind", ["list", "float64", "float32 offsets"])
def test_far_values_draw_like_the_same_values_near_zero(kind):
    near = epoch_line(SECONDS, SECONDS * 0.5)
    if kind == "list":
        far = epoch_line(list(T0 + SECONDS), list(SECONDS * 0.5))
    elif kind == "float64":
        far = epoch_line()
    else:
        # float32 values far from zero hold whole seconds only every 128: the
        # same seconds 128 apart draw like 0, 128, 256, ...
        near = epoch_line(SECONDS[::128], SECONDS[::128])
        far = epoch_line((T0 + SECONDS[::128]).astype(np.float32), SECONDS[::128])
    assert rows_above_x_labels(far.render_rgba(W, H)) == rows_above_x_labels(near.render_rgba(W, H))


CLI = os.environ.get("VEXLOR_CLI")


@pytest.mark.skipif(not CLI or not shutil.which("ffmpeg"), reason="needs the command line (VEXLOR_CLI) and ffmpeg")
@pytest.mark.parametrize("xs, ys", [(T0 + SECONDS, SECONDS * 0.5), (SECONDS, T0 + SECONDS * 0.5)],
                         ids=["Unix seconds on x", "large values on y"])
def test_the_command_line_draws_the_same_pixels(tmp_path, xs, ys):
    # Values whose text is exact in float64, so both front ends read the same.
    table, png = tmp_path / "t.csv", tmp_path / "t.png"
    table.write_text("".join(f"{x!r},{y!r}\n" for x, y in zip(xs, ys)))
    subprocess.run([CLI, "line", str(table), "--out", str(png), "--size", f"{W}x{H}"], check=True, capture_output=True)
    decoded = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", str(png), "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
                             check=True, capture_output=True).stdout
    cli = np.frombuffer(decoded, dtype=np.uint8).reshape(-1, 4)
    ours = np.frombuffer(epoch_line(xs, ys).render_rgba(W, H), dtype=np.uint8).reshape(-1, 4).copy()
    # An export lays the frame on the background colour (the corner's).
    assert set(np.unique(ours[:, 3])) <= {0, 255}
    ours[ours[:, 3] == 0] = cli[0]
    assert np.array_equal(ours, cli)


def test_large_y_values_draw_like_small_ones():
    # Without axes (whose labels differ) the frames are the points alone.
    near, far = vx.Plot(), vx.Plot()
    near.add_scatter(SECONDS, SECONDS * 0.5, axis="y2")
    far.add_scatter(SECONDS, 5e9 + SECONDS * 0.5, axis="y2")
    for p in (near, far):
        p.show_axes = False
    assert far.render_rgba(W, H) == near.render_rgba(W, H)


def test_windows_and_ranges_are_values():
    p = epoch_line()
    assert p.set_x_window((T0 + 100, T0 + 200))
    assert p.x_window() == (T0 + 100, T0 + 200)
    assert p.hover2d_snap_px(W, H, 0) == T0 + 100
    p.set_x_range((T0 - 5, T0 + 605))
    assert p.x_range() == (T0 - 5, T0 + 605)
    p.set_y_range((-1, 301))
    assert p.y_range() == (-1, 301)


def test_a_range_set_before_the_data_keeps_its_values():
    first = vx.Plot()
    first.set_x_range((T0 + 10, T0 + 500))
    first.add_line(T0 + SECONDS, SECONDS * 0.5)
    assert first.x_range() == (T0 + 10, T0 + 500)
    after = epoch_line()
    after.set_x_range((T0 + 10, T0 + 500))
    assert first.render_rgba(W, H) == after.render_rgba(W, H)


def test_a_later_series_keeps_its_own_values_and_calls_of_new_values_are_stored_as_the_whole_list():
    p = epoch_line()
    p.add_scatter(T0 + np.array([0.25, 0.75]), [1.0, 2.0])
    p.set_x_window((T0, T0 + 1))
    assert {p.hover2d_snap_px(W, H, x) for x in range(W)} - {None} == {T0, T0 + 0.25, T0 + 0.75, T0 + 1}
    # Both series resume over a year later in a call of new values each.
    # Twenty values after 601 are strays of the line: stored as one add_line
    # of all its values stores them, and the values before keep their
    # precision. The scatter's twenty are most of its values.
    last = T0 + 4e7
    p.extend(0, last + np.arange(20) * 0.5, np.full(20, 7.0))
    p.extend(1, last + 0.25 + np.arange(20) * 0.5, np.full(20, 3.0))
    whole = vx.Plot()
    whole.add_line(np.concatenate([T0 + SECONDS, last + np.arange(20) * 0.5]), np.zeros(621))
    whole.add_scatter(np.concatenate([T0 + np.array([0.25, 0.75]), last + 0.25 + np.arange(20) * 0.5]), np.zeros(22))
    for window in ((T0, T0 + 1), (last, last + 1)):
        p.set_x_window(window)
        whole.set_x_window(window)
        assert snapped(p) == snapped(whole)
    # The line's seconds before the calls are all still there; the scatter's
    # two first values are now its strays.
    p.set_visible(1, False)
    p.set_x_window((T0 + 100, T0 + 110))
    assert snapped(p) == set(T0 + np.arange(100.0, 111.0))


def snapped(plot):
    return {plot.hover2d_snap_px(W, H, x) for x in range(W)} - {None}


def bars_alike(a, b):
    """Frames whose bars are the same but for the column at a bar edge that a
    rounding of the edge's position may move by one pixel."""
    pa, pb = (np.frombuffer(rows_above_x_labels(p.render_rgba(W, H)), np.uint8).reshape(-1, W, 4) for p in (a, b))
    columns = np.flatnonzero((pa != pb).any(axis=(0, 2)))
    return len(columns) <= 10 and not np.any(np.diff(columns) == 1)


def test_histogram_values_far_from_zero():
    values = T0 + np.repeat(np.arange(10.0), np.arange(1, 11))
    far, near = vx.Plot(), vx.Plot()
    far.add_histogram(values, bins=10)
    near.add_histogram(values - T0, bins=10)
    assert bars_alike(far, near)
    far.extend_values(0, T0 + np.array([9.0] * 5))
    near.extend_values(0, np.array([9.0] * 5))
    assert bars_alike(far, near)


def test_horizontal_bars_take_dates_on_their_position_axis():
    days = [dt.datetime(2024, m, 1, tzinfo=dt.timezone.utc) for m in (1, 2, 3)]
    p = vx.Plot()
    p.add_bar(days, [5, 7, 6], orientation="h")
    assert p.x_epoch() is None  # the value axis stays numeric
    with pytest.raises(ValueError, match="cannot mix datetime and numeric x on one plot"):
        p.add_bar([1, 2], [3, 4], orientation="h")
    q = vx.Plot()
    with pytest.raises(ValueError, match="datetime positions of horizontal bars go on the primary y axis"):
        q.add_bar(days, [5, 7, 6], orientation="h", axis="y2")
    # Upright bars keep theirs on x.
    r = vx.Plot()
    r.add_bar(days, [5, 7, 6])
    assert r.x_epoch() is not None


def test_series_of_different_sizes_on_one_axis_keep_their_values_while_growing():
    # A small and a large series share y: the large one growing must not
    # pull the shared origin to itself (which would round the small one to
    # steps of 512), nor the small one pull it back.
    grown, whole = vx.Plot(), vx.Plot()
    grown.add_line([0.0], [0.5])
    grown.add_line([0.0], [5e9])
    for k in range(1, 6):
        grown.extend(1, [float(k)], [5e9 + k])
        grown.extend(0, [float(k)], [0.5 + k])
    whole.add_line([float(k) for k in range(6)], [0.5 + k for k in range(6)])
    whole.add_line([float(k) for k in range(6)], [5e9 + k for k in range(6)])
    for p in (grown, whole):
        p.set_y_range((0, 7))  # the small series fills the frame
    assert grown.render_rgba(W, H) == whole.render_rgba(W, H)

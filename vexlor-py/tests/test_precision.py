"""A value keeps its precision relative to the spread of its own series,
whatever else is on the plot, whatever comes first, and however the series
grows: the cases where a large series, a stray first value, a gap in a
stream, a failed call or the time of day used to cost other values theirs."""
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

from vexlor import _vexlor as vx

W, H = 480, 320
T0 = 1797290000.0  # Unix seconds in 2026: a 32-bit float steps by 128 here
RED, BLUE = (230, 40, 40), (40, 90, 230)


def snapped(plot, w=W, h=H):
    return {plot.hover2d_snap_px(w, h, x) for x in range(w)} - {None}


def snapped_in(plot, lo, hi):
    plot.set_x_window((lo, hi))
    return snapped(plot)


# ---- a small series beside a large one ------------------------------------------

QUEUE = np.arange(40.0)
COUNTER = 1.7e9 + np.arange(40.0) * 3


@pytest.mark.parametrize("y_range", [None, (-5, 45)], ids=["autoscaled", "pinned"])
def test_a_queue_beside_a_counter_is_drawn_and_read_as_alone(y_range):
    both, alone = vx.Plot(), vx.Plot()
    both.add_line(np.arange(40.0), COUNTER, color=RED, name="requests")
    both.add_line(np.arange(40.0), QUEUE, color=BLUE, name="queue")
    alone.add_line(np.arange(40.0), QUEUE, color=BLUE, name="queue")
    for p in (both, alone):
        p.legend_visible = False
    if y_range:
        for p in (both, alone):
            p.set_y_range(y_range)
        # The counter lies far above the pinned range: nothing of it shows.
        assert both.render_rgba(W, H) == alone.render_rgba(W, H)
    # Hidden, the counter leaves the picture and the readout to the queue,
    # whose readout at x = 35 says 35.
    both.set_visible(0, False)
    for p in (both, alone):
        p.set_hover2d(300, W, H)
    assert both.hover2d_snap_px(W, H, 300) == alone.hover2d_snap_px(W, H, 300)
    assert both.render_rgba(W, H) == alone.render_rgba(W, H)


# ---- a missing or stray first value ---------------------------------------------

EPOCH_SECONDS = T0 + np.arange(600) * 0.25


@pytest.mark.parametrize("first", [np.nan, 0.0, 1.0], ids=["NaN", "a stray 0", "a stray 1"])
def test_a_missing_or_stray_first_value_leaves_epoch_values_precise(first):
    p = vx.Plot()
    p.add_line(np.concatenate([[first], EPOCH_SECONDS]), np.arange(601.0))
    got = snapped_in(p, EPOCH_SECONDS[100] - 0.1, EPOCH_SECONDS[140] + 0.1)
    assert got == set(EPOCH_SECONDS[100:141])


def test_an_empty_first_call_leaves_epoch_values_precise():
    p = vx.Plot()
    h = p.add_line([], [])
    p.extend(h, EPOCH_SECONDS, np.arange(600.0))
    assert snapped_in(p, EPOCH_SECONDS[100] - 0.1, EPOCH_SECONDS[140] + 0.1) == set(EPOCH_SECONDS[100:141])


# ---- 3D ------------------------------------------------------------------------------


def projected(plot):
    return np.array(plot.project_nodes(800, 600), dtype=float)


def test_3d_epoch_seconds_keep_every_position():
    s = np.linspace(0, 600, 200)  # ten minutes
    far, near = vx.Plot(), vx.Plot()
    far.add_scatter3d(T0 + s, np.sin(s / 60), np.cos(s / 60))
    near.add_scatter3d(s, np.sin(s / 60), np.cos(s / 60))
    got = projected(far)
    assert len({tuple(np.round(p, 3)) for p in got}) == 200
    # The scene fits its cube to the data: the far values land where the
    # same values near zero do.
    assert np.abs(got - projected(near)).max() < 0.5


def test_a_helix_far_from_zero_is_one_smooth_arc():
    t = np.linspace(0, 4 * np.pi, 400)
    x, y, z = np.cos(t), np.sin(t), t / 10
    far, near = vx.Plot(), vx.Plot()
    far.add_scatter3d(5e8 + x, 5e8 + y, 1.7e9 + z)
    near.add_scatter3d(x, y, z)
    got = projected(far)
    steps = np.hypot(*np.diff(got, axis=0).T)
    assert steps.max() < 2.5 * np.median(steps)  # no breaks between arcs
    assert np.abs(got - projected(near)).max() < 0.5
    # The line of the same points covers the pixels of the line near zero
    # (shades may differ by a rounding).
    line_far, line_near = vx.Plot(), vx.Plot()
    line_far.add_line3d(5e8 + x, 5e8 + y, 1.7e9 + z)
    line_near.add_line3d(x, y, z)
    a, b = (np.frombuffer(p.render_rgba(400, 300), np.uint8).astype(int).reshape(-1, 4) for p in (line_far, line_near))
    assert np.array_equal(a[:, 3], b[:, 3])
    assert np.abs(a - b).max() <= 1


# ---- growing series ---------------------------------------------------------------


def test_extends_that_end_on_zero_bring_no_sample_back_off():
    p = vx.Plot()
    h = p.add_line(EPOCH_SECONDS[:200], np.zeros(200))
    for a in (200, 400):
        chunk = EPOCH_SECONDS[a:a + 200]
        p.extend(h, np.append(chunk[:-1], 0.0), np.zeros(200))
    kept = np.concatenate([EPOCH_SECONDS[:399], EPOCH_SECONDS[400:599]])
    for lo in (0, 150, 350, 550):
        window = kept[lo:lo + 40]
        assert snapped_in(p, window[0] - 0.1, window[-1] + 0.1) == set(window), lo


@pytest.mark.parametrize("before, after", [
    (1.7e12 + np.arange(1000.0), 1.7e12 + 86_400_000 + np.arange(40.0)),  # epoch ms, a day later
    (5e8 + np.arange(1000.0), 6e8 + np.arange(40.0)),  # a counter jumping by 1e8
], ids=["epoch ms resuming a day later", "a counter jumping by 1e8"])
def test_the_first_chunk_after_a_gap_is_stored_as_one_call_of_all_the_values_stores_it(before, after):
    # Forty values after a thousand are strays of the series: one add_line of
    # all of them keeps them to the precision the whole series' origin gives,
    # and so does the grown series, whose earlier values keep theirs.
    grown, whole = vx.Plot(), vx.Plot()
    h = grown.add_line(before, np.zeros(len(before)))
    grown.extend(h, after, np.zeros(len(after)))
    whole.add_line(np.concatenate([before, after]), np.zeros(len(before) + len(after)))
    for lo, hi in ((after[0] - 0.5, after[-1] + 0.5), (before[100] - 0.5, before[140] + 0.5)):
        assert snapped_in(grown, lo, hi) == snapped_in(whole, lo, hi)
    assert snapped_in(grown, before[100] - 0.5, before[140] + 0.5) == set(before[100:141])
    # Once the values after the gap are the bulk, they are precise.
    more = after[-1] + 1 + np.arange(12000.0)
    grown.extend(h, more, np.zeros(len(more)))
    assert snapped_in(grown, more[-41] - 0.5, more[-1] + 0.5) == set(more[-41:])


def hovered_frames(plot, columns=(60, 200, 333, 420)):
    """The frame with the crosshair at each column: the guide, markers and
    readout texts as drawn."""
    frames = []
    for x in columns:
        plot.set_hover2d(x, W, H)
        frames.append(plot.render_rgba(W, H))
    plot.set_hover2d(None, W, H)
    return frames


def test_a_series_begun_with_one_row_draws_and_reads_as_one_add_line():
    # One row added, then the rest in calls of one row: the frames (the
    # readout of 4.5967512 reads "4.6", as one add_line of the rows reads it,
    # not the long form) are those of one add_line, at every step checked.
    xs = np.arange(1040.0)
    ys = np.round(4 + np.sin(xs * 0.3), 7)
    ys[0] = 4.5967512
    grown = vx.Plot()
    h = grown.add_line(xs[:1], ys[:1])
    for i in range(1, len(xs)):
        grown.extend(h, xs[i:i + 1], ys[i:i + 1])
        if i in (39, 1039):
            whole = vx.Plot()
            whole.add_line(xs[:i + 1], ys[:i + 1])
            columns = range(0, W, 7)
            assert hovered_frames(grown, columns) == hovered_frames(whole, columns), i


@pytest.mark.parametrize("chunk", ["16 rows stamped 0", "27 rows stamped 0", "150 rows stamped 0",
                                   "16 rows in milliseconds"])
def test_a_chunk_of_strays_costs_only_its_own_precision(chunk):
    # 2000 seconds of epoch seconds, then one extend of a chunk of strays: the
    # chunk moves nothing, a 200-s window still holds its 201 samples, and the
    # series is stored as one add_line of the same rows stores it.
    before = T0 + np.arange(2000.0)
    n = int(chunk.split()[0])
    strays = np.zeros(n) if "stamped 0" in chunk else T0 * 1000 + np.arange(n) * 1000.0
    grown, whole = vx.Plot(), vx.Plot()
    h = grown.add_line(before, np.sin(np.arange(2000.0)))
    grown.extend(h, strays, np.zeros(n))
    whole.add_line(np.concatenate([before, strays]), np.concatenate([np.sin(np.arange(2000.0)), np.zeros(n)]))
    window = (before[500] - 0.5, before[700] + 0.5)
    assert snapped_in(grown, *window) == set(before[500:701])
    assert snapped_in(grown, *window) == snapped_in(whole, *window)
    # Rows that follow are stored at once as precisely as the rest.
    after = T0 + 2000 + np.arange(100) * 0.25
    grown.extend(h, after, np.zeros(100))
    assert snapped_in(grown, after[0] - 0.1, after[-1] + 0.1) == set(after)


def test_strays_on_y_leave_the_stretch_before_them_as_it_was():
    # y near 1.2e9 in cents; one extend of 16 later rows whose y are 0 (a
    # sensor dropping out): the old stretch, viewed in its own ranges, is
    # drawn exactly as before the extend.
    xs = np.arange(3000.0)
    ys = 1.2e9 + np.round(50 * np.sin(xs * 0.01), 2)
    p = vx.Plot()
    h = p.add_line(xs, ys)
    p.set_x_range((100, 400))
    p.set_y_range((1.2e9 - 60, 1.2e9 + 60))
    before = p.render_rgba(W, H)
    p.extend(h, 3000 + np.arange(16.0), np.zeros(16))
    assert p.render_rgba(W, H) == before


def test_a_few_zeros_cost_only_their_own_digits():
    # Latitudes about 52.5200094 with three exact zeros (drop-outs) among
    # them: the readout of 52.5200094 is the same text as without the zeros
    # (the frames in the same view, crosshair on it, are the same).
    lat = np.round(52.5200094 + np.sin(np.arange(60.0)) * 3e-6, 7)
    lat[30] = 52.5200094
    with_zeros = lat.copy()
    with_zeros[[5, 45, 55]] = 0.0
    frames = []
    for ys in (lat, with_zeros):
        p = vx.Plot()
        p.add_scatter(np.arange(60.0), ys)
        p.set_x_range((25, 35))
        p.set_y_range((52.52, 52.520020))
        frames.append(hovered_frames(p, (W // 2,)))
    assert frames[0] == frames[1]


def answers(plot):
    return [plot.hover2d_snap_px(W, H, x) for x in range(W)], plot.render_rgba(W, H)


def test_an_extend_refused_for_a_bad_value_changes_nothing():
    p = vx.Plot()
    h = p.add_line(T0 + np.arange(1000) * 0.125, np.sin(np.arange(1000) / 9))
    before = answers(p)
    far = list(T0 + 1e7 + np.arange(50) * 0.125)
    for xs, ys in [(far + ["late"], np.zeros(51)), (far, [0.0] * 49 + [None])]:
        with pytest.raises(TypeError):
            p.extend(h, xs, ys)
        assert answers(p) == before


# Runs in a child process with its address space capped, so that storing a
# long chunk of far values runs out of memory: the call must leave every
# value, origin and hover answer as they were.
OUT_OF_MEMORY = textwrap.dedent("""
    import resource, sys
    import numpy as np
    from vexlor import _vexlor as vx
    W, H, T0 = 480, 320, 1797290000.0
    p = vx.Plot()
    h = p.add_line(T0 + np.arange(1000) * 0.125, np.sin(np.arange(1000) / 9))
    # A chunk far on: the series' newest values now lie far from its first.
    p.extend(h, T0 + 1e7 + np.arange(1000) * 0.125, np.zeros(1000))
    p.render_rgba(W, H)  # the worker pool is started
    def answers():
        return [p.hover2d_snap_px(W, H, x) for x in range(W)], p.render_rgba(W, H)
    before = answers()
    n = 20_000_000
    xs, ys = T0 + 2e7 + np.arange(n) * 0.125, np.zeros(n)
    with open("/proc/self/status") as status:
        size = next(int(line.split()[1]) for line in status if line.startswith("VmSize:")) * 1024
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (size + 100 * 2**20, hard))
    try:
        p.extend(h, xs, ys)
        sys.exit("the extend did not run out of memory")
    except MemoryError:
        pass
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
    sys.exit(0 if answers() == before else "the failed extend changed the plot")
""")


def test_an_extend_that_runs_out_of_memory_changes_nothing():
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY], env=env, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr or done.stdout


# ---- dates ------------------------------------------------------------------------


def test_datetime64_milliseconds_at_23_utc_stay_apart():
    t = np.datetime64("2026-12-15T23:00:00", "ns") + np.arange(40) * np.timedelta64(1, "ms")
    p = vx.Plot()
    p.add_line(t, np.arange(40.0))
    seconds = 23 * 3600 + np.arange(40) * 1e-3
    got = snapped_in(p, seconds[0] - 1e-4, seconds[-1] + 1e-4)
    assert len(got) == 40
    assert np.allclose(sorted(got), seconds, rtol=0, atol=1e-9)


def test_a_daily_extended_stream_is_stored_as_one_call_of_all_of_it():
    # A year of one-second samples extended once a day is stored as one call
    # of all of them stores it. Counted from the first day's midnight the
    # year spans from zero to 3.1e7 s: about seven significant digits of that
    # span, so the last days keep every second second, the first days every
    # second.
    day = np.timedelta64(1, "D")
    start = np.datetime64("2026-01-01T00:00:00", "ns")
    seconds = np.arange(60) * np.timedelta64(1, "s")
    p, whole = vx.Plot(), vx.Plot()
    h = p.add_line(start + seconds, np.zeros(60))
    for d in range(1, 365):
        p.extend(h, start + d * day + seconds, np.full(60, float(d % 7)))
    whole.add_line(np.concatenate([start + d * day + seconds for d in range(365)]), np.zeros(365 * 60))
    for d in (3, 150, 364):
        minute = d * 86400.0 + np.arange(60)
        assert snapped_in(p, minute[0] - 0.5, minute[-1] + 0.5) == snapped_in(whole, minute[0] - 0.5, minute[-1] + 0.5)
    assert snapped_in(p, 3 * 86400.0 - 0.5, 3 * 86400.0 + 59.5) == set(3 * 86400.0 + np.arange(60))
    assert len(snapped_in(p, 364 * 86400.0 - 0.5, 364 * 86400.0 + 59.5)) == 30


# ---- any magnitude, any spread ------------------------------------------------------

from hypothesis import HealthCheck, given, settings  # noqa: E402
from hypothesis import strategies as st  # noqa: E402

N_BULK = 40


@st.composite
def series(draw):
    """A series: a bulk of N_BULK values at a magnitude of 1e-3 to 1e12 with
    a spread of 1e-7 of the magnitude up to the magnitude itself (float64
    holds nine digits of the smallest), kept apart by at least
    spread / (2 N_BULK); plus a few strays far from it (fewer than a tenth of
    either half) and missing values, in random order."""
    magnitude = 10.0 ** draw(st.floats(-3, 12))
    sign = draw(st.sampled_from([1.0, -1.0]))
    spread = magnitude * 10.0 ** draw(st.floats(-7, 0))
    jitter = np.array(draw(st.lists(st.floats(0, 0.5), min_size=N_BULK, max_size=N_BULK)))
    bulk = sign * magnitude + spread * (np.arange(N_BULK) + jitter) / N_BULK
    strays = draw(st.lists(st.sampled_from([0.0, -magnitude * 1e3, magnitude * 1e3, bulk[-1] + 1e3 * spread]),
                           max_size=2))
    strays = [v for v in strays if not bulk[0] - spread <= v <= bulk[-1] + spread]
    values = np.concatenate([bulk, strays, [np.nan] * draw(st.integers(0, 2))])
    order = np.array(draw(st.permutations(range(len(values)))))
    return values[order], bulk, spread


def window_snap(plot, value, gap, w=160, h=100):
    plot.set_x_window((value - gap, value + gap))
    return plot.hover2d_snap_px(w, h, w / 2)


@settings(max_examples=60, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(series(), st.sampled_from(["add_scatter", "add_line", "extend", "two extends"]))
def test_values_read_back_to_seven_digits_of_their_spread(drawn, route):
    values, bulk, spread = drawn
    ys = np.zeros(len(values))
    p = vx.Plot()
    if route.startswith("add"):
        getattr(p, route)(values, ys)
    else:
        h = p.add_scatter([], [])
        half = len(values) // 2 if route == "two extends" else 0
        p.extend(h, values[:half], ys[:half])
        p.extend(h, values[half:], ys[half:])
    # A whole list takes an origin among its bulk: offsets no larger than
    # the spread, kept to 24 bits. A growing list keeps its origin until the
    # recent values lie more than 16 spreads from it (so that it never moves
    # to and fro): four bits fewer.
    tolerance = spread * (2.0**-22 if route.startswith("add") else 2.0**-18)
    gap = spread / (4 * N_BULK)
    for v in bulk[:: N_BULK // 6]:
        got = window_snap(p, v, gap)
        assert got is not None and abs(got - v) <= tolerance, (v, got)


@settings(max_examples=30, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(series())
def test_y_values_are_drawn_where_the_same_values_near_zero_are(drawn):
    # Each bulk value, in a y range of a ten-thousandth of the spread
    # about it, is drawn where the same value less a shift of the whole
    # series (exact here) is drawn in the same range less that shift.
    values, bulk, spread = drawn
    xs = np.arange(len(values), dtype=float)
    far, near = vx.Plot(), vx.Plot()
    far.add_scatter(xs, values, color=(255, 0, 0))
    shift = bulk[0]
    near.add_scatter(xs, values - shift, color=(255, 0, 0))
    w = spread * 1e-4
    for k in np.flatnonzero(np.isin(values, bulk))[:4]:
        rows = []
        for p, v in ((far, values[k]), (near, values[k] - shift)):
            p.set_x_window((k - 0.5, k + 0.5))
            p.set_y_range((v - w, v + w))
            rgba = np.frombuffer(p.render_rgba(120, 120), np.uint8).reshape(120, 120, 4)
            red = np.argwhere((rgba[..., 0] == 255) & (rgba[..., 1] == 0))
            rows.append(red[:, 0].mean())
        assert abs(rows[0] - rows[1]) <= 1.0, (values[k], rows)


@st.composite
def stream(draw):
    """Rows of a stream: x climbing at a magnitude from 0 to 1e12, y at
    another, smooth or noisy; chunks of strays of any size that stay strays
    (each at most a fortieth of the rows before it); missing values; and the
    cuts into calls (the first often a single row)."""
    n = draw(st.integers(2, 480))
    x0 = draw(st.sampled_from([0.0, 37.7749231, 1e6, 1.7e9, 1.7e12, -3e5, 5e11]))
    dx = 10.0 ** draw(st.floats(-3, 2))
    y0 = draw(st.sampled_from([0.0, 4.6, 1e6, 1.2e9, 52.52, -2e5]))
    amp = max(abs(y0), 1.0) * 10.0 ** draw(st.floats(-7, 0))
    t = np.arange(n, dtype=float)
    xs = x0 + dx * t
    ys = y0 + amp * (np.sin(t * 0.05) if draw(st.booleans()) else np.cos(t * 1.7) ** 3)
    for _ in range(draw(st.integers(0, 3))):
        at = draw(st.integers(0, n - 1))
        length = draw(st.integers(1, max(1, at // 40)))
        target = xs if draw(st.booleans()) else ys
        target[at:at + length] = draw(st.sampled_from([0.0, 1e9, -1e9, 1e15]))
    if draw(st.booleans()):
        ys[draw(st.integers(0, n - 1))] = np.nan
    cuts = sorted(set(draw(st.lists(st.integers(1, n - 1), max_size=12))) | ({1} if draw(st.booleans()) else set()))
    return xs, ys, cuts


@settings(max_examples=60, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(stream())
def test_any_sequence_of_extends_draws_and_reads_as_one_add_line(drawn):
    # The rows are all kept exactly while the series is this short: the
    # grown series stores what one add_line stores, so every frame (with the
    # crosshair and its readout at several columns) is the same.
    xs, ys, cuts = drawn
    whole, grown = vx.Plot(), vx.Plot()
    whole.add_line(xs, ys)
    bounds = [0] + cuts + [len(xs)]
    h = grown.add_line(xs[:bounds[1]], ys[:bounds[1]])
    for a, b in zip(bounds[1:], bounds[2:]):
        grown.extend(h, xs[a:b], ys[a:b])
    assert hovered_frames(grown) == hovered_frames(whole)

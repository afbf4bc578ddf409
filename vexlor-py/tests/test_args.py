import datetime as dt
import math
import subprocess
import sys

import pytest

from vexlor import _vexlor as vx

DAY = dt.datetime(2024, 3, 5, 18, 30, tzinfo=dt.timezone.utc)


def render_line(xs, ys=None):
    p = vx.Plot()
    p.add_scatter(xs, ys if ys is not None else [1, 3, 2, 5][: len(xs)])
    return p.render_rgba(160, 100)


def test_numpy_arrays_match_lists():
    np = pytest.importorskip("numpy")
    xs = [0.5, 1.25, 2.0, 7.0]
    ref = render_line(xs)
    for arr in (np.array(xs, np.float32), np.array(xs, np.float64), np.array(xs, ">f8"),
                np.array([0.5, 9, 1.25, 9, 2.0, 9, 7.0], np.float64)[::2],
                np.array(xs, np.float64)[::-1][::-1], tuple(xs), [np.float32(v) for v in xs]):
        assert render_line(arr) == ref
    ints = [1, 2, 3, 4]
    assert render_line(np.array(ints, np.int64)) == render_line(ints)
    assert render_line(range(1, 5)) == render_line(ints)


def test_float64_is_narrowed_to_f32():
    np = pytest.importorskip("numpy")
    v = 0.1 + 1e-12
    assert render_line(np.array([v, 2.0])) == render_line([float(np.float32(v)), 2.0])


def test_without_numpy_imported_arrays_take_the_sequence_path():
    code = """
import sys
import vexlor._vexlor as vx
assert "numpy" not in sys.modules
p = vx.Plot(); p.add_scatter(range(4), [1.0, 2.0, 3.0, 4.0]); ref = p.render_rgba(80, 60)
import numpy as np
sys.modules.pop("numpy")
q = vx.Plot(); q.add_scatter(np.arange(4, dtype=np.float32), np.array([1, 2, 3, 4], np.float64))
assert q.render_rgba(80, 60) == ref
print("ok")
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "ok"


@pytest.mark.parametrize("unit", ["s", "ms", "us", "ns"])
def test_datetime64_arrays_by_unit(unit):
    np = pytest.importorskip("numpy")
    ref = render_line([DAY, DAY + dt.timedelta(hours=3)], [1, 2])
    arr = np.array(["2024-03-05T18:30", "2024-03-05T21:30"], dtype=f"datetime64[{unit}]")
    assert render_line(arr, [1, 2]) == ref
    assert render_line(list(arr), [1, 2]) == ref, "datetime64 scalars in a list"


def test_nat_is_a_missing_sample_and_not_the_epoch():
    np = pytest.importorskip("numpy")
    ref = render_line([DAY, DAY + dt.timedelta(hours=3)], [1, 2])
    arr = np.array(["NaT", "2024-03-05T18:30", "2024-03-05T21:30"], dtype="datetime64[ns]")
    assert render_line(arr, [7, 1, 2]) == ref


def test_empty_datetime64_array_sets_epoch_zero():
    np = pytest.importorskip("numpy")
    p = vx.Plot()
    p.add_scatter(np.array([], dtype="datetime64[ns]"), [])
    with pytest.raises(ValueError, match="cannot mix"):
        p.add_scatter([1.0], [1.0])


def test_datetime64_where_no_date_is_meant():
    np = pytest.importorskip("numpy")
    arr = np.array(["2024-03-05"], dtype="datetime64[D]")
    for call in (lambda p: p.add_scatter([1.0], arr), lambda p: p.add_histogram(arr),
                 lambda p: p.add_heatmap(arr, [0], [[1]])):
        with pytest.raises(TypeError):
            call(vx.Plot())


def test_colours_and_numpy_scalars():
    np = pytest.importorskip("numpy")
    a, b = vx.Plot(), vx.Plot()
    a.add_line([0, 1], [0, 1], color=(255, 0, 0), width=np.float32(3))
    b.add_line([0, 1], [0, 1], color="ff0000", width=3)
    assert a.render_rgba(100, 60) == b.render_rgba(100, 60)


def stored_time(xs):
    """The plot's x epoch and the first sample's seconds since it, as stored."""
    p = vx.Plot()
    p.add_scatter(xs, [1.0] * len(xs))
    return p.x_epoch(), p.hover2d_snap_px(160, 100, 80)


def expected_time(when):
    """The same pair computed from a datetime: midnight of its UTC day, then the exact rest."""
    ts = when.replace(tzinfo=dt.timezone.utc).timestamp()
    epoch = math.floor(ts / 86400) * 86400
    midnight = dt.datetime(when.year, when.month, when.day)
    return float(epoch), (when - midnight) / dt.timedelta(seconds=1)


def week_start(day):
    """datetime64 weeks count from Thursday 1970-01-01: the start of the week holding day."""
    return day - dt.timedelta(days=(day - dt.datetime(1970, 1, 1)).days % 7)


# Each unit with the text NumPy reads and the datetime it names, for a year y.
DATETIME64_UNITS = [
    ("Y", lambda y: f"{y:04d}", lambda y: dt.datetime(y, 1, 1)),
    ("M", lambda y: f"{y:04d}-07", lambda y: dt.datetime(y, 7, 1)),
    ("W", lambda y: f"{y:04d}-07-04", lambda y: week_start(dt.datetime(y, 7, 4))),
    ("D", lambda y: f"{y:04d}-07-04", lambda y: dt.datetime(y, 7, 4)),
    ("h", lambda y: f"{y:04d}-07-04T13", lambda y: dt.datetime(y, 7, 4, 13)),
    ("m", lambda y: f"{y:04d}-07-04T13:45", lambda y: dt.datetime(y, 7, 4, 13, 45)),
    ("s", lambda y: f"{y:04d}-07-04T13:45:56", lambda y: dt.datetime(y, 7, 4, 13, 45, 56)),
    ("ms", lambda y: f"{y:04d}-07-04T13:45:56.789", lambda y: dt.datetime(y, 7, 4, 13, 45, 56, 789000)),
    ("us", lambda y: f"{y:04d}-07-04T13:45:56.789012", lambda y: dt.datetime(y, 7, 4, 13, 45, 56, 789012)),
    ("ns", lambda y: f"{y:04d}-07-04T13:45:56.789012", lambda y: dt.datetime(y, 7, 4, 13, 45, 56, 789012)),
]


# Nanoseconds reach only from 1677 to 2262.
DATETIME64_YEARS = [(unit, text, when, year) for unit, text, when in DATETIME64_UNITS
                    for year in (1, 1600, 1700, 2200, 2500, 9999) if unit != "ns" or 1678 < year < 2262]


@pytest.mark.parametrize("unit,text,when,year", DATETIME64_YEARS,
                         ids=[f"{unit}-{year}" for unit, _, _, year in DATETIME64_YEARS])
def test_datetime64_keeps_its_date_in_every_year(unit, text, when, year):
    np = pytest.importorskip("numpy")
    arr = np.array([text(year)], dtype=f"datetime64[{unit}]")
    epoch, seconds = stored_time(arr)
    expected_epoch, expected_seconds = expected_time(when(year))
    assert epoch == expected_epoch
    # Whole nanoseconds (1678 to 2261) are exact; further out an instant is
    # a 64-bit count of seconds since 1970, exact to some microseconds.
    assert seconds == pytest.approx(expected_seconds, abs=1e-9 if 1678 <= year <= 2261 else 2e-5)


@pytest.mark.parametrize("unit,count,seconds", [
    ("D", 2**40, 2**40 * 86400),
    ("W", -2**50, -2**50 * 7 * 86400),
    ("s", 2**63 - 1, 2**63 - 1),
    # The calendar repeats every 400 years: 2**62 years is 2**62 // 400 whole cycles and the rest.
    ("Y", 2**62, (2**62 // 400) * 146097 * 86400
     + (dt.datetime(1970 + 2**62 % 400, 1, 1) - dt.datetime(1970, 1, 1)) // dt.timedelta(seconds=1)),
    ("Y", -2**62, (-2**62 // 400) * 146097 * 86400
     + (dt.datetime(1970 + -2**62 % 400, 1, 1) - dt.datetime(1970, 1, 1)) // dt.timedelta(seconds=1)),
])
def test_datetime64_far_beyond_the_calendar_stays_exact(unit, count, seconds):
    np = pytest.importorskip("numpy")
    p = vx.Plot()
    p.add_scatter(np.array([count], dtype="int64").astype(f"datetime64[{unit}]"), [1.0])
    assert p.x_epoch() == float(math.floor(float(seconds) / 86400) * 86400)


@pytest.mark.parametrize("unit", ["Y", "M", "W", "D", "h", "m", "s", "ms", "us", "ps", "fs", "as", "10s", "3ms"])
def test_datetime64_inside_the_nanosecond_range_reads_as_its_nanoseconds(unit):
    np = pytest.importorskip("numpy")
    dtype = np.dtype(f"datetime64[{unit}]")
    if unit in ("ps", "fs", "as"):
        lo, hi = -2**62, 2**62
    else:
        # The first and last counts whose whole span lies inside the nanosecond range.
        lo, hi = (int(v) for v in np.array([-2**63 + 2**52, 2**63 - 1], "int64").astype("datetime64[ns]")
                  .astype(dtype).astype("int64"))
        lo += 1
    rng = np.random.default_rng(5)
    for count in [lo, hi, 0, -1, 1, *rng.integers(lo, hi, 40)]:
        arr = np.array([count], "int64").astype(dtype)
        assert stored_time(arr) == stored_time(arr.astype("datetime64[ns]")), (unit, count)


@pytest.mark.parametrize("unit", ["Y", "D", "s", "us"])
def test_nat_is_skipped_in_every_unit(unit):
    np = pytest.importorskip("numpy")
    arr = np.array(["NaT", "2024"], dtype=f"datetime64[{unit}]")
    p = vx.Plot()
    p.add_scatter(arr, [1.0, 2.0])
    assert p.x_epoch() == dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc).timestamp()


BYTES_LIKE = [bytes, bytearray, lambda values: memoryview(bytes(values))]


@pytest.mark.parametrize("make", BYTES_LIKE, ids=["bytes", "bytearray", "memoryview"])
def test_bytes_like_objects_are_sequences_of_their_ints(make):
    xs, ys, zs = [0, 1, 2], [1, 3, 2], [0, 2, 1]
    calls = [
        ("ys", lambda p, f: p.add_line(range(3), f(ys))),
        ("xs", lambda p, f: p.add_scatter(f(xs), ys)),
        ("values", lambda p, f: p.add_histogram(f(ys))),
        ("a triangle", lambda p, f: p.add_mesh3d(xs, ys, zs, [f([0, 1, 2])])),
    ]
    for name, call in calls:
        given, as_list = vx.Plot(), vx.Plot()
        call(given, make)
        call(as_list, list)
        assert given.render_rgba(160, 100) == as_list.render_rgba(160, 100), name
    # A palette is a sequence of colours: an empty one fails like [], ints fail as colours.
    for value, exc in ((b"", ValueError), (b"\x01", TypeError)):
        with pytest.raises(exc, match="colou?r") as given:
            vx.Plot().set_colorway(make(value))
        with pytest.raises(exc) as as_list:
            vx.Plot().set_colorway(list(value))
        assert str(given.value) == str(as_list.value)


# A memoryview whose items Python cannot hand out one by one is a value of the
# wrong type: TypeError naming it, not the buffer layer's NotImplementedError.
def test_unreadable_memoryviews_are_type_errors():
    grid = memoryview(bytes(16)).cast("B", (4, 4))
    cases = [
        ("2-D as ys", lambda p: p.add_line([0, 1, 2, 3], grid),
         "ys must be a one-dimensional sequence, not a 2-dimensional memoryview"),
        ("2-D as a 3D axis", lambda p: p.add_scatter3d([0, 1, 2, 3], grid, [0, 1, 2, 3]),
         "ys must be a one-dimensional sequence, not a 2-dimensional memoryview"),
        ("2-D as x", lambda p: p.add_line(grid, [0, 1, 2, 3]),
         "xs must be a one-dimensional sequence, not a 2-dimensional memoryview"),
        ("2-D as edges", lambda p: p.add_graph2d([0, 1], [0, 1], grid),
         "edges must be a one-dimensional sequence, not a 2-dimensional memoryview"),
    ]
    np = None
    try:
        import numpy as np
    except ImportError:
        pass
    if np is not None:
        records = memoryview(np.zeros(3, dtype=[("a", "f4"), ("b", "i4")]))
        cases += [
            ("records as zs", lambda p: p.add_scatter3d([0, 1, 2], [0, 1, 2], records),
             'zs must be a sequence of numbers, not a memoryview of format "T{f:a:i:b:}"'),
            ("records as x", lambda p: p.add_scatter(records, [0, 1, 2]),
             'xs must be a sequence of numbers, not a memoryview of format "T{f:a:i:b:}"'),
        ]
    for name, call, message in cases:
        p = vx.Plot()
        with pytest.raises(TypeError) as err:
            call(p)
        assert str(err.value) == message, name
        assert p.add_line([], []) == 0, name  # nothing was added


# ---- NumPy arrays the coordinate lists take, and those they refuse ----------------

def frames(build, *args):
    p = vx.Plot()
    build(p, *args)
    return p.render_rgba(240, 160)


MASKED_CASES = [
    ("line ys", lambda p, xs, ys: p.add_line(xs, ys)),
    ("scatter ys", lambda p, xs, ys: p.add_scatter(xs, ys)),
    ("line xs", lambda p, xs, ys: p.add_line(ys, xs)),
    ("band edges", lambda p, xs, ys: p.add_band(xs, ys, ys + 1)),
    ("3D points", lambda p, xs, ys: p.add_scatter3d(xs, ys, ys)),
    ("extend", lambda p, xs, ys: p.extend(p.add_line([], []), xs, ys)),
]


@pytest.mark.parametrize("build", [c[1] for c in MASKED_CASES], ids=[c[0] for c in MASKED_CASES])
@pytest.mark.parametrize("dtype", ["f8", "f4", "i8"])
def test_masked_samples_are_missing(build, dtype):
    np = pytest.importorskip("numpy")
    xs = np.arange(300.0)
    ys = (np.sin(xs / 20) * 100).astype(dtype)
    mask = (np.arange(300) % 7 == 3) | ((xs > 100) & (xs < 130))
    masked = np.ma.masked_array(ys, mask)
    missing = np.where(mask, np.nan, ys.astype("f8"))
    assert frames(build, xs, masked) == frames(build, xs, missing)
    # Nothing masked: the array's own values.
    assert frames(build, xs, np.ma.masked_array(ys)) == frames(build, xs, ys)


def test_masked_dates_and_histogram_values_are_left_out():
    np = pytest.importorskip("numpy")
    days = np.datetime64("2024-03-05T00:00") + np.arange(50) * np.timedelta64(1, "h")
    mask = np.arange(50) % 5 == 0
    ys = np.cos(np.arange(50.0))
    assert frames(lambda p: p.add_scatter(np.ma.masked_array(days, mask), ys)) == \
        frames(lambda p: p.add_scatter(np.where(mask, np.datetime64("NaT"), days), ys))
    values = np.ma.masked_array(np.arange(100.0), np.arange(100) >= 60)
    assert frames(lambda p: p.add_histogram(values, bins=10)) == \
        frames(lambda p: p.add_histogram(np.arange(60.0), bins=10))


@pytest.mark.parametrize("make, message", [
    (lambda np: np.array([1 + 2j, 3j]), "{} must be a sequence of real numbers, not an array of complex128"),
    (lambda np: np.ones(1_000_000, np.complex64), "{} must be a sequence of real numbers, not an array of complex64"),
    (lambda np: [np.complex128(1 + 1j)], "{}[0] is a NumPy complex128, not a real number"),
    (lambda np: [1 + 1j], "{}[0] must be a float, not complex"),
    (lambda np: np.zeros((2, 2)), "{} must be a one-dimensional sequence, not a 2-dimensional array"),
    (lambda np: np.zeros((3, 1)), "{} must be a one-dimensional sequence, not a 2-dimensional array"),
    (lambda np: np.array(3.0), "{} must be a one-dimensional sequence, not a 0-dimensional array"),
    (lambda np: np.ma.masked_array(np.zeros((2, 2))), "{} must be a one-dimensional sequence, not a 2-dimensional array"),
], ids=["complex128", "a million complex64", "a complex scalar", "Python complex", "2-D", "a column", "0-d", "masked 2-D"])
@pytest.mark.parametrize("argument", ["xs", "ys"])
def test_arrays_of_complex_values_or_other_dimensions_are_refused_once(make, message, argument):
    np = pytest.importorskip("numpy")
    bad = make(np)
    import warnings
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with pytest.raises(TypeError) as raised:
            if argument == "xs":
                vx.Plot().add_line(bad, [0.0, 1.0])
            else:
                vx.Plot().add_line([0.0, 1.0], bad)
    assert str(raised.value) == message.format(argument)
    assert caught == []

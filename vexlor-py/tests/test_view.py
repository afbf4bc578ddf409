import math
import threading

import pytest

from vexlor import _vexlor as vx

NAN = float("nan")
INF = float("inf")


def pixel(rgba, w, x, y):
    i = (y * w + x) * 4
    return tuple(rgba[i:i + 4])


# (name, calls made in order on a new plot, expected answer of each call, getter, expected value after)
CHANGE_RULES = [
    ("title", [("set_title", ("",)), ("set_title", ("A",)), ("set_title", ("A",)), ("set_title", ("AB",))],
     [False, True, False, True], "title", "AB"),
    ("title cleared by none", [("set_title", ("A",)), ("set_title", (None,)), ("set_title", ("",))],
     [True, True, False], "title", None),
    ("x title", [("set_x_title", ("t",)), ("set_x_title", ("t",))], [True, False], "x_title", "t"),
    ("y title", [("set_y_title", (None,)), ("set_y_title", ("t",))], [False, True], "y_title", "t"),
    ("x log", [("set_x_log", (False,)), ("set_x_log", (True,)), ("set_x_log", (True,))],
     [False, True, False], "x_log", True),
    ("y log", [("set_y_log", (True,)), ("set_y_log", (False,))], [True, True], "y_log", False),
    ("x range", [("set_x_range", (None,)), ("set_x_range", ((0, 1),)), ("set_x_range", ((0.0, 1.0),)),
                 ("set_x_range", ((0, 2),)), ("set_x_range", (None,))],
     [False, True, False, True, True], "x_range", None),
    ("y range", [("set_y_range", ((-1, 1),)), ("set_y_range", ((-1, 1),))], [True, False], "y_range", (-1.0, 1.0)),
    ("epoch", [("set_x_epoch", (None,)), ("set_x_epoch", (0,)), ("set_x_epoch", (0.0,)), ("set_x_epoch", (-0.0,)),
               ("set_x_epoch", (86400,))],
     [False, True, False, False, True], "x_epoch", 86400.0),
    ("readout order", [("set_readout_order", ("traces",)), ("set_readout_order", ("ascending",)),
                       ("set_readout_order", ("ascending",))],
     [False, True, False], "readout_order", "ascending"),
    ("split axes", [("set_readout_split_axes", (False,)), ("set_readout_split_axes", (True,))],
     [False, True], "readout_split_axes", True),
    ("readout x label", [("set_readout_x_label", ("",)), ("set_readout_x_label", ("when",)),
                         ("set_readout_x_label", ("when",)), ("set_readout_x_label", ("",))],
     [False, True, False, True], "readout_x_label", None),
    ("range slider", [("set_range_slider", (True,)), ("set_range_slider", (True,)), ("set_range_slider", (False,))],
     [True, False, True], "range_slider", False),
    ("barmode", [("set_barmode", ("overlay",)), ("set_barmode", ("stack",)), ("set_barmode", ("stack",))],
     [False, True, False], None, None),
    ("categories", [("set_categories", ("x", [])), ("set_categories", ("x", ["a", "b"])),
                    ("set_categories", ("x", ["a", "b"])), ("set_categories", ("x", ["a", "c"])),
                    ("set_categories", ("x", ["a"])), ("set_categories", ("y", ["a"])), ("set_categories", ("x", []))],
     [False, True, False, True, True, True, True], None, None),
    ("keep out", [("set_keep_out", ([(0, 0, 0.5, 0.5)],)), ("set_keep_out", ([(0, 0, 0.5, 0.5)],)),
                  ("set_keep_out", ([(0, 0, 0.5, 0.6)],)), ("set_keep_out", ([],)), ("set_keep_out", ([],)),
                  ("set_keep_out", ([(NAN, 0, 1, 1)],)), ("set_keep_out", ([(NAN, 0, 1, 1)],))],
     [True, False, True, True, False, True, True], None, None),
]


@pytest.mark.parametrize("name,calls,answers,getter,after", CHANGE_RULES, ids=[c[0] for c in CHANGE_RULES])
def test_change_rules(name, calls, answers, getter, after):
    p = vx.Plot()
    got = [getattr(p, method)(*args) for method, args in calls]
    assert got == answers
    if getter is not None:
        assert getattr(p, getter)() == after


def test_axis_units_change_and_read_back():
    p = vx.Plot()
    assert [p.axis_unit(a) for a in ("x", "y", "y2", "y3")] == [None] * 4
    assert p.set_axis_unit("y2", "ms") is True
    assert p.set_axis_unit("y2", "ms") is False
    assert p.set_axis_unit("y2", "") is True
    assert p.set_axis_unit("y2", None) is False
    assert p.set_axis_unit("x", "°C") is True
    assert p.axis_unit("x") == "°C"


# (name, call, exception type, message)
MESSAGES = [
    ("empty range", lambda p: p.set_x_range((1, 1)), ValueError, "x range needs finite lo < hi, got (1, 1)"),
    ("reversed y range", lambda p: p.set_y_range((2, 0.5)), ValueError, "y range needs finite lo < hi, got (2, 0.5)"),
    ("infinite range", lambda p: p.set_x_range((0, INF)), ValueError, "x range needs finite lo < hi, got (0, inf)"),
    ("epoch nan", lambda p: p.set_x_epoch(NAN), ValueError, "x_epoch must be finite, got NaN"),
    ("epoch inf", lambda p: p.set_x_epoch(-INF), ValueError, "x_epoch must be finite, got -inf"),
    ("unit axis", lambda p: p.set_axis_unit("y4", "s"), ValueError, 'axis must be x, y, y2 or y3, not "y4"'),
    ("unit getter axis", lambda p: p.axis_unit("X"), ValueError, 'axis must be x, y, y2 or y3, not "X"'),
    ("categories axis", lambda p: p.set_categories("z", ["a"]), ValueError,
     "categories go on axis 'x' or 'y', got \"z\""),
    ("barmode", lambda p: p.set_barmode("stacked"), ValueError,
     'unknown barmode "stacked"; expected one of: overlay, group, stack'),
    # Marks, unassigned, noncharacter and private-use characters are escaped like controls.
    ("barmode with marks", lambda p: p.set_barmode("a\u0301b\ufe0f\u20dd\u0903"), ValueError,
     'unknown barmode "a\\u{301}b\\u{fe0f}\\u{20dd}\\u{903}"; expected one of: overlay, group, stack'),
    ("barmode huge", lambda p: p.set_barmode("x" * 5_000_000), ValueError,
     'unknown barmode "' + "x" * 200 + '\u2026"; expected one of: overlay, group, stack'),
    ("barmode unprintable", lambda p: p.set_barmode("\u0378\uffff\ue000\u00a0."), ValueError,
     'unknown barmode "\\u{378}\\u{ffff}\\u{e000}\\u{a0}."; expected one of: overlay, group, stack'),
    ("colorway name", lambda p: p.set_colorway("Muted"), ValueError,
     'unknown colorway "Muted"; expected one of vexlor, muted, vivid'),
    ("colorway empty", lambda p: p.set_colorway([]), ValueError, "colorway must contain at least one color"),
    ("colorway bad colour", lambda p: p.set_colorway(["red", "reddish"]), ValueError, 'unknown color "reddish"'),
    ("swatch", lambda p: p.set_legend_entries([("a", "blob", "red", None, True)]), ValueError,
     'swatch must be one of square, line, disc, ring, star, not "blob"'),
    ("corner", lambda p: p.set_legend_corner("bottom-left"), ValueError,
     'corner must be top-right or top-left, not "bottom-left"'),
    ("order", lambda p: p.set_readout_order("Traces"), ValueError,
     'order must be traces, descending or ascending, not "Traces"'),
    ("chrome takes no names", lambda p: p.set_chrome(bg="red"), TypeError, None),
    ("chrome channel range", lambda p: p.set_chrome(ink=(0, 0, 256)), OverflowError, None),
    ("flag is no int", lambda p: p.set_x_log(1), TypeError, None),
    ("bounds need triples", lambda p: p.set_bounds((0, 0), (1, 1)), TypeError, None),
]


@pytest.mark.parametrize("name,call,exc,message", MESSAGES, ids=[m[0] for m in MESSAGES])
def test_messages_leave_the_plot_unchanged(name, call, exc, message):
    p = vx.Plot()
    p.set_x_range((0, 5))
    p.set_legend_entries([("kept", "chip", (1, 2, 3), None, True)])
    p.set_axis_unit("y", "m")
    before = (p.x_range(), p.y_range(), p.x_epoch(), p.legend_entries(), p.readout_order(), p.axis_unit("y"))
    with pytest.raises(exc) as info:
        call(p)
    if message is not None:
        assert str(info.value).startswith(message)
    after = (p.x_range(), p.y_range(), p.x_epoch(), p.legend_entries(), p.readout_order(), p.axis_unit("y"))
    assert after == before


def test_log_range_checked_only_when_set():
    p = vx.Plot()
    p.set_x_log(True)
    with pytest.raises(ValueError, match=r"^a log x axis needs a positive range, got \(0, 10\)$"):
        p.set_x_range((0, 10))
    q = vx.Plot()
    assert q.set_x_range((0, 10)) is True
    assert q.set_x_log(True) is True
    assert q.x_range() == (0.0, 10.0)


def test_colorway_applies_to_later_traces():
    p = vx.Plot()
    kept = p.add_line([0, 1], [0, 1])
    p.set_colorway("muted")
    p.add_line([0, 1], [1, 2])
    p.add_line([0, 1], [2, 3])
    p.set_colorway([(1, 2, 3), "#0a0b0c"])
    p.add_line([0, 1], [3, 4])
    # Trace i without a colour takes palette slot i modulo the palette's length.
    w, h = 200, 120
    rgba = p.render_rgba(w, h)
    colours = {pixel(rgba, w, x, y)[:3] for x in range(w) for y in range(h)}
    assert (230, 60, 120) in colours  # the first trace kept the default palette's first colour
    assert (110, 175, 180) in colours and (206, 162, 110) in colours
    assert (10, 11, 12) in colours
    assert kept == 0


def test_legend_entries_round_trip_and_all_or_nothing():
    p = vx.Plot()
    p.set_legend_entries([("a", "chip", "red", None, True), ("b", "circle", (1, 2, 3), (4, 5, 6), False)])
    first = p.legend_entries()
    assert first[0][1] == "square" and first[1][1] == "disc"
    assert first[1] == ("b", "disc", (1, 2, 3), (4, 5, 6), False)
    with pytest.raises(ValueError):
        p.set_legend_entries([("c", "line", "red", None, True), ("d", "nope", "red", None, True)])
    assert p.legend_entries() == first
    p.set_legend_entries([])
    assert p.legend_entries() == []


def test_properties_and_deleting_them():
    p = vx.Plot()
    assert p.show_axes is None and p.legend_visible is True
    p.show_axes = False
    p.legend_visible = False
    assert p.show_axes is False and p.legend_visible is False
    p.show_axes = None
    assert p.show_axes is None
    for prop in ("show_axes", "legend_visible"):
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(p, prop)
    with pytest.raises(TypeError):
        p.legend_visible = None


def test_chrome_canvas_makes_frames_opaque_and_no_arguments_change_nothing():
    p = vx.Plot()
    p.add_line([0, 1], [0, 1])
    before = p.render_rgba(64, 48)
    p.set_chrome()
    assert p.render_rgba(64, 48) == before
    assert pixel(before, 64, 0, 0)[3] == 0
    p.set_chrome(canvas=(9, 8, 7))
    after = p.render_rgba(64, 48)
    assert pixel(after, 64, 0, 0) == (9, 8, 7, 255)
    assert all(after[i] == 255 for i in range(3, len(after), 4))


def test_pinned_3d_frame_with_any_corners_renders():
    p = vx.Plot()
    for lo, hi in [((NAN, 0, 0), (1, 1, 1)), ((0, 0, 0), (INF, 1, 1)), ((1, 1, 1), (-1, -1, -1)),
                   ((0, 0, 0), (0, 0, 0)), ((-3e38, 0, 0), (3e38, 1, 1))]:
        p.set_bounds(lo, hi)
        assert len(p.render_rgba(80, 60)) == 80 * 60 * 4
    p.set_show_box(False)
    p.set_bounds((0, 0, 0), None)  # either corner missing removes the pin
    assert len(p.render_rgba(80, 60)) == 80 * 60 * 4


def test_setters_refused_during_a_render():
    p = vx.Plot()
    p.add_line(list(range(2000)), [i % 7 for i in range(2000)])
    errors = []
    done = threading.Event()

    def render():
        try:
            for _ in range(5):
                p.render_rgba(1600, 1200)
        finally:
            done.set()

    t = threading.Thread(target=render)
    t.start()
    while not done.is_set():
        try:
            p.set_title("x")
        except RuntimeError as e:
            errors.append(e)
        p.title()  # a reader may run alongside
    t.join()
    assert errors, "no setter ran into the render"

// View operations: camera rotation and zoom, drags through the input map,
// spin, the five x-window gestures and the range-slider hit test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {
namespace {

// Every layout and frame_geometry call below uses this 800 x 480 frame, so pixel deltas and slider
// strips are sized against it.
constexpr std::size_t W = 800, H = 480;
// Non-finite values feed the refusal cases: shifts, windows and zoom factors that must leave the
// plot untouched.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// A three-sample 2D line whose x runs from lo through the midpoint to hi; with the defaults, the
// windows used below such as (10, 20) lie inside 0..100.
Plot line_plot(float lo = 0.0f, float hi = 100.0f) {
    Plot p;
    p.add_line2d({lo, (lo + hi) / 2.0f, hi}, {0.0f, 1.0f, 0.0f}, Rgb{200, 100, 50}, 2.0f, std::nullopt, YAxis::Y);
    return p;
}

// A 3D plot; the camera cases use it for rotation, and the window and slider operations must
// refuse it.
Plot scatter3d_plot() {
    Plot p;
    p.add_scatter3d({{0, 0, 0}, {1, 1, 1}}, Rgb{1, 2, 3}, 1.0f, std::nullopt);
    return p;
}

// The x bounds of the data with no window applied; pans, shifts and zoom-outs below are clamped to
// this extent.
Window full_x(const Plot& p) { return p.bounds_2d_in(std::nullopt).x; }

// ---- camera ----------------------------------------------------------------------------

TEST(ViewCamera, RotateAndZoomClamp) {
    // Each case starts from a default Camera, calls rotate and then zoom_by, and gives the yaw,
    // pitch and zoom expected after both.
    struct Case {
        const char* name;
        double d_yaw, d_pitch, factor;
        double yaw, pitch, zoom;
    };
    // The default camera has yaw 0.6, pitch 0.5 and zoom 1, so "adds" expects 0.6 + 0.25 = 0.85,
    // 0.5 + 0.25 = 0.75 and 1 * 2 = 2; pitch is clamped to ±1.55 and zoom to 0.05..50.
    const Case cases[] = {
        {"adds", 0.25, 0.25, 2.0, 0.85, 0.75, 2.0},
        {"yaw is never wrapped", 100.0, 0.0, 1.0, 100.6, 0.5, 1.0},
        {"pitch stops at +1.55", 0.0, 3.0, 1.0, 0.6, 1.55, 1.0},
        {"pitch stops at -1.55", 0.0, -3.0, 1.0, 0.6, -1.55, 1.0},
        {"zoom stops at 50", 0.0, 0.0, 1e9, 0.6, 0.5, 50.0},
        {"zoom stops at 0.05", 0.0, 0.0, 1e-9, 0.6, 0.5, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam;
        cam.rotate(c.d_yaw, c.d_pitch);
        cam.zoom_by(c.factor);
        EXPECT_DOUBLE_EQ(cam.yaw, c.yaw);
        EXPECT_DOUBLE_EQ(cam.pitch, c.pitch);
        EXPECT_DOUBLE_EQ(cam.zoom, c.zoom);
    }
}

TEST(ViewCamera, ApplyDrag) {
    // The cases pin down what each scale does. A 10-unit drag turns yaw by 0.1, so turns use 0.01
    // per unit. Pans use 2 per unit in x (10 → 20) and 3 in y (5 → 15). A zoom drag of 10 gives
    // exp(-0.1 * 10).
    const DragScales sc{0.01, 2.0, 3.0, 0.1};
    struct Case {
        const char* name;
        bool three_d;
        InputMap map;
        double dx, dy;
        bool shift;
        Camera want;
    };
    // y is bound to yaw as well, so dx 10 and dy 5 both subtract from yaw: 0.6 - 0.1 - 0.05 =
    // 0.45, and pitch stays 0.5.
    InputMap both_yaw;
    both_yaw.drag_y = {CameraControl::Yaw, false};
    // The inverted flag flips the sign: in 3D yaw goes 0.6 + 0.1 = 0.7, and in 2D the pan becomes
    // -20 instead of 20.
    InputMap inverted;
    inverted.drag_x = {CameraControl::Yaw, true};
    // x drags drive zoom: 1000 units give exp(-100), which is clamped to 0.05, and -1000 give
    // exp(100), which is clamped to 50.
    InputMap zoom_x;
    zoom_x.drag_x = {CameraControl::Zoom, false};
    // Both axes are unbound, so the camera must keep every default value.
    InputMap off;
    off.drag_x = {CameraControl::Off, false};
    off.drag_y = {CameraControl::Off, false};
    // The expected Camera fields are yaw, pitch, zoom, pan_x and pan_y, in the order the
    // assertions read them. For example, a dy of -200 asks for pitch 0.5 + 2, which stops at 1.55.
    const Case cases[] = {
        {"3D drag turns: yaw and pitch subtract", true, {}, 10, 5, false, {0.5, 0.45, 1.0, 0, 0}},
        {"3D pitch stops at the limit", true, {}, 0, -200, false, {0.6, 1.55, 1.0, 0, 0}},
        {"both axes on yaw add up", true, both_yaw, 10, 5, false, {0.45, 0.5, 1.0, 0, 0}},
        {"inverted binding turns the other way", true, inverted, 10, 0, false, {0.7, 0.5, 1.0, 0, 0}},
        {"shift drag pans", true, {}, 10, 5, true, {0.6, 0.5, 1.0, 20, 15}},
        {"2D plain drag pans", false, {}, 10, 5, false, {0.6, 0.5, 1.0, 20, 15}},
        {"2D inverted yaw pans the other way", false, inverted, 10, 0, false, {0.6, 0.5, 1.0, -20, 0}},
        {"zoom: positive zooms out", true, zoom_x, 10, 0, false, {0.6, 0.5, std::exp(-1.0), 0, 0}},
        {"zoom stops at 0.05", true, zoom_x, 1000, 0, false, {0.6, 0.5, 0.05, 0, 0}},
        {"zoom stops at 50", false, zoom_x, -1000, 0, false, {0.6, 0.5, 50.0, 0, 0}},
        {"off does nothing", true, off, 10, 5, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh plot, so camera changes never carry over from one case to the
        // next.
        Plot p = c.three_d ? scatter3d_plot() : line_plot();
        p.input_map = c.map;
        apply_drag(p, c.dx, c.dy, c.shift, sc);
        EXPECT_DOUBLE_EQ(p.camera.yaw, c.want.yaw);
        EXPECT_DOUBLE_EQ(p.camera.pitch, c.want.pitch);
        EXPECT_DOUBLE_EQ(p.camera.zoom, c.want.zoom);
        EXPECT_DOUBLE_EQ(p.camera.pan_x, c.want.pan_x);
        EXPECT_DOUBLE_EQ(p.camera.pan_y, c.want.pan_y);
    }
    // A plot with no trace at all acts as 2D: the plain drag pans.
    Plot empty;
    apply_drag(empty, 10, 5, false, sc);
    EXPECT_DOUBLE_EQ(empty.camera.yaw, 0.6);
    EXPECT_DOUBLE_EQ(empty.camera.pan_x, 20.0);
}

TEST(ViewCamera, Spin) {
    struct Case {
        const char* name;
        bool three_d;
        ControlBinding drag_x;
        double yaw;
    };
    // spin(0.02) under the default yaw binding gives 0.6 - 0.02 = 0.58, and inverted gives 0.62;
    // the other bindings and the 2D plot leave every camera field at its default.
    const Case cases[] = {
        {"default map turns yaw by -step", true, {CameraControl::Yaw, false}, 0.58},
        {"inverted binding reverses", true, {CameraControl::Yaw, true}, 0.62},
        {"bound to a pan: nothing", true, {CameraControl::PanX, false}, 0.6},
        {"bound to zoom: nothing", true, {CameraControl::Zoom, false}, 0.6},
        {"2D: nothing", false, {CameraControl::Yaw, false}, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = c.three_d ? scatter3d_plot() : line_plot();
        p.input_map.drag_x = c.drag_x;
        spin(p, 0.02);
        EXPECT_DOUBLE_EQ(p.camera.yaw, c.yaw);
        EXPECT_DOUBLE_EQ(p.camera.pitch, 0.5);
        EXPECT_DOUBLE_EQ(p.camera.zoom, 1.0);
        EXPECT_DOUBLE_EQ(p.camera.pan_x, 0.0);
        EXPECT_DOUBLE_EQ(p.camera.pan_y, 0.0);
    }
}

// ---- x window: pan and shift -------------------------------------------------------------

TEST(ViewWindow, PanAndShift) {
    // The default line plot's unwindowed extent, which the clamped cases refer to.
    const Window full = full_x(line_plot());
    struct Case {
        const char* name;
        std::optional<Window> start;
        bool use_pan;
        double dx;    // pan: x units of pointer motion (converted with the windowed frame's scale)
        double frac;  // shift
        bool changed;
        std::optional<Window> want;
    };
    // A pan moves the window against the pointer: -5 units turns (10, 20) into (15, 25). A shift
    // moves by a fraction of the span: 0.1 * 10 = 1 gives (11, 21). Reversed, NaN and infinite
    // windows and non-finite fractions return false and leave the window as it was.
    const Case cases[] = {
        {"pan without a window", std::nullopt, true, 10, 0, false, std::nullopt},
        {"shift without a window", std::nullopt, false, 0, 0.1, false, std::nullopt},
        {"dragging left shows larger x", Window{10, 20}, true, -5, 0, true, Window{15, 20 + 5.0}},
        {"pan stops at the full extent's end", Window{10, 20}, true, -1000, 0, true,
         Window{full.second - 10, full.second}},
        {"pan stops at the start", Window{10, 20}, true, 1000, 0, true, Window{full.first, full.first + 10}},
        {"window wider than the extent does not move", Window{-500, 500}, true, 3, 0, false, Window{-500, 500}},
        {"shift by a tenth", Window{10, 20}, false, 0, 0.1, true, Window{11, 21}},
        {"shift backwards", Window{10, 20}, false, 0, -0.5, true, Window{5, 15}},
        {"shift NaN", Window{10, 20}, false, 0, NaN, false, Window{10, 20}},
        {"shift inf", Window{10, 20}, false, 0, INF, false, Window{10, 20}},
        {"shift wider than the extent", Window{-500, 500}, false, 0, 0.1, false, Window{-500, 500}},
        {"zero pan is no change", Window{10, 20}, true, 0, 0, false, Window{10, 20}},
        {"reversed window refused", Window{20, 10}, true, 3, 0, false, Window{20, 10}},
        {"reversed window refused (shift)", Window{20, 10}, false, 0, 0.1, false, Window{20, 10}},
        {"NaN window refused", Window{NaN, 10}, true, 3, 0, false, Window{NaN, 10}},
        {"infinite window refused", Window{0, INF}, false, 0, 0.1, false, Window{0, INF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = line_plot();
        p.x_window = c.start;
        // The x-unit motion becomes pixels through the current windowed frame's scale, so each
        // case's dx matches its own window.
        const float dx = static_cast<float>(c.dx * layout_2d(p, W, H).map.sx);
        const bool changed = c.use_pan ? pan_x_window(p, frame_geometry(p, W, H), dx) : shift_x_window(p, c.frac);
        EXPECT_EQ(changed, c.changed);
        ASSERT_EQ(p.x_window.has_value(), c.want.has_value());
        if (!c.want) continue;
        // Values match when they are equal, when both are NaN (the refused NaN window keeps its
        // NaN), or when they are within a relative 1e-6 of max(1, |b|).
        const auto same = [](double a, double b) {
            if (a == b) return true;
            if (std::isnan(b)) return std::isnan(a);
            return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
        };
        EXPECT_TRUE(same(p.x_window->first, c.want->first)) << p.x_window->first;
        EXPECT_TRUE(same(p.x_window->second, c.want->second)) << p.x_window->second;
    }
    // On a 3D plot nothing moves.
    Plot p3 = scatter3d_plot();
    p3.x_window = Window{0, 1};
    EXPECT_FALSE(pan_x_window(p3, frame_geometry(p3, W, H), 5.0f));
    EXPECT_FALSE(shift_x_window(p3, 0.1));
    EXPECT_EQ(p3.x_window, (Window{0, 1}));
}

TEST(ViewWindow, LogAxisShiftsInDecades) {
    // Data over 1 .. 1e4 on a log x axis.
    Plot p = line_plot(1.0f, 10000.0f);
    p.x_log = true;
    p.x_window = Window{10, 100};
    // On a log axis the scale counts pixels per decade, so dragging by -sx moves (10, 100) one
    // decade up to (100, 1000).
    const double sx = layout_2d(p, W, H).map.sx;  // pixels per decade
    EXPECT_TRUE(pan_x_window(p, frame_geometry(p, W, H), static_cast<float>(-sx)));
    ASSERT_TRUE(p.x_window.has_value());
    EXPECT_NEAR(p.x_window->first, 100.0, 1e-6);
    EXPECT_NEAR(p.x_window->second, 1000.0, 1e-5);

    // A shift of half the window's span in decades: (10, 100) -> (10^1.5, 10^2.5).
    p.x_window = Window{10, 100};
    EXPECT_TRUE(shift_x_window(p, 0.5));
    EXPECT_NEAR(p.x_window->first, std::pow(10.0, 1.5), 1e-9);
    EXPECT_NEAR(p.x_window->second, std::pow(10.0, 2.5), 1e-9);

    // Clamped in decades at the full extent's end, which is taken exactly.
    p.x_window = Window{10, 100};
    const Window full = full_x(p);
    EXPECT_TRUE(shift_x_window(p, 100.0));
    EXPECT_EQ(p.x_window->second, full.second);
    EXPECT_NEAR(std::log10(p.x_window->second) - std::log10(p.x_window->first), 1.0, 1e-9);
}

// ---- x window: zoom ----------------------------------------------------------------------

TEST(ViewWindow, Zoom) {
    // Anchor pixels are computed in the unwindowed reference frame as ox + sx * x.
    const Plot ref = line_plot();
    const Window full = full_x(ref);
    const Layout2d l = layout_2d(ref, W, H);
    const auto px_of = [&](double x) { return static_cast<float>(l.map.ox + l.map.sx * x); };

    // Factor 1 without a window stores the full extent; the same call again changes nothing.
    Plot p = line_plot();
    EXPECT_TRUE(zoom_x_window(p, frame_geometry(p, W, H), px_of(50), 1.0));
    EXPECT_EQ(p.x_window, full);
    EXPECT_FALSE(zoom_x_window(p, frame_geometry(p, W, H), px_of(50), 1.0));

    struct Case {
        const char* name;
        double factor;
    };
    // Zero, negative, infinite and NaN factors are refused, and no window is created.
    const Case bad[] = {{"zero", 0.0}, {"negative", -2.0}, {"infinite", INF}, {"NaN", NaN}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        Plot q = line_plot();
        EXPECT_FALSE(zoom_x_window(q, frame_geometry(q, W, H), px_of(50), c.factor));
        EXPECT_FALSE(q.x_window.has_value());
    }

    // Zoom in about x = 25: the anchor keeps its relative place.
    Plot z = line_plot();
    z.x_window = Window{0, 100};
    const Layout2d lw = layout_2d(z, W, H);
    EXPECT_TRUE(zoom_x_window(z, frame_geometry(z, W, H), static_cast<float>(lw.map.ox + lw.map.sx * 25.0), 2.0));
    EXPECT_NEAR(z.x_window->first, 12.5, 1e-9);
    EXPECT_NEAR(z.x_window->second, 62.5, 1e-9);

    // Repeated zooming in stops at 2% of the full extent with the anchor at a quarter.
    z.x_window = Window{0, 100};
    for (int i = 0; i < 40; ++i) {
        const Layout2d lz = layout_2d(z, W, H);
        zoom_x_window(z, frame_geometry(z, W, H), static_cast<float>(lz.map.ox + lz.map.sx * 25.0), 2.0);
    }
    const double min_span = 0.02 * (full.second - full.first);
    EXPECT_NEAR(z.x_window->second - z.x_window->first, min_span, 1e-9);
    EXPECT_NEAR((25.0 - z.x_window->first) / min_span, 0.25, 1e-3);

    // Zooming out never leaves the full extent.
    z.x_window = Window{40, 60};
    EXPECT_TRUE(zoom_x_window(z, frame_geometry(z, W, H), px_of(50), 1e-6));
    EXPECT_EQ(z.x_window, full);

    // A pointer far outside maps to a clamped anchor; a NaN pointer is refused.
    Plot n = line_plot();
    EXPECT_FALSE(zoom_x_window(n, frame_geometry(n, W, H), std::numeric_limits<float>::quiet_NaN(), 2.0));
    EXPECT_FALSE(n.x_window.has_value());
    n.x_window = Window{20, 10};
    EXPECT_FALSE(zoom_x_window(n, frame_geometry(n, W, H), px_of(50), 2.0));
    EXPECT_EQ(n.x_window, (Window{20, 10}));
    Plot p3 = scatter3d_plot();
    EXPECT_FALSE(zoom_x_window(p3, frame_geometry(p3, W, H), 100.0f, 2.0));
}

// ---- range-slider strip: jump, drag, hit ---------------------------------------------------

Plot slider_plot() {
    Plot p = line_plot();
    p.range_slider = true;
    return p;
}

TEST(ViewSlider, Jump) {
    // The strip of a plot with no window; its lo..hi is the range the jumps are measured against.
    const Plot ref = slider_plot();
    const SliderLayout sl = *layout_2d(ref, W, H).slider;
    const double span_s = sl.hi - sl.lo;
    struct Case {
        const char* name;
        std::optional<Window> start;
        double click;
        Window want;
    };
    // With no window the new window is 10% of the strip span, centred on the click and pushed
    // inside at the ends. An existing window keeps its span: width 20 centred on 60 gives (50,
    // 70).
    const Case cases[] = {
        {"no window: 10% of the strip centred on the click",
         std::nullopt,
         50.0,
         {50.0 - 0.05 * span_s, 50.0 + 0.05 * span_s}},
        {"near the start: pushed inside", std::nullopt, sl.lo, {sl.lo, sl.lo + 0.1 * span_s}},
        {"near the end: pushed inside", std::nullopt, sl.hi, {sl.hi - 0.1 * span_s, sl.hi}},
        {"a window keeps its span", Window{10, 30}, 60.0, {50, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = slider_plot();
        p.x_window = c.start;
        const SliderLayout ps = *layout_2d(p, W, H).slider;  // margins follow the window's y labels
        EXPECT_TRUE(jump_x_window(p, frame_geometry(p, W, H), static_cast<float>(ps.map.ox + ps.map.sx * c.click)));
        ASSERT_TRUE(p.x_window.has_value());
        EXPECT_NEAR(p.x_window->first, c.want.first, 1e-4);
        EXPECT_NEAR(p.x_window->second, c.want.second, 1e-4);
    }
    // Without the strip (not asked for, or a frame too short for it): false.
    Plot no = line_plot();
    EXPECT_FALSE(jump_x_window(no, frame_geometry(no, W, H), 300.0f));
    Plot small = slider_plot();
    EXPECT_FALSE(jump_x_window(small, frame_geometry(small, W, 100), 300.0f));
    EXPECT_FALSE(small.x_window.has_value());
}

TEST(ViewSlider, Drag) {
    const Plot ref = slider_plot();
    const SliderLayout sl = *layout_2d(ref, W, H).slider;
    const double span_s = sl.hi - sl.lo;
    struct Case {
        const char* name;
        std::optional<Window> start;
        SliderPart part;
        double units;  // pointer motion in x units
        bool changed;
        Window want;
    };
    // The window and the track follow the pointer. A handle dragged past the other end stops 2% of
    // the strip span short of it, and outward drags stop at the strip's ends. With no window the
    // strip range is the starting window, so even zero motion stores it and counts as a change.
    const Case cases[] = {
        {"window follows the pointer (not negated)", Window{10, 20}, SliderPart::Window, 5, true, {15, 25}},
        {"track moves like the window", Window{10, 20}, SliderPart::Track, -5, true, {5, 15}},
        {"window stops at the strip's end", Window{10, 20}, SliderPart::Window, 1e4, true, {sl.hi - 10, sl.hi}},
        {"left past right stops 2% short", Window{10, 20}, SliderPart::Left, 50, true, {20 - 0.02 * span_s, 20}},
        {"left outward stops at the strip", Window{10, 20}, SliderPart::Left, -1e4, true, {sl.lo, 20}},
        {"right past left stops 2% short", Window{10, 20}, SliderPart::Right, -50, true, {10, 10 + 0.02 * span_s}},
        {"right outward stops at the strip", Window{10, 20}, SliderPart::Right, 1e4, true, {10, sl.hi}},
        {"no window: the strip's range is the window", std::nullopt, SliderPart::Right, -10, true, {sl.lo, sl.hi - 10}},
        {"no window, no motion: stored, a change", std::nullopt, SliderPart::Window, 0, true, {sl.lo, sl.hi}},
        {"no motion: no change", Window{10, 20}, SliderPart::Left, 0, false, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = slider_plot();
        p.x_window = c.start;
        // Pixels per x unit come from each plot's own strip map, so the units in each case convert
        // exactly.
        const double sx = layout_2d(p, W, H).slider->map.sx;
        EXPECT_EQ(drag_x_window(p, frame_geometry(p, W, H), c.part, static_cast<float>(c.units * sx)), c.changed);
        ASSERT_TRUE(p.x_window.has_value());
        EXPECT_NEAR(p.x_window->first, c.want.first, 1e-4);
        EXPECT_NEAR(p.x_window->second, c.want.second, 1e-4);
    }
    // A NaN window is refused, and a plot without the strip returns false and stays without a
    // window.
    Plot bad = slider_plot();
    bad.x_window = Window{NaN, 3};
    EXPECT_FALSE(drag_x_window(bad, frame_geometry(bad, W, H), SliderPart::Window, 10.0f));
    Plot no = line_plot();
    EXPECT_FALSE(drag_x_window(no, frame_geometry(no, W, H), SliderPart::Window, 10.0f));
    EXPECT_FALSE(no.x_window.has_value());
}

TEST(ViewSlider, LogDragInDecades) {
    Plot p;
    p.range_slider = true;
    p.add_line2d({1.0f, 10000.0f}, {0.0f, 1.0f}, Rgb{1, 1, 1}, 1.0f, std::nullopt, YAxis::Y);
    p.x_log = true;
    p.x_window = Window{10, 100};
    // The strip's sx is pixels per decade here, so dragging the window by sx moves both ends by
    // one decade.
    const SliderLayout sl = *layout_2d(p, W, H).slider;
    EXPECT_TRUE(
        drag_x_window(p, frame_geometry(p, W, H), SliderPart::Window, static_cast<float>(sl.map.sx)));  // one decade
    EXPECT_NEAR(p.x_window->first, 100.0, 1e-4);
    EXPECT_NEAR(p.x_window->second, 1000.0, 1e-3);
    // A handle moved by a decade: the other end keeps its exact value.
    p.x_window = Window{10, 100};
    EXPECT_TRUE(drag_x_window(p, frame_geometry(p, W, H), SliderPart::Right, static_cast<float>(sl.map.sx)));
    EXPECT_EQ(p.x_window->first, 10.0);
    EXPECT_NEAR(p.x_window->second, 1000.0, 1e-3);
}

TEST(ViewSlider, Hit) {
    Plot p = slider_plot();
    p.x_window = Window{20, 60};
    const SliderLayout sl = *layout_2d(p, W, H).slider;
    // The vertical middle of the strip, used wherever only the horizontal hit matters.
    const float mid_y = static_cast<float>(sl.y0 + sl.y1) / 2.0f;
    const auto hx0 = static_cast<float>(sl.handle_x0), hx1 = static_cast<float>(sl.handle_x1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x, y, tol;
        std::optional<SliderPart> want;
    };
    // The tolerance widens the handles sideways and the strip vertically: 4 pixels above y0 still
    // hits, 5 does not. A negative or NaN tolerance counts as 0, so hx0 + 1 falls in the window
    // and hx0 - 1 on the track.
    const Case cases[] = {
        {"on the left handle", hx0, mid_y, 4, SliderPart::Left},
        {"within tolerance of the right handle", hx1 + 4, mid_y, 4, SliderPart::Right},
        {"between the handles", (hx0 + hx1) / 2, mid_y, 4, SliderPart::Window},
        {"left of the window", static_cast<float>(sl.x0 + 1), mid_y, 4, SliderPart::Track},
        {"above the grown strip", (hx0 + hx1) / 2, static_cast<float>(sl.y0) - 5, 4, std::nullopt},
        {"in the grown margin above", (hx0 + hx1) / 2, static_cast<float>(sl.y0) - 4, 4, SliderPart::Window},
        {"negative tolerance counts as 0", hx0 + 1, mid_y, -10, SliderPart::Window},
        {"negative tolerance: no margin", (hx0 + hx1) / 2, static_cast<float>(sl.y0) - 1, -10, std::nullopt},
        {"NaN tolerance counts as 0", hx0 + 1, mid_y, nan, SliderPart::Window},
        {"NaN tolerance: no margin", (hx0 + hx1) / 2, static_cast<float>(sl.y0) - 1, nan, std::nullopt},
        {"NaN tolerance: beside the handle", hx0 - 1, mid_y, nan, SliderPart::Track},
        {"NaN pointer", nan, mid_y, 4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(range_slider_hit(p, frame_geometry(p, W, H), c.x, c.y, c.tol), c.want);
    }
    // Both handles within the tolerance: the nearer one, Left on a tie.
    p.x_window = Window{50, 50};
    const SliderLayout s2 = *layout_2d(p, W, H).slider;
    const auto h = static_cast<float>(s2.handle_x0);
    EXPECT_EQ(range_slider_hit(p, frame_geometry(p, W, H), h, mid_y, 4), SliderPart::Left);
    p.x_window = Window{49, 51};
    const SliderLayout s3 = *layout_2d(p, W, H).slider;
    EXPECT_EQ(range_slider_hit(p, frame_geometry(p, W, H), static_cast<float>(s3.handle_x1) - 0.25f, mid_y, 100),
              SliderPart::Right);
    // No strip, or a 3D plot: none.
    EXPECT_EQ(range_slider_hit(line_plot(), frame_geometry(line_plot(), W, H), 100, 460, 4), std::nullopt);
    Plot p3 = scatter3d_plot();
    p3.range_slider = true;
    EXPECT_EQ(range_slider_hit(p3, frame_geometry(p3, W, H), 100, 460, 4), std::nullopt);
}

}  // namespace
}  // namespace vexlor_core

/*
 * Tests how `PlotState::handle_event` turns key and mouse events into camera, window, legend,
 * hover and selection changes. It also checks which event is reported back and when the generation
 * counter moves, the counter that marks a new frame as needed. Each test builds a state from the
 * shared fixtures and sends events at terminal cells. Helpers find those cells by asking the core
 * hit-test functions what a cell's pixel point hits. A Down event records a node drag, a slider
 * grab or a pan, and the following Drag and Up events act on what it recorded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "state_fixtures.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor_tui::state {
namespace {

using namespace vexlor_tui::testing;
using vexlor_core::Element;
using vexlor_core::SliderPart;
using K = KeyCode::Kind;
using MK = MouseKind;
using Cellxy = std::pair<std::uint16_t, std::uint16_t>;

constexpr KeyModifiers SHIFT = KeyModifiers::Shift;

// Returns the first cell of the fake terminal whose pixel point satisfies `pred`. A miss records a
// non-fatal failure and yields (0, 0), so the calling test keeps running.
Cellxy cell_where(const PlotState& s, const std::function<bool(std::size_t, std::size_t, float, float)>& pred) {
    const auto c = find_cell(s, pred);
    if (!c) ADD_FAILURE() << "no cell of the fake terminal matches";
    return c.value_or(Cellxy{0, 0});
}

// Finds the cell where `pick`, given the frame geometry for the candidate size, returns `node`.
Cellxy node_cell(const PlotState& s, std::size_t node) {
    return cell_where(s, [&](std::size_t w, std::size_t h, float x, float y) {
        return vexlor_core::pick(s.plot(), vexlor_core::frame_geometry(s.plot(), w, h), x, y,
                                 static_cast<float>(CELL_H)) == std::optional<std::size_t>(node);
    });
}

// Finds a cell that hits no element within the given tolerances and no legend row, so a press
// there starts a pan rather than a drag or a toggle.
Cellxy empty_cell(const PlotState& s) {
    return cell_where(s, [&](std::size_t w, std::size_t h, float x, float y) {
        return !vexlor_core::pick_element(s.plot(), vexlor_core::frame_geometry(s.plot(), w, h), x, y,
                                          static_cast<float>(CELL_H), 0.75f * CELL_H) &&
               !vexlor_core::legend_hit(s.plot(), vexlor_core::frame_geometry(s.plot(), w, h, s.legend_grid()), x, y);
    });
}

// In the unsupported render mode, every key and mouse event returns no event and leaves
// generation, zoom, press state and hover untouched.
TEST(HandleEvent, UnsupportedPathIgnoresEverything) {
    PlotState s = make_state(small_graph(), options(vexlor_term::RenderMode::Unsupported));
    const std::vector<Event> events = {
        key_char('+'),
        key_named(K::Left),
        key_char('r'),
        mouse(MK::Down, {5, 5}),
        mouse(MK::Drag, {8, 5}),
        mouse(MK::Up, {8, 5}),
        mouse(MK::Moved, {3, 3}),
        mouse(MK::ScrollUp, {3, 3}),
    };
    for (const Event& e : events) EXPECT_FALSE(s.handle_event(e));
    EXPECT_EQ(s.generation(), 0u);
    EXPECT_EQ(s.plot().camera.zoom, 1.0);
    EXPECT_FALSE(s.pressed);
    EXPECT_FALSE(s.plot().hover2d);
}

// Each key starts from a fresh 3D scatter with the default camera. Arrows turn yaw or pitch by
// 0.1. Shift+arrows pan instead, by -20 horizontally for Left and -40 vertically for Up. Only
// Shift changes the meaning: Ctrl and Alt are ignored, and a repeat acts like a press. A release,
// 'R' or an unbound key leaves camera and generation as they were.
TEST(HandleEvent, CameraKeys) {
    struct Case {
        const char* name;
        KeyEvent key;
        double yaw, pitch, zoom, pan_x, pan_y;  // camera after the key, from the default
        std::uint64_t generation;
    };
    const vexlor_core::Camera d;
    const std::vector<Case> cases = {
        {"Left", key_named(K::Left), d.yaw + 0.1, d.pitch, 1.0, 0, 0, 1},
        {"Right", key_named(K::Right), d.yaw - 0.1, d.pitch, 1.0, 0, 0, 1},
        {"Up", key_named(K::Up), d.yaw, d.pitch + 0.1, 1.0, 0, 0, 1},
        {"Down", key_named(K::Down), d.yaw, d.pitch - 0.1, 1.0, 0, 0, 1},
        {"Shift+Left pans two cells", key_named(K::Left, SHIFT), d.yaw, d.pitch, 1.0, -20, 0, 1},
        {"Shift+Right", key_named(K::Right, SHIFT), d.yaw, d.pitch, 1.0, 20, 0, 1},
        {"Shift+Up", key_named(K::Up, SHIFT), d.yaw, d.pitch, 1.0, 0, -40, 1},
        {"Shift+Down", key_named(K::Down, SHIFT), d.yaw, d.pitch, 1.0, 0, 40, 1},
        {"Ctrl+Left rotates (only Shift matters)", key_named(K::Left, KeyModifiers::Ctrl), d.yaw + 0.1, d.pitch, 1.0, 0,
         0, 1},
        {"+", key_char('+'), d.yaw, d.pitch, 1.1, 0, 0, 1},
        {"= zooms like +", key_char('='), d.yaw, d.pitch, 1.1, 0, 0, 1},
        {"-", key_char('-'), d.yaw, d.pitch, 0.9, 0, 0, 1},
        {"+ with Alt still zooms", key_char('+', KeyModifiers::Alt), d.yaw, d.pitch, 1.1, 0, 0, 1},
        {"repeat acts like a press", key_char('+', KeyModifiers::None, KeyKind::Repeat), d.yaw, d.pitch, 1.1, 0, 0, 1},
        {"release does nothing", key_char('+', KeyModifiers::None, KeyKind::Release), d.yaw, d.pitch, 1.0, 0, 0, 0},
        {"R does nothing", key_char('R', SHIFT), d.yaw, d.pitch, 1.0, 0, 0, 0},
        {"other letters do nothing", key_char('x'), d.yaw, d.pitch, 1.0, 0, 0, 0},
        {"Enter does nothing", key_named(K::Enter), d.yaw, d.pitch, 1.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotState s = make_state(scatter3d(10));
        // Camera keys never return an event; their effect shows only in the camera and the
        // counter.
        EXPECT_FALSE(s.handle_event(c.key));
        const vexlor_core::Camera& cam = s.plot().camera;
        EXPECT_DOUBLE_EQ(cam.yaw, c.yaw);
        EXPECT_DOUBLE_EQ(cam.pitch, c.pitch);
        EXPECT_DOUBLE_EQ(cam.zoom, c.zoom);
        EXPECT_DOUBLE_EQ(cam.pan_x, c.pan_x);
        EXPECT_DOUBLE_EQ(cam.pan_y, c.pan_y);
        EXPECT_EQ(s.generation(), c.generation);
    }
}

// A change counts, and a frame is composed again, only when the frame shows it.
TEST(HandleEvent, ChangesCountOnlyWhatTheFrameShows) {
    // A 2D line can't show yaw or pitch, so arrows there leave the counter at 0, while a 3D cloud
    // or an empty plot's 3D box turns. Zoom already at ZOOM_MIN goes no lower, and 'r' on an
    // untouched plot has nothing to reset.
    struct Case {
        const char* name;
        std::function<vexlor_core::Plot()> plot;
        Event event;
        std::uint64_t generation;  // after the event, from 0
    };
    const auto at_zoom_floor = [] {
        vexlor_core::Plot p = two_lines();
        p.camera.zoom = vexlor_core::ZOOM_MIN;
        return p;
    };
    const std::vector<Case> cases = {
        {"Left on a 2D line turns nothing that shows", two_lines, key_named(K::Left), 0},
        {"Up on a 2D line", two_lines, key_named(K::Up), 0},
        {"Left on a 3D cloud turns it", [] { return scatter3d(10); }, key_named(K::Left), 1},
        {"Left on a plot without traces turns its 3D box", [] { return vexlor_core::Plot{}; }, key_named(K::Left), 1},
        {"Shift+Left on a 2D line pans it", two_lines, key_named(K::Left, SHIFT), 1},
        {"+ on a 2D line zooms it", two_lines, key_char('+'), 1},
        {"- at the zoom floor changes nothing", at_zoom_floor, key_char('-'), 0},
        {"r on an untouched plot resets nothing", two_lines, key_char('r'), 0},
        {"the wheel at the zoom floor", at_zoom_floor, mouse(MK::ScrollDown, {5, 5}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotState s = make_state(c.plot());
        // A frame is made first so frame_key holds the key from before the event.
        s.ensure_frame(AREA.width, AREA.height);
        const FrameKey before = *s.frame_key;
        s.handle_event(c.event);
        EXPECT_EQ(s.generation(), c.generation);
        s.ensure_frame(AREA.width, AREA.height);
        // The key must change exactly when the counter moved: a generation of 0 means the same
        // frame key.
        EXPECT_EQ(*s.frame_key == before, c.generation == 0);
    }
}

// '[' and ']' slide an x window and do nothing without one. With 40..60, ']' moves both ends by
// 2.0 to 42..62 and reports the new window, and the counter is expected at 2.
TEST(HandleEvent, WindowKeys) {
    PlotState s = make_state(two_lines());
    // No window: "[" and "]" do nothing at all.
    EXPECT_FALSE(s.handle_event(key_char('[')));
    EXPECT_FALSE(s.handle_event(key_char(']')));
    EXPECT_EQ(s.generation(), 0u);

    s.plot_mut().x_window = vexlor_core::Window{40.0, 60.0};
    const auto right = s.handle_event(key_char(']'));
    ASSERT_TRUE(right);
    EXPECT_EQ(*right, (PlotEvent{PlotEvent::XWindowChanged{vexlor_core::Window{42.0, 62.0}}}));
    EXPECT_EQ(s.generation(), 2u);
    EXPECT_TRUE(s.handle_event(key_char('[')));

    // At the left end of the data the window cannot move further: no event, no change.
    s.plot_mut().x_window = s.plot().bounds_2d_in(std::nullopt).x;
    s.plot_mut().x_window->second = s.plot().x_window->first + 10.0;
    const std::uint64_t g = s.generation();
    EXPECT_FALSE(s.handle_event(key_char('[')));
    EXPECT_EQ(s.generation(), g);

    // "r" resets the camera and clears the window.
    s.plot_mut().camera.zoom = 3.0;
    EXPECT_EQ(s.handle_event(key_char('r')), PlotEvent{PlotEvent::XWindowChanged{std::nullopt}});
    EXPECT_FALSE(s.plot().x_window);
    EXPECT_EQ(s.plot().camera.zoom, 1.0);
    const std::uint64_t g2 = s.generation();
    EXPECT_FALSE(s.handle_event(key_char('r')));  // nothing to reset: no event, no change
    EXPECT_EQ(s.generation(), g2);
}

// A Down on legend row 1 toggles that series at once and reports the muted flag it had before the
// toggle: false the first time, true the second.
TEST(HandleEvent, LegendPressTogglesMuting) {
    PlotState s = make_state(two_lines());
    const Cellxy row = cell_where(s, [&](std::size_t w, std::size_t h, float x, float y) {
        return vexlor_core::legend_hit(s.plot(), vexlor_core::frame_geometry(s.plot(), w, h, s.legend_grid()), x, y) ==
               std::optional<std::size_t>(1);
    });
    EXPECT_EQ(s.handle_event(mouse(MK::Down, row)), (PlotEvent{PlotEvent::LegendToggled{1, false}}));
    EXPECT_FALSE(s.plot().is_shown(1));
    EXPECT_FALSE(s.pressed);
    EXPECT_EQ(s.generation(), 1u);
    // Not recorded as a press: its drag and release are ignored.
    EXPECT_FALSE(s.handle_event(mouse(MK::Drag, {row.first, static_cast<std::uint16_t>(row.second + 1)})));
    EXPECT_FALSE(s.handle_event(mouse(MK::Up, row)));
    EXPECT_EQ(s.generation(), 1u);
    EXPECT_FALSE(s.plot().selected);
    // Again: the trace comes back, reported with the muted flag it had.
    EXPECT_EQ(s.handle_event(mouse(MK::Down, row)), (PlotEvent{PlotEvent::LegendToggled{1, true}}));
    EXPECT_TRUE(s.plot().is_shown(1));
}

// Every legend row the viewer draws toggles its series when it is clicked,
// whatever the cell size: a press in the cell under the middle of the row's
// name, and one in the cell under its swatch, report that row's series (the
// terminal reports the cell, the viewer takes its centre). Eight series in
// a terminal of 100 x 14 cells (rows 12 px apart at text scale 1 once let
// only every other row be hit with cells 15 px or taller), and long names
// in 22 x 30 cells of 12 x 24 (264 x 720 px, where only rows 0, 2 and 4
// could be hit).
TEST(HandleEvent, EveryLegendRowCanBeClicked) {
    // For each terminal and cell size, the test takes each legend row's pixel point over its
    // swatch and over its name. It converts each point to a cell by integer division by the cell
    // size, so x = 30 px with 12 px cells lands in cell 2. It clicks each cell twice; the second
    // click restores the series, so every row is clicked while unmuted.
    struct Case {
        const char* name;
        std::size_t series;
        const char* stem;
        std::uint16_t cols, rows, cell_w, cell_h;
    };
    const Case cases[] = {
        {"eight series, 100 x 14 cells of 12 x 24", 8, "series_", 100, 14, 12, 24},
        {"eight series, 100 x 14 cells of 10 x 30", 8, "series_", 100, 14, 10, 30},
        {"eight series, 100 x 14 cells of 10 x 20", 8, "series_", 100, 14, 10, 20},
        {"eight series, 100 x 40 cells of 8 x 16", 8, "series_", 100, 40, 8, 16},
        {"long names, 22 x 30 cells of 12 x 24", 6, "request_latency_milliseconds_gateway_", 22, 30, 12, 24},
        {"long names, 30 x 40 cells of 10 x 30", 6, "request_latency_milliseconds_gateway_", 30, 40, 10, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vexlor_core::Plot p;
        for (std::size_t i = 0; i < c.series; ++i) {
            const auto v = static_cast<float>(i);
            p.add_line2d({0.0f, 1.0f}, {v, v + 0.5f}, vexlor_core::Rgb{200, 80, static_cast<std::uint8_t>(20 * i)},
                         2.0f, c.stem + std::to_string(i), vexlor_core::YAxis::Y);
        }
        state::PlotStateOptions o = options();
        o.cell_px = std::pair{c.cell_w, c.cell_h};
        PlotState s(std::move(p), o);
        s.area = Rect{0, 0, c.cols, c.rows};
        // The terminal's pixel size, e.g. 100 x 12 = 1200 by 14 x 24 = 336 in the first case.
        const std::size_t w = std::size_t{c.cols} * c.cell_w, h = std::size_t{c.rows} * c.cell_h;
        const vexlor_core::FrameGeometry g = vexlor_core::frame_geometry(s.plot(), w, h, s.legend_grid());
        ASSERT_TRUE(g.legend);
        const vexlor_core::LegendBox b = *g.legend;
        // Every series must have its own legend row before the rows are clicked.
        ASSERT_EQ(b.rows.size(), c.series);
        for (std::size_t i = 0; i < b.rows.size(); ++i) {
            SCOPED_TRACE(b.rows[i].label);
            const std::int64_t text_y = b.cell_top(i) + b.text_dy + 7 * b.scale / 2;
            const std::int64_t swatch_x = b.cell_left(i) + b.pad_x + b.swatch / 2;
            const std::int64_t text_x =
                swatch_x + 2 * b.swatch + static_cast<std::int64_t>(b.rows[i].label.size()) * 3 * b.scale;
            for (const std::int64_t x : {swatch_x, text_x}) {
                const Cellxy cell{static_cast<std::uint16_t>(x / c.cell_w),
                                  static_cast<std::uint16_t>(text_y / c.cell_h)};
                EXPECT_EQ(s.handle_event(mouse(MK::Down, cell)),
                          (PlotEvent{PlotEvent::LegendToggled{b.rows[i].index, false}}));
                EXPECT_EQ(s.handle_event(mouse(MK::Down, cell)),
                          (PlotEvent{PlotEvent::LegendToggled{b.rows[i].index, true}}));
            }
        }
    }
}

// A Down on node 2 records a node drag but reports nothing. An Up on the same cell without motion
// reports NodeClicked, selects the node and clears the press.
TEST(HandleEvent, PressAndReleaseOnANodeIsAClick) {
    PlotState s = make_state(small_graph());
    const Cellxy c = node_cell(s, 2);
    EXPECT_FALSE(s.handle_event(mouse(MK::Down, c)));
    ASSERT_TRUE(s.node_drag);
    EXPECT_EQ(s.node_drag->node, 2u);
    EXPECT_EQ(s.handle_event(mouse(MK::Up, c)), PlotEvent{PlotEvent::NodeClicked{2}});
    EXPECT_EQ(s.plot().selected, Element::node(2));
    EXPECT_FALSE(s.pressed);
    EXPECT_FALSE(s.node_drag);
}

// Two drags take node 0 three cells right, and the counter rises. The Up reports NodeMoved with
// the node's stored position, which lies right of where it started. A drag that moved selects
// nothing.
TEST(HandleEvent, DraggingANodeReportsItsNewPosition) {
    PlotState s = make_state(small_graph());
    const Cellxy c = node_cell(s, 0);
    const auto& before = std::get<vexlor_core::Graph2d>(s.plot().traces[0].kind).positions[0];
    const float x0 = before[0];
    s.handle_event(mouse(MK::Down, c));
    const std::uint64_t g = s.generation();
    s.handle_event(mouse(MK::Drag, {static_cast<std::uint16_t>(c.first + 1), c.second}));
    s.handle_event(mouse(MK::Drag, {static_cast<std::uint16_t>(c.first + 3), c.second}));
    EXPECT_GT(s.generation(), g);
    EXPECT_TRUE(s.moved);
    const auto e = s.handle_event(mouse(MK::Up, {static_cast<std::uint16_t>(c.first + 3), c.second}));
    ASSERT_TRUE(e);
    const auto& moved = std::get<PlotEvent::NodeMoved>(e->kind);
    EXPECT_EQ(moved.node, 0u);
    const auto& after = std::get<vexlor_core::Graph2d>(s.plot().traces[0].kind).positions[0];
    EXPECT_EQ(moved.x, after[0]);
    EXPECT_EQ(moved.y, after[1]);
    EXPECT_GT(moved.x, x0);  // dragged right
    EXPECT_FALSE(s.plot().selected);
}

// A press that misses every element starts no node drag. Dragging two cells right pans a 2D plot
// by 2 x CELL_W pixels and reports nothing, and the release adds no change.
TEST(HandleEvent, DragOnEmptySpacePansAndReportsNothing) {
    PlotState s = make_state(small_graph());
    const Cellxy c = empty_cell(s);
    s.handle_event(mouse(MK::Down, c));
    EXPECT_FALSE(s.node_drag);
    EXPECT_FALSE(s.handle_event(mouse(MK::Drag, {static_cast<std::uint16_t>(c.first + 2), c.second})));
    // A 2D drag pans the camera by cells x pixels per cell.
    EXPECT_DOUBLE_EQ(s.plot().camera.pan_x, 2.0 * CELL_W);
    const std::uint64_t g = s.generation();
    EXPECT_FALSE(s.handle_event(mouse(MK::Up, {static_cast<std::uint16_t>(c.first + 2), c.second})));
    EXPECT_EQ(s.generation(), g);  // the release itself changes nothing that shows
    EXPECT_FALSE(s.plot().selected);
}

// In 3D each drag rotates by the distance from the previous drag event, not from the press. Going
// (10,10) to (12,10) to (13,11) adds up to 3 cells across and 1 down, so yaw falls by 3 x 0.03 and
// pitch by 1 x 0.03, and press_at follows to (13, 11).
TEST(HandleEvent, DragIn3DRotatesFromThePreviousDragEvent) {
    PlotState s = make_state(scatter3d(10));
    const double yaw = s.plot().camera.yaw;
    const double pitch = s.plot().camera.pitch;
    s.handle_event(mouse(MK::Down, {10, 10}));
    s.handle_event(mouse(MK::Drag, {12, 10}));
    s.handle_event(mouse(MK::Drag, {13, 11}));
    EXPECT_DOUBLE_EQ(s.plot().camera.yaw, yaw - 3 * 0.03);
    EXPECT_DOUBLE_EQ(s.plot().camera.pitch, pitch - 1 * 0.03);
    EXPECT_EQ(s.press_at, (Cellxy{13, 11}));
    // Shift pans instead.
    s.handle_event(mouse(MK::Drag, {14, 11}, SHIFT));
    EXPECT_DOUBLE_EQ(s.plot().camera.pan_x, CELL_W);
    // Middle and right buttons are not drags.
    const std::uint64_t g = s.generation();
    // A drag with the right button changes nothing.
    s.handle_event(mouse(MK::Drag, {20, 11}, KeyModifiers::None, MouseButton::Right));
    EXPECT_EQ(s.generation(), g);
}

// With an x window, dragging right slides the window toward smaller x and keeps its width of 20;
// the vertical part of the drag is ignored. With Shift the window stays put and the camera pans by
// one cell instead. The release reports nothing.
TEST(HandleEvent, DragWithAWindowPansTheWindow) {
    PlotState s = make_state(two_lines());
    s.plot_mut().x_window = vexlor_core::Window{40.0, 60.0};
    const Cellxy c = empty_cell(s);
    s.handle_event(mouse(MK::Down, c));
    // Dragging right shows smaller x; the vertical part is unused.
    s.handle_event(
        mouse(MK::Drag, {static_cast<std::uint16_t>(c.first + 2), static_cast<std::uint16_t>(c.second + 3)}));
    ASSERT_TRUE(s.plot().x_window);
    EXPECT_LT(s.plot().x_window->first, 40.0);
    EXPECT_DOUBLE_EQ(s.plot().x_window->second - s.plot().x_window->first, 20.0);
    EXPECT_EQ(s.plot().camera.pan_y, 0.0);
    // With Shift the camera pans through the input map instead.
    const vexlor_core::Window w = *s.plot().x_window;
    s.handle_event(
        mouse(MK::Drag, {static_cast<std::uint16_t>(c.first + 3), static_cast<std::uint16_t>(c.second + 3)}, SHIFT));
    EXPECT_EQ(*s.plot().x_window, w);
    EXPECT_DOUBLE_EQ(s.plot().camera.pan_x, CELL_W);
    EXPECT_FALSE(s.handle_event(mouse(MK::Up, c)));
}

// Finds the terminal cell whose range-slider hit is `part`.
Cellxy slider_cell(const PlotState& s, SliderPart part) {
    return cell_where(s, [&](std::size_t w, std::size_t h, float x, float y) {
        return vexlor_core::range_slider_hit(s.plot(), vexlor_core::frame_geometry(s.plot(), w, h), x, y,
                                             static_cast<float>(CELL_W)) == std::optional(part);
    });
}

// A Down on the track outside the window 70..80 re-centres the window there and counts one change,
// but reports nothing. It grabs the window as a whole, so the next drag slides it right. The Up
// reports the window as it stands and drops the grab.
TEST(HandleEvent, RangeSlider) {
    PlotState s = make_state(two_lines());
    s.plot_mut().range_slider = true;

    // A press on the track outside the window centres the window there and
    // grabs it as a whole.
    s.plot_mut().x_window = vexlor_core::Window{70.0, 80.0};
    const Cellxy track = slider_cell(s, SliderPart::Track);
    const std::uint64_t before_press = s.generation();
    EXPECT_FALSE(s.handle_event(mouse(MK::Down, track)));
    ASSERT_TRUE(s.plot().x_window);
    EXPECT_LT(s.plot().x_window->first, 70.0);
    EXPECT_EQ(s.generation(), before_press + 1);
    EXPECT_EQ(s.slider_grab, SliderPart::Window);
    EXPECT_FALSE(s.node_drag);
    const vexlor_core::Window jumped = *s.plot().x_window;
    // The drag that follows slides it as the Window part.
    s.handle_event(mouse(MK::Drag, {static_cast<std::uint16_t>(track.first + 1), track.second}));
    EXPECT_GT(s.plot().x_window->first, jumped.first);
    const auto released = s.handle_event(mouse(MK::Up, {static_cast<std::uint16_t>(track.first + 1), track.second}));
    EXPECT_EQ(released, PlotEvent{PlotEvent::XWindowChanged{s.plot().x_window}});
    EXPECT_FALSE(s.slider_grab);

    // A press on a handle and a release without motion reports the unchanged window.
    const Cellxy handle = slider_cell(s, SliderPart::Left);
    const vexlor_core::Window w = *s.plot().x_window;
    s.handle_event(mouse(MK::Down, handle));
    EXPECT_EQ(s.slider_grab, SliderPart::Left);
    const std::uint64_t g = s.generation();
    EXPECT_EQ(s.handle_event(mouse(MK::Up, handle)), PlotEvent{PlotEvent::XWindowChanged{w}});
    EXPECT_EQ(s.generation(), g);
    EXPECT_FALSE(s.plot().selected);  // not a click
}

// The readout holds the pointer's pixel x: column 10 with 10-pixel cells gives 10 x 10 + 5 = 105.
// Moving within that column changes nothing. Shrinking the area to 20 x 10 puts column 30 outside,
// which clears the readout and takes the counter to 2. No event is reported, since no element
// hover was shown.
TEST(HandleEvent, HoverReadoutFollowsThePointer) {
    PlotState s = make_state(two_lines());
    EXPECT_FALSE(s.handle_event(mouse(MK::Moved, {10, 5})));
    ASSERT_TRUE(s.plot().hover2d);
    EXPECT_EQ(*s.plot().hover2d, 105.0f);  // centre of column 10, 10-pixel cells
    EXPECT_EQ(s.generation(), 1u);
    s.handle_event(mouse(MK::Moved, {10, 7}));  // same column: same x, no change
    EXPECT_EQ(s.generation(), 1u);
    // Leaving the widget clears it; no element hover was reported, so no event.
    s.area = Rect{0, 0, 20, 10};
    EXPECT_FALSE(s.handle_event(mouse(MK::Moved, {30, 5})));
    EXPECT_FALSE(s.plot().hover2d);
    EXPECT_EQ(s.generation(), 2u);

    // Off: motion does nothing.
    PlotStateOptions o = options();
    o.hover_readout = false;
    PlotState quiet = make_state(two_lines(), o);
    quiet.handle_event(mouse(MK::Moved, {10, 5}));
    EXPECT_FALSE(quiet.plot().hover2d);
    EXPECT_EQ(quiet.generation(), 0u);
}

// Uses three samples at x 0, 50 and 100. At column 4 hover2d is 4 x 10 + 5 = 45. Yet counter and
// frame key stay as they were at column 3, because the readout still names the same sample. Only
// at column 35 does it snap to another sample and count.
TEST(HandleEvent, HoverCountsOnlyWhenTheReadoutMovesToAnotherSample) {
    vexlor_core::Plot sparse;
    sparse.add_line2d({0.0f, 50.0f, 100.0f}, {1.0f, 3.0f, 2.0f}, vexlor_core::Rgb{200, 80, 40}, 2.0f,
                      std::string("three"), vexlor_core::YAxis::Y);
    PlotState s = make_state(std::move(sparse));
    s.handle_event(mouse(MK::Moved, {3, 5}));
    EXPECT_EQ(s.generation(), 1u);
    s.ensure_frame(AREA.width, AREA.height);
    const FrameKey shown = *s.frame_key;
    // Another cell over the same sample: the same readout, the same frame.
    s.handle_event(mouse(MK::Moved, {4, 5}));
    EXPECT_EQ(*s.plot().hover2d, 45.0f);
    EXPECT_EQ(s.generation(), 1u);
    s.ensure_frame(AREA.width, AREA.height);
    EXPECT_EQ(*s.frame_key, shown);
    // Across the chart the readout snaps to another sample.
    s.handle_event(mouse(MK::Moved, {35, 5}));
    EXPECT_EQ(s.generation(), 2u);
}

// With picking on and the readout off, moving onto node 1 reports HoverChanged once and sets
// hovered. Staying on it reports nothing, and moving to empty space reports none and clears it.
// The area is then shrunk so the pointer falls outside the widget, which also reports none and
// clears the state's hover.
TEST(HandleEvent, ElementHoverIsReportedOnChange) {
    PlotStateOptions o = options();
    o.pick_elements = true;
    o.hover_readout = false;
    PlotState s = make_state(small_graph(), o);
    const Cellxy on = node_cell(s, 1);
    const Cellxy off = empty_cell(s);

    EXPECT_EQ(s.handle_event(mouse(MK::Moved, on)), PlotEvent{PlotEvent::HoverChanged{Element::node(1)}});
    EXPECT_EQ(s.plot().hovered, Element::node(1));
    EXPECT_EQ(s.generation(), 1u);
    EXPECT_FALSE(s.handle_event(mouse(MK::Moved, on)));  // within the same element: once only
    EXPECT_EQ(s.handle_event(mouse(MK::Moved, off)), PlotEvent{PlotEvent::HoverChanged{std::nullopt}});
    EXPECT_FALSE(s.plot().hovered);
    EXPECT_FALSE(s.handle_event(mouse(MK::Moved, off)));
    EXPECT_EQ(s.generation(), 2u);

    // Leaving the widget while an element is reported: HoverChanged(none).
    s.handle_event(mouse(MK::Moved, on));
    s.area = Rect{0, 0, static_cast<std::uint16_t>(on.first + 1), static_cast<std::uint16_t>(on.second + 1)};
    EXPECT_EQ(s.handle_event(mouse(MK::Moved, {static_cast<std::uint16_t>(on.first + 5), on.second})),
              PlotEvent{PlotEvent::HoverChanged{std::nullopt}});
    EXPECT_FALSE(s.hover);
    EXPECT_FALSE(s.handle_event(mouse(MK::Moved, {static_cast<std::uint16_t>(on.first + 6), on.second})));
}

// With picking on, the same press and release on a node reports ElementClicked rather than
// NodeClicked.
TEST(HandleEvent, ElementClickWithPicking) {
    PlotStateOptions o = options();
    o.pick_elements = true;
    PlotState s = make_state(small_graph(), o);
    const Cellxy c = node_cell(s, 1);
    s.handle_event(mouse(MK::Down, c));
    EXPECT_EQ(s.handle_event(mouse(MK::Up, c)), PlotEvent{PlotEvent::ElementClicked{Element::node(1)}});
}

// Each wheel case starts from a fresh 3D scatter. Up zooms to 1.1 and down to 0.9. Column 50 lies
// outside the widget and horizontal scroll is ignored, so both leave zoom at 1.0. No case reports
// an event. With a 2D x window, the wheel zooms the window and reports XWindowChanged.
TEST(HandleEvent, Wheel) {
    struct Case {
        const char* name;
        MouseEvent event;
        double zoom;
    };
    const Case cases[] = {
        {"up zooms in", mouse(MK::ScrollUp, {5, 5}), 1.1},
        {"down zooms out", mouse(MK::ScrollDown, {5, 5}), 0.9},
        {"outside the widget", mouse(MK::ScrollUp, {50, 5}), 1.0},
        {"horizontal", mouse(MK::ScrollLeft, {5, 5}), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotState s = make_state(scatter3d(10));
        EXPECT_FALSE(s.handle_event(c.event));
        EXPECT_DOUBLE_EQ(s.plot().camera.zoom, c.zoom);
    }
    // With a 2D window the wheel zooms the window and reports it.
    PlotState s = make_state(two_lines());
    s.plot_mut().x_window = vexlor_core::Window{20.0, 80.0};
    const auto e = s.handle_event(mouse(MK::ScrollUp, {20, 10}));
    ASSERT_TRUE(e);
    EXPECT_TRUE(std::holds_alternative<PlotEvent::XWindowChanged>(e->kind));
}

// Resize and focus events report nothing and leave the counter at 0.
TEST(HandleEvent, ResizeAndFocusChangeNothing) {
    PlotState s = make_state(two_lines());
    EXPECT_FALSE(s.handle_event(ResizeEvent{100, 40}));
    EXPECT_FALSE(s.handle_event(FocusEvent{false}));
    EXPECT_EQ(s.generation(), 0u);
}

}  // namespace
}  // namespace vexlor_tui::state

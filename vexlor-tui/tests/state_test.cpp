/*
 * Tests PlotState, the per-plot state the viewer keeps between passes. The tests cover its two
 * alternating image ids, counting changes through generation(), composing at a reduced scale while
 * a heavy 3D scene moves, and reusing a frame cached under FrameKey. They also cover scroll and
 * click handling and cleanup of both images. The helpers near the end compose a frame afresh and
 * compare it byte for byte with the held one, so caching and kept cells must never change what
 * reaches the terminal. RecordingOutput stands in for the terminal during cleanup, recording bytes
 * and flushes or failing on request.
 */
#include "vexlor_tui/state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "state_fixtures.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_protocol/kitty.hpp"
#include "vexlor_term/ids.hpp"

namespace vexlor_tui::state {
namespace {

using namespace vexlor_tui::testing;
using vexlor_term::RenderMode;

// Records what reaches it; can be told to fail writes or flushes.
class RecordingOutput final : public Output {
public:
    // Every successful write is appended in order, so a test can compare the whole byte stream
    // cleanup produced.
    std::string written;
    int flushes = 0;
    // Setting either code makes the matching call fail; both start empty, so by default every call
    // succeeds.
    std::error_code write_error, flush_error;
    std::error_code write(std::string_view bytes) override {
        // A failing write records nothing, so `written` holds only bytes that would have reached
        // the terminal.
        if (write_error) return write_error;
        written.append(bytes);
        return {};
    }
    std::error_code flush() override {
        // Counted even when flush_error is set, so a test can tell a failed flush from one never
        // attempted.
        ++flushes;
        return flush_error;
    }
};

// Each state takes two ids, for frames in turn.
TEST(PlotState, ImageIdsFromTheCounterAreConsecutive) {
    PlotStateOptions o = options();
    // With image_id unset the constructor draws its ids from the process-wide counter instead of
    // the options.
    o.image_id.reset();
    // The counter is shared by the whole process, so its value is saved and put back so other
    // tests get the ids they expect.
    const std::uint32_t saved = vexlor_term::ids::NEXT_IMAGE_ID.load();
    // Two below the 32-bit top: `a` takes 0xFFFFFFFE and 0xFFFFFFFF, and `b`'s draw must wrap past
    // the top.
    vexlor_term::ids::NEXT_IMAGE_ID.store(0xFFFFFFFE);
    PlotState a(vexlor_core::Plot{}, o);
    PlotState b(vexlor_core::Plot{}, o);
    // Restored before any expectation runs, so a failing check cannot leave the counter moved.
    vexlor_term::ids::NEXT_IMAGE_ID.store(saved);
    EXPECT_EQ(a.image_id, 0xFFFFFFFEu);
    EXPECT_EQ(a.spare_image_id, 0xFFFFFFFFu);
    // After the wrap the counter passes over zero, so `b` gets 1 and 2 rather than 0 and 1.
    EXPECT_EQ(b.image_id, 1u);  // 0 names no image
    EXPECT_EQ(b.spare_image_id, 2u);

    struct Case {
        std::uint32_t given, first, second;
    };
    // A given id is used as is, and its spare is the next id; from 0xFFFFFFFF the spare wraps to
    // 1, skipping 0 as the counter does.
    for (const Case& c : {Case{5, 5, 6}, Case{0xFFFFFFFF, 0xFFFFFFFF, 1}}) {
        o.image_id = c.given;
        const PlotState s(vexlor_core::Plot{}, o);
        EXPECT_EQ(s.image_id, c.first);
        EXPECT_EQ(s.spare_image_id, c.second);
    }
}

TEST(PlotState, NewStateStartsBlank) {
    PlotState s(two_lines(), options());
    EXPECT_EQ(s.generation(), 0u);
    // A default Rect, no frame, no key and no press: the first ensure_frame must compose from
    // scratch.
    EXPECT_EQ(s.area, Rect{});
    EXPECT_FALSE(s.frame);
    EXPECT_FALSE(s.frame_key);
    EXPECT_TRUE(s.overlay.empty());
    EXPECT_FALSE(s.pressed);
    // The cell sizes come from the fixture's options, and with no mode given those options ask for
    // the placeholder path.
    EXPECT_EQ(s.cell_w, CELL_W);
    EXPECT_EQ(s.cell_h, CELL_H);
    EXPECT_EQ(s.mode, RenderMode::Placeholder);
}

TEST(PlotState, ScaleIsClamped) {
    struct Case {
        const char* name;
        double given, stored;
    };
    // The stored scale stays within [0.05, 1.0]. 0.01 rises to 0.05 and 2.0 falls to 1.0, while a
    // NaN counts as no scale and becomes 1.0.
    const Case cases[] = {
        {"below", 0.01, 0.05},
        {"inside", 0.5, 0.5},
        {"above", 2.0, 1.0},
        {"NaN means none", std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotStateOptions o = options();
        o.scale = c.given;
        EXPECT_EQ(PlotState(vexlor_core::Plot{}, o).scale, c.stored);
    }
}

TEST(PlotState, PlotMutAndSetVisibleCountChanges) {
    PlotState s(two_lines(), options());
    // plot_mut counts a change on every call, even when the caller edits nothing: 0 becomes 1
    // here.
    s.plot_mut();
    EXPECT_EQ(s.generation(), 1u);
    EXPECT_TRUE(s.set_visible(0, false));
    EXPECT_EQ(s.generation(), 2u);
    // Hiding a series that is already hidden, or naming an index with no series, returns false and
    // leaves the generation at 2.
    EXPECT_FALSE(s.set_visible(0, false));
    EXPECT_FALSE(s.set_visible(7, true));
    EXPECT_EQ(s.generation(), 2u);
    // mark_changed counts a change with no edit to the plot, for state outside it such as the id,
    // mode or tmux flag.
    s.mark_changed();
    EXPECT_EQ(s.generation(), 3u);
}

TEST(PlotState, EditPlotCountsOneChangeOnlyWhenTheEditChangedThePlot) {
    PlotState s(two_lines(), options());
    // edit_plot returns the callback's result and counts exactly one change only when that result
    // is true.
    EXPECT_FALSE(s.edit_plot([](vexlor_core::Plot&) { return false; }));
    EXPECT_EQ(s.generation(), 0u);
    EXPECT_TRUE(s.edit_plot([](vexlor_core::Plot& p) {
        p.title = "changed";
        return true;
    }));
    EXPECT_EQ(s.generation(), 1u);
    EXPECT_EQ(s.plot().title, "changed");
}

TEST(PlotState, TickSpinsOnlyWhenItTurnsTheCamera) {
    PlotStateOptions o = options();
    // With auto_spin off, tick leaves the generation untouched, even on a 3D scene.
    PlotState off(scatter3d(10), o);
    off.tick();
    EXPECT_EQ(off.generation(), 0u);

    o.auto_spin = true;
    PlotState on(scatter3d(10), o);
    const double yaw = on.plot().camera.yaw;
    on.tick();
    EXPECT_EQ(on.generation(), 1u);
    // One tick turns the yaw by -0.02 and counts one change.
    EXPECT_DOUBLE_EQ(on.plot().camera.yaw, yaw - 0.02);

    // Spin has nothing to turn on a 2D chart: no change, no recomposition.
    PlotState flat(two_lines(), o);
    flat.tick();
    EXPECT_EQ(flat.generation(), 0u);
}

// The scale the next frame is composed at.
double composed_scale(PlotState& s) {
    s.ensure_frame(4, 2);
    return s.frame_key ? s.frame_key->scale : -1.0;
}

TEST(PlotState, ReducedScaleOnlyWhileAHeavySceneMoves) {
    struct Case {
        const char* name;
        vexlor_core::Plot (*plot)();
        bool spin;
        bool pressed, moved;
        double want;
    };
    // The cut-off lies between 399 and 400 vertices. At 400, a drag that moves or a spin composes
    // at the reduced 0.5. A press without motion, an idle view or a 2D chart keeps 1.0.
    const Case cases[] = {
        {"399 vertices, moving drag", [] { return scatter3d(399); }, false, true, true, 1.0},
        {"400 vertices, moving drag", [] { return scatter3d(400); }, false, true, true, 0.5},
        {"400 vertices, press without motion", [] { return scatter3d(400); }, false, true, false, 1.0},
        {"400 vertices, spinning", [] { return scatter3d(400); }, true, false, false, 0.5},
        {"400 vertices, idle", [] { return scatter3d(400); }, false, false, false, 1.0},
        {"2D, moving drag", [] { return two_lines(); }, false, true, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotStateOptions o = options();
        o.auto_spin = c.spin;
        PlotState s = make_state(c.plot(), o);
        s.pressed = c.pressed;
        s.moved = c.moved;
        // A spinning case needs one tick first, so the camera has turned before the frame is
        // composed.
        if (c.spin) s.tick();
        EXPECT_EQ(composed_scale(s), c.want);
    }
}

TEST(PlotState, FullResolutionAgainOnceTheViewStops) {
    PlotStateOptions o = options();
    o.auto_spin = true;
    PlotState s = make_state(scatter3d(400), o);
    s.tick();
    EXPECT_EQ(composed_scale(s), 0.5);
    // Paused (no tick this pass): the same view once more at full resolution.
    const std::uint64_t g = s.generation();
    EXPECT_EQ(composed_scale(s), 1.0);
    EXPECT_EQ(s.generation(), g);
    // A held drag that stops moving keeps the reduced frame only while it moves.
    s.pressed = s.moved = true;
    EXPECT_EQ(composed_scale(s), 0.5);
    // Releasing alone is enough to go back to full scale, even with `moved` still true.
    s.pressed = false;
    EXPECT_EQ(composed_scale(s), 1.0);
}

TEST(PlotState, ScaleOneNeverReduces) {
    PlotStateOptions o = options();
    // 2.0 is clamped to 1.0, so even 1000 vertices under a moving drag compose at full scale.
    o.scale = 2.0;
    PlotState s = make_state(scatter3d(1000), o);
    s.pressed = s.moved = true;
    EXPECT_EQ(composed_scale(s), 1.0);
}

TEST(PlotState, FrameIsReusedUntilItsKeyChanges) {
    PlotState s = make_state(two_lines());
    s.ensure_frame(4, 2);
    ASSERT_TRUE(s.frame_key);
    const FrameKey first = *s.frame_key;
    // Setting the overlay counts no change, so the key, and with it the held frame, stays valid.
    s.set_overlay({OverlaySpan{"note", Style{}, 0, 0}});
    EXPECT_EQ(s.generation(), first.generation);
    s.ensure_frame(4, 2);
    // Same size and same generation: the key is unchanged and the frame is reused.
    EXPECT_EQ(*s.frame_key, first);
    // A new width alone changes the key and recomposes.
    s.ensure_frame(5, 2);
    EXPECT_EQ(s.frame_key->cols, 5);
    s.plot_mut();
    s.ensure_frame(5, 2);
    // plot_mut moves the generation, so the next key carries first.generation + 1.
    EXPECT_EQ(s.frame_key->generation, first.generation + 1);
}

TEST(PlotState, UnsupportedComposesAndCleansNothing) {
    PlotState s = make_state(two_lines(), options(RenderMode::Unsupported));
    // The unsupported path never composes, so cleanup has no image to delete: no bytes, no flush,
    // yet success.
    s.ensure_frame(4, 2);
    EXPECT_FALSE(s.frame);
    EXPECT_FALSE(s.frame_key);
    RecordingOutput out;
    EXPECT_TRUE(s.cleanup(out));
    EXPECT_EQ(out.written, "");
    EXPECT_EQ(out.flushes, 0);
}

TEST(PlotState, ScrollZoomsCameraOrWindow) {
    // No window: the camera zooms, no event.
    PlotState s = make_state(two_lines());
    // With no x_window, scroll zooms the camera by the factor (1.0 to 1.1), returns no event and
    // counts one change.
    EXPECT_FALSE(s.scroll(20, 10, 1.1));
    EXPECT_DOUBLE_EQ(s.plot().camera.zoom, 1.1);
    EXPECT_EQ(s.generation(), 1u);

    // A window: zoomed about the pointer, reported when it changed.
    s.plot_mut().x_window = vexlor_core::Window{20.0, 80.0};
    const std::uint64_t g = s.generation();
    // With a window of 20..80 the zoom narrows the window about the pointer, and the event carries
    // the same window the plot now holds.
    const auto e = s.scroll(20, 10, 1.1);
    ASSERT_TRUE(e);
    const auto& changed = std::get<PlotEvent::XWindowChanged>(e->kind);
    ASSERT_TRUE(changed.window);
    // A factor of 1.1 zooms in, so the window's width drops below its starting 60.
    EXPECT_LT(changed.window->second - changed.window->first, 60.0);
    EXPECT_EQ(changed.window, s.plot().x_window);
    EXPECT_EQ(s.generation(), g + 1);
    EXPECT_DOUBLE_EQ(s.plot().camera.zoom, 1.1);  // the camera is left alone

    // A refused zoom (bad factor) reports nothing and changes nothing.
    EXPECT_FALSE(s.scroll(20, 10, 0.0));
    EXPECT_EQ(s.generation(), g + 1);

    // 3D: always the camera, even with a window set.
    PlotState d = make_state(scatter3d(10));
    d.plot_mut().x_window = vexlor_core::Window{0.0, 1.0};
    // A 3D chart always zooms its camera: 0.9 lands on camera.zoom and the window is left as set.
    EXPECT_FALSE(d.scroll(5, 5, 0.9));
    EXPECT_DOUBLE_EQ(d.plot().camera.zoom, 0.9);
}

TEST(PlotState, ClickAtReplacesTheSelection) {
    PlotState s = make_state(small_graph());
    // find_cell searches the area for a cell whose point picks node 1 in the frame's geometry.
    const auto node_cell = find_cell(s, [&](std::size_t w, std::size_t h, float x, float y) {
        return vexlor_core::pick(s.plot(), vexlor_core::frame_geometry(s.plot(), w, h), x, y,
                                 static_cast<float>(CELL_H)) == std::optional<std::size_t>(1);
    });
    ASSERT_TRUE(node_cell);
    // A cell where pick_element finds nothing, used to clear the selection.
    const auto empty_cell = find_cell(s, [&](std::size_t w, std::size_t h, float x, float y) {
        return !vexlor_core::pick_element(s.plot(), vexlor_core::frame_geometry(s.plot(), w, h), x, y,
                                          static_cast<float>(CELL_H), 0.75f * CELL_H);
    });
    ASSERT_TRUE(empty_cell);

    // Without pick_elements a click reports NodeClicked and replaces the selection; each click
    // that changes it counts one change.
    EXPECT_EQ(s.click_at(node_cell->first, node_cell->second), PlotEvent{PlotEvent::NodeClicked{1}});
    EXPECT_EQ(s.plot().selected, vexlor_core::Element::node(1));
    EXPECT_EQ(s.generation(), 1u);
    EXPECT_EQ(s.click_at(empty_cell->first, empty_cell->second), PlotEvent{PlotEvent::NodeClicked{std::nullopt}});
    EXPECT_FALSE(s.plot().selected);
    EXPECT_EQ(s.generation(), 2u);

    // With pick_elements the same two clicks report ElementClicked instead, and the generation
    // goes from 2 to 4, one change per click.
    s.pick_elements = true;
    EXPECT_EQ(s.click_at(node_cell->first, node_cell->second),
              PlotEvent{PlotEvent::ElementClicked{vexlor_core::Element::node(1)}});
    EXPECT_EQ(s.click_at(empty_cell->first, empty_cell->second), PlotEvent{PlotEvent::ElementClicked{std::nullopt}});
    EXPECT_FALSE(s.plot().selected);
    EXPECT_EQ(s.generation(), 4u);
}

TEST(PlotState, CleanupDeletesBothImages) {
    struct Case {
        const char* name;
        RenderMode mode;
        bool tmux;
        std::string want;
    };
    // Each mode writes one delete command per id, the held one and its spare, followed by a single
    // flush. Inside tmux each command is wrapped in a tmux passthrough with its inner ESC bytes
    // doubled.
    const Case cases[] = {
        {"direct", RenderMode::Direct, false, "\x1b_Ga=d,d=i,i=9000\x1b\\\x1b_Ga=d,d=i,i=9001\x1b\\"},
        {"placeholder", RenderMode::Placeholder, false, "\x1b_Ga=d,d=i,i=9000\x1b\\\x1b_Ga=d,d=i,i=9001\x1b\\"},
        {"inside tmux", RenderMode::Direct, true,
         "\x1bPtmux;\x1b\x1b_Ga=d,d=i,i=9000\x1b\x1b\\\x1b\\\x1bPtmux;\x1b\x1b_Ga=d,d=i,i=9001\x1b\x1b\\\x1b\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotState s = make_state(two_lines(), options(c.mode));
        s.in_tmux = c.tmux;
        RecordingOutput out;
        EXPECT_TRUE(s.cleanup(out));
        EXPECT_EQ(out.written, c.want);
        EXPECT_EQ(out.flushes, 1);
    }
}

TEST(PlotState, CleanupReportsWriteAndFlushErrors) {
    PlotState s = make_state(two_lines(), options(RenderMode::Direct));
    RecordingOutput failing_write;
    failing_write.write_error = std::make_error_code(std::errc::broken_pipe);
    // A failing write stops cleanup before any flush and hands back that write's error.
    const auto w = s.cleanup(failing_write);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error(), std::make_error_code(std::errc::broken_pipe));
    EXPECT_EQ(failing_write.flushes, 0);

    RecordingOutput failing_flush;
    failing_flush.flush_error = std::make_error_code(std::errc::io_error);
    // When the writes succeed but the flush fails, the flush's error is returned.
    const auto f = s.cleanup(failing_flush);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error(), std::make_error_code(std::errc::io_error));
}

// Everything a composed frame sends, as one comparable string.
std::string frame_bytes(const vexlor_term::compose::FrameOutput& f) {
    using Out = vexlor_term::compose::FrameOutput;
    // Each kind gets its own prefix, so a direct and a placeholder frame whose bytes happen to
    // match never compare equal.
    if (const auto* d = std::get_if<Out::Direct>(&f.kind)) return "direct:" + d->escape;
    if (const auto* p = std::get_if<Out::Placeholder>(&f.kind)) {
        std::string out = "placeholder:" + p->transmit;
        for (const auto& row : p->cells)
            for (const auto& cell : row) out += cell;
        // The colour is appended too, because a placeholder cell's foreground colour tells the
        // terminal which image it shows.
        return out + std::to_string(p->color.r) + "," + std::to_string(p->color.g) + "," + std::to_string(p->color.b);
    }
    return "unsupported";
}

// The frame composed afresh for what the state shows at cols x rows cells,
// under the held frame's id, taking the place of the image `retired`: the
// plot rendered whole, its legend rows on the viewer's cell grid, and
// encoded.
vexlor_term::compose::FrameOutput fresh_frame(const PlotState& s, std::uint16_t cols, std::uint16_t rows,
                                              std::optional<std::uint32_t> retired) {
    vexlor_term::compose::FrameRequest r;
    // The held key's scale and the held id are copied, so the fresh frame is composed under the
    // same terms; this needs a composed frame.
    r.scale = s.frame_key->scale;
    r.image_id = *s.frame_image_id();
    r.retire_id = retired;
    r.cols = cols;
    r.rows = rows;
    r.cell_w = s.cell_w;
    r.cell_h = s.cell_h;
    r.mode = s.mode;
    r.in_tmux = s.in_tmux;
    // frame_dims turns the cell counts, cell size and scale of the request into the pixel size and
    // scale to render at.
    const vexlor_term::policy::ScaledDims dims = vexlor_term::compose::frame_dims(r);
    vexlor_core::Framebuffer fb(1, 1);
    vexlor_core::render_at(s.plot(), fb, dims.w, dims.h, dims.scale, s.legend_grid());
    return vexlor_term::compose::encode_frame(fb, r);
}

// ensure_frame, keeping `retired` up to date: a newly composed frame takes
// the place of the image that was on screen before it.
void ensure_frame_noting_retired(PlotState& s, std::uint16_t cols, std::uint16_t rows,
                                 std::optional<std::uint32_t>& retired) {
    // The key and the shown id are read before composing; a changed key afterwards means a new
    // frame took the place of that shown id.
    const std::optional<FrameKey> key = s.frame_key;
    const std::optional<std::uint32_t> shown = s.frame_image_id();
    s.ensure_frame(cols, rows);
    // An unchanged key means the held frame was reused, so `retired` keeps its earlier value.
    if (s.frame_key != key) retired = shown;
}

// Whatever the viewer did before, the frame it holds is the frame composed
// afresh for the plot as it is now, under the id not on screen before.
TEST(PlotState, HeldFramesMatchAFreshComposition) {
    struct Step {
        const char* name;
        std::function<void(PlotState&)> act;
    };
    // Each call builds a step that moves the pointer to the given cell.
    const auto move_to = [](std::uint16_t col, std::uint16_t row) {
        return [=](PlotState& s) { s.handle_event(mouse(MouseKind::Moved, {col, row})); };
    };
    const std::vector<Step> steps = {
        {"first frame", [](PlotState&) {}},
        {"pointer in", move_to(10, 5)},
        {"pointer one cell on", move_to(11, 5)},
        {"legend row toggled",
         [](PlotState& s) {
             // A step that searches for a cell over a legend entry and presses there, which
             // toggles that entry.
             const auto cell = find_cell(s, [&](std::size_t w, std::size_t h, float x, float y) {
                 return vexlor_core::legend_hit(s.plot(), vexlor_core::frame_geometry(s.plot(), w, h, s.legend_grid()),
                                                x, y)
                     .has_value();
             });
             ASSERT_TRUE(cell);
             s.handle_event(mouse(MouseKind::Down, *cell));
         }},
        {"pointer back", move_to(10, 5)},
        {"wheel zooms the camera", [](PlotState& s) { s.scroll(20, 10, 1.1); }},
        {"pointer on", move_to(25, 8)},
        {"a hook changes the plot", [](PlotState& s) { s.plot_mut().title = "changed"; }},
        {"pointer out", move_to(60, 5)},
        {"Left arrow", [](PlotState& s) { s.handle_event(key_named(KeyCode::Kind::Left)); }},
    };
    // Both render paths run the same steps, each from a state of its own.
    for (const RenderMode mode : {RenderMode::Placeholder, RenderMode::Direct}) {
        PlotState s = make_state(two_lines(), options(mode));
        std::optional<std::uint32_t> retired;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.act(s);
            ensure_frame_noting_retired(s, AREA.width, AREA.height, retired);
            ASSERT_TRUE(s.frame && s.frame_key);
            // The held frame never uses the id that was on screen before it, so the old image
            // stays up while the new one arrives.
            EXPECT_NE(s.frame_image_id(), retired);
            // Compared whole; a mismatch would print megabytes of escapes.
            EXPECT_TRUE(frame_bytes(*s.frame) == frame_bytes(fresh_frame(s, AREA.width, AREA.height, retired)));
        }
    }
}

// Frame after frame the placeholder cells of each of the two ids are kept
// while the region stays; a new id, a new region, a switch of render path
// or tmux must still give exactly the frame composed afresh.
TEST(PlotState, KeptCellsMatchAFreshComposition) {
    struct Step {
        const char* name;
        std::function<void(PlotState&)> act;
        std::uint16_t cols, rows;
    };
    const std::vector<Step> steps = {
        {"first frame", [](PlotState&) {}, 40, 20},
        {"chart changed", [](PlotState& s) { s.plot_mut().title = "one"; }, 40, 20},
        {"new image id",
         [](PlotState& s) {
             // A different id means no cell from the earlier frames can be kept as is.
             s.image_id = 0x01020304;
             s.mark_changed();
         },
         40, 20},
        {"same id again", [](PlotState& s) { s.plot_mut().title = "two"; }, 40, 20},
        {"narrower", [](PlotState&) {}, 30, 20},
        {"shorter", [](PlotState&) {}, 30, 12},
        {"inside tmux",
         [](PlotState& s) {
             s.in_tmux = true;
             s.mark_changed();
         },
         30, 12},
        {"direct path",
         [](PlotState& s) {
             s.mode = RenderMode::Direct;
             s.mark_changed();
         },
         30, 12},
        {"placeholders again",
         [](PlotState& s) {
             s.mode = RenderMode::Placeholder;
             s.mark_changed();
         },
         30, 12},
        {"pointer in",
         [](PlotState& s) {
             s.handle_event(mouse(MouseKind::Moved, {10, 5}));
         },
         30, 12},
    };
    // One state runs through every step, so each step starts from the cells the previous one kept.
    PlotState s = make_state(two_lines());
    std::optional<std::uint32_t> retired;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(s);
        ensure_frame_noting_retired(s, step.cols, step.rows, retired);
        ASSERT_TRUE(s.frame && s.frame_key);
        // The fresh frame is composed with the same retired id, so even the replacement of the old
        // image must match.
        EXPECT_TRUE(frame_bytes(*s.frame) == frame_bytes(fresh_frame(s, step.cols, step.rows, retired)));
    }
}

}  // namespace
}  // namespace vexlor_tui::state

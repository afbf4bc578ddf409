/*
 * Tests the widget layer that turns a PlotState into cells of a Buffer. The tests cover
 * render_notice's centred fallback text, splice_overlay laying labels over the frame, and
 * embed_transmit prefixing an escape onto one cell. They also cover PlotWidget drawing the held
 * frame on the placeholder and direct paths. Most checks compare row text or count cell updates
 * between buffers with diff. One test feeds every byte through a ScreenModel and a model of
 * kitty's image store to show that a chart stays on screen between frames, with at most two images
 * made.
 */
#include "vexlor_tui/widget.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "screen_model.hpp"
#include "vexlor_protocol/kitty.hpp"
#include "vexlor_testing/kitty_images.hpp"
#include "vexlor_tui/diff.hpp"
#include "vexlor_tui/terminal.hpp"

namespace vexlor_tui::widget {
namespace {

using state::OverlaySpan;
using state::PlotState;
using state::PlotStateOptions;
using vexlor_term::RenderMode;
using vexlor_term::compose::FrameOutput;

// Joins a row's symbols, dropping each cell's raw prefix so an embedded escape does not show in
// the text; y must lie inside the area, since cell() is dereferenced unchecked.
std::string row_text(const Buffer& b, std::uint16_t y) {
    std::string out;
    for (std::uint16_t x = b.area().x; x < b.area().right(); ++x) {
        const Cell& c = *b.cell(x, y);
        out += c.symbol().substr(c.raw_prefix_len());
    }
    return out;
}

vexlor_core::Plot line_plot() {
    vexlor_core::Plot p;
    // A single 2D series of three points on the Y axis, enough to compose a small frame quickly.
    p.add_line2d({0.0f, 1.0f, 2.0f}, {1.0f, 3.0f, 2.0f}, vexlor_core::Rgb{200, 80, 40}, 2.0f, std::string("a"),
                 vexlor_core::YAxis::Y);
    return p;
}

PlotState make_state(RenderMode mode) {
    PlotStateOptions o;
    o.mode = mode;
    // 4 x 8 pixel cells and the fixed id 77 keep the composed frames and id colours the same on
    // every run; the spare id is 78.
    o.cell_px = std::pair<std::uint16_t, std::uint16_t>{4, 8};
    o.image_id = 77;
    PlotState s(line_plot(), o);
    // Cleared after construction, so no escape is wrapped for tmux.
    s.in_tmux = false;
    return s;
}

TEST(RenderNotice, CentredLinesWithStyles) {
    Buffer b(Rect{0, 0, 90, 8});
    render_notice(b.area(), b);
    // (8 - 4) / 2 = 2 rows above; each line centred by its scalar count.
    EXPECT_EQ(row_text(b, 1), std::string(90, ' '));
    const std::string l1 = "Plotting requires a terminal that supports the Kitty graphics protocol.";
    // The width left over is split in half to the left with integer division, and any odd column
    // goes to the right.
    EXPECT_EQ(row_text(b, 2),
              std::string((90 - l1.size()) / 2, ' ') + l1 + std::string(90 - l1.size() - (90 - l1.size()) / 2, ' '));
    EXPECT_EQ(row_text(b, 3), std::string(90, ' '));
    const std::string l4 = "If yours does support it, force a path with VEXLOR_RENDER=placeholder|direct.";
    // Only the span of the last line is compared.
    EXPECT_EQ(row_text(b, 5).substr((90 - l4.size()) / 2, l4.size()), l4);
    // The first line is bold, the third plain, the fourth dim, and none of them sets a foreground
    // colour.
    EXPECT_EQ(b.cell(45, 2)->modifiers, Modifier::Bold);
    EXPECT_EQ(b.cell(45, 4)->modifiers, Modifier::None);
    EXPECT_EQ(b.cell(45, 5)->modifiers, Modifier::Dim);
    EXPECT_FALSE(b.cell(45, 2)->fg);
}

TEST(RenderNotice, SmallAreas) {
    struct Case {
        const char* name;
        Rect area;
        std::vector<std::string> rows;  // every row of a buffer that is exactly the area
    };
    // When the area has fewer rows than lines, the first rows are kept and each line is cut at the
    // area's width. A line wider than the area starts at the area's left edge, here x = 2, with no
    // centring.
    const std::vector<Case> cases = {
        {"two rows keep the first two lines", Rect{0, 0, 10, 2}, {"Plotting r", "          "}},
        {"one row", Rect{0, 0, 5, 1}, {"Plott"}},
        {"narrow area starts at its left edge", Rect{2, 1, 4, 4}, {"Plot", "    ", "Supp", "If y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b(c.area);
        render_notice(c.area, b);
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(row_text(b, static_cast<std::uint16_t>(c.area.y + r)), c.rows[r]);
    }
}

TEST(SpliceOverlay, OrderOverlapAndBounds) {
    const Style red{vexlor_core::Rgb{255, 0, 0}, std::nullopt, Modifier::None};
    // Spans are placed by position, not list order. A span that starts inside one already placed
    // on its row is skipped, and so is one at the very place of an earlier span.
    const std::vector<OverlaySpan> spans = {
        {"later", red, 0, 2},                       // starts inside "first": skipped
        {"first", red, 0, 0}, {"", red, 1, 0},      // empty: skipped
        {"tail", red, 0, 8},                        // cut at the area's edge
        {"row2", red, 2, 1},  {"gone", red, 3, 0},  // below the area
        {"gone", red, 1, 10},                       // right of the area
        {"x", red, 1, 3},     {"y", red, 1, 3},     // same place as "x", sorts after it: skipped
    };
    Buffer b(Rect{0, 0, 12, 4});
    // The area covers columns 1 to 10. "tail" at column 8 lands on x 9 and 10 and keeps "ta", and
    // "gone" at column 10 would start at x 11, outside the area.
    splice_overlay(spans, Rect{1, 0, 10, 3}, b);
    EXPECT_EQ(row_text(b, 0), " first   ta ");
    EXPECT_EQ(row_text(b, 1), "    x       ");
    EXPECT_EQ(row_text(b, 2), "  row2      ");
    EXPECT_EQ(row_text(b, 3), "            ");
    EXPECT_EQ(b.cell(1, 0)->fg, (vexlor_core::Rgb{255, 0, 0}));
}

TEST(SpliceOverlay, ControlCharactersNeverReachTheTerminal) {
    // A span holding an escape sequence and a BEL; neither ESC ] nor BEL may appear in the encoded
    // full redraw.
    const std::vector<OverlaySpan> spans = {{"a\x1b]52;c;aGk=\x07z", Style{}, 0, 0}};
    Buffer b(Rect{0, 0, 20, 1});
    splice_overlay(spans, b.area(), b);
    std::string bytes;
    encode_updates(full_redraw(b), bytes);
    EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
    EXPECT_EQ(bytes.find('\x07'), std::string::npos);
}

TEST(EmbedTransmit, PrefixesTheCellAndIgnoresOutside) {
    Buffer b(Rect{0, 0, 3, 2});
    b.set_stringn(0, 0, "ab", 3, Style{});
    // The escape bytes go in front of the cell's symbol, and its width stays 1.
    embed_transmit("ESC", 0, 0, b);
    EXPECT_EQ(b.cell(0, 0)->symbol(), "ESCa");
    EXPECT_EQ(b.cell(0, 0)->width(), 1);
    const Buffer before = b;
    // Points just past the buffer (x 3 on width 3, y 2 on height 2) leave every cell untouched.
    embed_transmit("ESC", 3, 0, b);
    embed_transmit("ESC", 0, 2, b);
    EXPECT_TRUE(diff(before, b).empty());
}

TEST(PlotWidget, EmptyAreaIsStoredAndDrawsNothing) {
    PlotState s = make_state(RenderMode::Placeholder);
    Buffer b(Rect{0, 0, 10, 4});
    // A zero-width area is still recorded in s.area, but nothing is composed or drawn.
    PlotWidget{}.render(Rect{2, 1, 0, 3}, b, s);
    EXPECT_EQ(s.area, (Rect{2, 1, 0, 3}));
    EXPECT_FALSE(s.frame);
    EXPECT_TRUE(diff(Buffer(Rect{0, 0, 10, 4}), b).empty());
}

TEST(PlotWidget, UnsupportedDrawsTheNotice) {
    PlotState s = make_state(RenderMode::Unsupported);
    Buffer b(Rect{0, 0, 100, 10});
    PlotWidget{}.render(b.area(), b, s);
    EXPECT_FALSE(s.frame);
    // With 10 rows, (10 - 4) / 2 puts the first notice line on row 3.
    EXPECT_NE(row_text(b, 3).find("Plotting requires"), std::string::npos);
}

TEST(PlotWidget, PlaceholderCellsOverlayAndTransmit) {
    PlotState s = make_state(RenderMode::Placeholder);
    s.set_overlay({OverlaySpan{"hi", Style{}, 0, 0}});
    // The area sits inside a larger buffer, so the test checks both that the frame fills exactly
    // the area and that cells outside it stay blank.
    const Rect area{1, 1, 6, 3};
    Buffer b(Rect{0, 0, 8, 5});
    PlotWidget{}.render(area, b, s);
    ASSERT_TRUE(s.frame);
    const auto& p = std::get<FrameOutput::Placeholder>(s.frame->kind);
    ASSERT_EQ(p.cells.size(), 3u);
    ASSERT_EQ(p.cells[0].size(), 6u);
    EXPECT_EQ(p.color, vexlor_protocol::id_color(77));
    // The transmit escape rides in front of the overlay character at the area's top-left.
    EXPECT_EQ(b.cell(1, 1)->symbol(), p.transmit + "h");
    EXPECT_EQ(b.cell(2, 1)->symbol(), "i");
    for (std::uint16_t r = 0; r < 3; ++r) {
        for (std::uint16_t c = 0; c < 6; ++c) {
            // The two cells covered by the overlay "hi" are checked above.
            if (r == 0 && c < 2) continue;
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            EXPECT_EQ(b.cell(1 + c, 1 + r)->symbol(), p.cells[r][c]);
            EXPECT_EQ(b.cell(1 + c, 1 + r)->fg, p.color);
            // Every frame cell is one column wide and coloured with the id's colour, which tells
            // the terminal which image it shows.
            EXPECT_EQ(b.cell(1 + c, 1 + r)->width(), 1);
        }
    }
    EXPECT_EQ(b.cell(0, 0)->symbol(), " ");
    EXPECT_EQ(b.cell(7, 4)->symbol(), " ");
}

TEST(PlotWidget, DirectEscapeAtTopLeft) {
    PlotState s = make_state(RenderMode::Direct);
    Buffer b(Rect{0, 0, 5, 2});
    PlotWidget{}.render(b.area(), b, s);
    ASSERT_TRUE(s.frame);
    const auto& d = std::get<FrameOutput::Direct>(s.frame->kind);
    // On the direct path the whole frame rides as one escape in front of the top-left blank; every
    // other cell stays blank.
    EXPECT_EQ(b.cell(0, 0)->symbol(), d.escape + " ");
    EXPECT_EQ(b.cell(1, 0)->symbol(), " ");
}

TEST(PlotWidget, UnchangedStateSendsNothingNewFrameSendsTheOtherId) {
    PlotState s = make_state(RenderMode::Placeholder);
    const Rect area{0, 0, 6, 3};
    Buffer first(area), second(area), third(area), fourth(area);
    // Rendering an unchanged state twice gives identical buffers, so the terminal is sent nothing.
    PlotWidget{}.render(area, first, s);
    PlotWidget{}.render(area, second, s);
    EXPECT_TRUE(diff(first, second).empty());
    // A change of the view: a new transmission under the other id, in the
    // top-left cell, and every cell in that id's colour.
    s.plot_mut().camera.zoom_by(1.1);
    PlotWidget{}.render(area, third, s);
    // Every cell changes: the new id's colour covers them all, and the top-left cell also carries
    // the new transmission.
    EXPECT_EQ(diff(second, third).size(), std::size_t{area.width} * area.height);
    EXPECT_EQ(third.cell(0, 0)->fg, vexlor_protocol::id_color(78));
    EXPECT_EQ(third.cell(5, 2)->fg, vexlor_protocol::id_color(78));
    // The next frame goes back to the first id: its cells are those of the first frame.
    s.plot_mut().camera.zoom_by(1.1);
    PlotWidget{}.render(area, fourth, s);
    // The fourth frame is under id 77 again, so only the top-left cell, with its new transmission,
    // differs from the first.
    const auto updates = diff(first, fourth);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].x, 0);
    EXPECT_EQ(updates[0].y, 0);
}

// Frame after frame, read by a model of kitty's image store between every
// two escapes and characters the viewer writes: once the first frame is in,
// the region always shows a whole chart, on both paths and inside tmux.
// Deleting the image before sending the next frame, or sending it under the
// id on screen (kitty drops the old image at the first chunk), would leave
// moments with no chart.
TEST(PlotWidget, TheChartNeverLeavesTheScreenBetweenFrames) {
    struct Case {
        const char* name;
        RenderMode mode;
        bool tmux;
    };
    const Case cases[] = {
        {"placeholder", RenderMode::Placeholder, false},
        {"direct", RenderMode::Direct, false},
        {"placeholder in tmux", RenderMode::Placeholder, true},
        {"direct in tmux", RenderMode::Direct, true},
    };
    // The changes mix view changes, plot edits and an overlay-only change that recomposes nothing.
    const std::vector<std::pair<const char*, std::function<void(PlotState&)>>> changes = {
        {"zoom", [](PlotState& s) { s.plot_mut().camera.zoom_by(1.1); }},
        {"title", [](PlotState& s) { s.plot_mut().title = "load"; }},
        {"overlay only",
         [](PlotState& s) {
             s.set_overlay({OverlaySpan{"hi", Style{}, 1, 2}});
         }},
        {"zoom out", [](PlotState& s) { s.plot_mut().camera.zoom_by(0.8); }},
        {"overlay gone, new data",
         [](PlotState& s) {
             s.set_overlay({});
             s.plot_mut().title = "load, 5 min";
         }},
    };
    // Big enough for a frame of several chunks: the terminal can draw
    // between two of them.
    constexpr std::uint16_t COLS = 20, ROWS = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotStateOptions o;
        o.mode = c.mode;
        // 12 x 24 pixel cells over 20 x 6 cells make a 240 x 144 pixel frame.
        o.cell_px = std::pair<std::uint16_t, std::uint16_t>{12, 24};
        o.image_id = 77;
        // A jagged line of many samples: a frame that compresses badly.
        vexlor_core::Plot plot;
        std::vector<float> xs, ys;
        for (int i = 0; i < 2000; ++i) {
            xs.push_back(static_cast<float>(i));
            // (i * 7919) % 101 jumps about within 0..100: i = 1 gives 41 and i = 2 gives 82, so
            // neighbouring samples rarely repeat.
            ys.push_back(static_cast<float>((i * 7919) % 101));
        }
        plot.add_line2d(std::move(xs), std::move(ys), vexlor_core::Rgb{200, 80, 40}, 1.0f, std::string("a"),
                        vexlor_core::YAxis::Y);
        PlotState s(std::move(plot), o);
        s.in_tmux = c.tmux;
        testing::ScreenModel screen(COLS, ROWS);
        kitty_reader::KittyImages kitty;
        std::size_t seen = 0;  // graphics escapes handed to the image model
        bool armed = false;    // the first frame is complete
        std::string step = "first frame";
        std::vector<std::string> blank;
        // On the direct path the kitty model is asked whether a direct image is shown. On the
        // placeholder path every placeholder cell's image must be shown. A step with a blank
        // moment is noted only once.
        const auto check = [&] {
            bool shown = false;
            if (c.mode == RenderMode::Direct) {
                shown = kitty.direct_shown();
            } else {
                shown = true;
                for (std::uint16_t y = 0; y < ROWS; ++y)
                    for (std::uint16_t x = 0; x < COLS; ++x) {
                        const testing::ScreenCell& cell = screen.at(x, y);
                        // Only cells that start with kitty's placeholder character show an image.
                        if (!cell.text.starts_with("\U0010EEEE")) continue;
                        const vexlor_core::Rgb rgb = cell.fg.value_or(vexlor_core::Rgb{});
                        // The id is read from the 24-bit foreground colour as r << 16 | g << 8 |
                        // b; a colour of {0, 0, 77} reads as 77.
                        const std::uint32_t id = std::uint32_t{rgb.r} << 16 | std::uint32_t{rgb.g} << 8 | rgb.b;
                        shown = shown && kitty.virtual_shown(id);
                    }
            }
            if (armed && !shown && (blank.empty() || blank.back() != step)) blank.push_back(step);
        };
        screen.after_each_step = [&] {
            // Each new graphics escape is applied to the kitty model with `check` passed in, so
            // the chart is also checked partway through a multi-chunk escape.
            for (; seen < screen.graphics.size(); ++seen) kitty.apply(screen.graphics[seen].escape, check);
            check();
        };
        // A fixed 20 x 6 terminal whose writes all go into the screen model, so every byte is read
        // in order.
        struct ModelBackend final : public Backend {
            testing::ScreenModel& screen;
            explicit ModelBackend(testing::ScreenModel& m) : screen(m) {}
            std::error_code write(std::string_view bytes) override {
                screen.apply(bytes);
                return {};
            }
            std::error_code flush() override { return {}; }
            std::expected<TermSize, std::error_code> size() override { return TermSize{COLS, ROWS}; }
            std::expected<std::optional<Event>, std::error_code> poll_event(std::chrono::milliseconds) override {
                return std::nullopt;
            }
            void restore() override {}
        } backend(screen);
        Terminal terminal(backend);
        const auto draw = [&](Rect area, Buffer& b) { PlotWidget{}.render(area, b, s); };
        // The first draw runs before arming, so the blank screen before the first frame is
        // complete is not counted.
        ASSERT_FALSE(terminal.draw(draw));
        armed = true;
        check();
        ASSERT_TRUE(blank.empty()) << "the first frame is not on screen";
        const auto* d = std::get_if<FrameOutput::Direct>(&s.frame->kind);
        const auto* p = std::get_if<FrameOutput::Placeholder>(&s.frame->kind);
        // A frame of one command would leave no moment between chunks, so the test would prove
        // nothing.
        ASSERT_GE(kitty_reader::commands(d ? d->escape : p->transmit).size(), 2u) << "a frame of one chunk";
        for (const auto& [name, change] : changes) {
            step = name;
            change(s);
            ASSERT_FALSE(terminal.draw(draw));
        }
        EXPECT_TRUE(blank.empty()) << "no chart on screen during: " << fmt::format("{}", fmt::join(blank, ", "));
        // Two ids in turn, so at most two images were ever made.
        EXPECT_LE(kitty.image_count(), 2u);
    }
}

TEST(PlotWidget, FrameLargerThanAreaIsCut) {
    PlotState s = make_state(RenderMode::Placeholder);
    Buffer big(Rect{0, 0, 8, 4});
    PlotWidget{}.render(big.area(), big, s);  // composes 8 x 4
    // Draw the cached 8 x 4 frame into a smaller area by keeping the key.
    Buffer small(Rect{0, 0, 8, 4});
    // Overwriting the key with 3 x 2 and the current generation makes the widget reuse the 8 x 4
    // frame for a 3 x 2 area, which it must clip.
    s.frame_key = state::FrameKey{s.generation(), 3, 2, 1.0};
    PlotWidget{}.render(Rect{0, 0, 3, 2}, small, s);
    EXPECT_NE(small.cell(2, 1)->symbol(), " ");
    EXPECT_EQ(small.cell(3, 1)->symbol(), " ");
    EXPECT_EQ(small.cell(2, 2)->symbol(), " ");
}

}  // namespace
}  // namespace vexlor_tui::widget

/*
 * Tests frame composition for the kitty graphics paths by parsing the escape strings that
 * compose_frame, encode_frame_into and close_cut_frame produce. Every test starts from request(),
 * then changes single fields of it. unwrap_tmux undoes passthrough wrapping so a wrapped frame can
 * be compared with an unwrapped one. data_chunks keeps only commands that carry image data, so
 * their pixels can be decoded and compared with a reference render. sent flattens any output into
 * one string, so two outputs compare with a single EXPECT_EQ.
 */
#include "vexlor_term/compose.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vexlor_protocol/kitty.hpp"
#include "vexlor_testing/kitty_reader.hpp"
#include "vexlor_testing/render.hpp"

namespace {

using namespace vexlor_term;
using namespace vexlor_term::compose;

// Undoes tmux passthrough wrapping; nothing when `s` is not wrapped.
std::optional<std::string> unwrap_tmux(std::string_view s) {
    if (!s.starts_with("\x1bPtmux;") || !s.ends_with("\x1b\\")) return std::nullopt;
    // 7 is the length of "\x1bPtmux;" and 9 is those 7 bytes plus the two-byte terminator, so only
    // the body is left.
    s = s.substr(7, s.size() - 9);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == '\x1b') {
            // Inside the body every ESC must come doubled. A lone ESC, including one at the very
            // end, means the text was not wrapped that way, so the result is nullopt. Otherwise
            // ++i skips the second ESC of the pair.
            if (i + 1 == s.size() || s[i + 1] != '\x1b') return std::nullopt;
            ++i;
        }
    }
    return out;
}

// Deletions and other payload-free commands are dropped, so kitty_reader::pixels sees only the
// chunks that transmit the image.
std::vector<kitty_reader::Command> data_chunks(std::string_view escape) {
    std::vector<kitty_reader::Command> out;
    for (auto& c : kitty_reader::commands(escape))
        if (c.has_payload) out.push_back(std::move(c));
    return out;
}

// The base request is 80 columns by 20 rows of 12x24-pixel cells, which is 960x480 pixels at full
// scale, with image id 77.
FrameRequest request(RenderMode mode) {
    FrameRequest r;
    r.mode = mode;
    r.image_id = 77;
    r.cols = 80;
    r.rows = 20;
    r.cell_w = 12;
    r.cell_h = 24;
    return r;
}

TEST(ComposeFrame, DirectPathSizesAndFraming) {
    const vexlor_core::Plot plot;
    // Expected sizes in the cases: a scale of 0.01 is raised to 0.05, giving 960*0.05 = 48 by
    // 480*0.05 = 24. A zero cell size counts as 1 pixel, giving 80x20. No cells still gives 1x1.
    // Three 1-pixel columns at half scale give 1.5 pixels, rounded to 2.
    struct Case {
        const char* name;
        double scale;
        std::uint16_t cols, rows, cell_w, cell_h;
        bool replace;
        std::size_t w, h;
        double drawn_scale;
    } cases[] = {
        {"full size", 1.0, 80, 20, 12, 24, false, 960, 480, 1.0},
        {"half scale keeps the cell region", 0.5, 80, 20, 12, 24, false, 480, 240, 0.5},
        {"scale clamped up", 0.01, 80, 20, 12, 24, false, 48, 24, 0.05},
        {"scale clamped down", 2.0, 80, 20, 12, 24, true, 960, 480, 1.0},
        {"zero cell size", 1.0, 80, 20, 0, 0, true, 80, 20, 1.0},
        {"no cells", 1.0, 0, 0, 12, 24, false, 1, 1, 1.0},
        {"halves round up", 0.5, 3, 1, 1, 1, false, 2, 1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRequest r = request(RenderMode::Direct);
        r.scale = c.scale;
        r.cols = c.cols;
        r.rows = c.rows;
        r.cell_w = c.cell_w;
        r.cell_h = c.cell_h;
        r.replace = c.replace;
        const FrameOutput out = compose_frame(plot, r);
        const auto* direct = std::get_if<FrameOutput::Direct>(&out.kind);
        ASSERT_NE(direct, nullptr);
        // s and v carry the scaled pixel size while c and r keep the full cell region. So at half
        // scale the case expects s=480,v=240 but still c=80,r=20.
        const std::string keys =
            fmt::format("\x1b_Gq=2,i=77,p=77,a=T,f=32,o=z,z=-1,s={},v={},c={},r={},C=1,", c.w, c.h, c.cols, c.rows);
        // Between the cursor save "\x1b[s" and the transmission, a frame without replace first
        // deletes image 77. With replace it goes straight to the transmission.
        EXPECT_TRUE(
            direct->escape.starts_with(c.replace ? "\x1b[s" + keys : "\x1b[s\x1b_Ga=d,d=i,i=77,q=2\x1b\\" + keys));
        EXPECT_TRUE(direct->escape.ends_with("\x1b\\\x1b[u"));
        // The decoded chunks must equal a reference render at the expected size and at the scale
        // actually drawn after clamping.
        EXPECT_EQ(kitty_reader::pixels(data_chunks(direct->escape)),
                  vexlor_testing::render(plot, c.w, c.h, c.drawn_scale).rgba());
    }
}

// The order of the graphics commands in a frame: what is deleted before and
// after the chunks that transmit the image.
TEST(ComposeFrame, ARetiredImageGoesOnlyAfterTheNewOneIsPlaced) {
    const vexlor_core::Plot plot;
    struct Case {
        const char* name;
        RenderMode mode;
        bool replace;
        std::optional<std::uint32_t> retire;
        std::vector<std::string> order;  // "del N" for a deletion, "77" for each chunk of the image
    } cases[] = {
        {"direct, first frame", RenderMode::Direct, false, std::nullopt, {"del 77", "77"}},
        {"direct, replace", RenderMode::Direct, true, std::nullopt, {"77"}},
        {"direct, taking the place of 76", RenderMode::Direct, false, 76, {"77", "del 76"}},
        {"direct, replace, taking the place of 76", RenderMode::Direct, true, 76, {"77", "del 76"}},
        {"placeholder: the cells change images", RenderMode::Placeholder, false, 76, {"77"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRequest r = request(c.mode);
        r.replace = c.replace;
        r.retire_id = c.retire;
        const FrameOutput out = compose_frame(plot, r);
        const auto* d = std::get_if<FrameOutput::Direct>(&out.kind);
        const auto* p = std::get_if<FrameOutput::Placeholder>(&out.kind);
        std::vector<std::string> order;
        // Direct frames are read from the escape and placeholder frames from their transmission
        // string.
        for (const auto& command : kitty_reader::commands(d ? d->escape : p->transmit)) {
            // "a=d,d=i,i=" is 10 characters long, so substr(10, ...) takes the deleted id up to
            // the next comma. Every other command counts as a chunk of image 77.
            std::string what = command.control.starts_with("a=d,d=i,i=")
                                   ? "del " + command.control.substr(10, command.control.find(',', 10) - 10)
                                   : "77";
            // Runs of equal entries collapse to one, so the many chunks of one transmission show
            // up as a single "77".
            if (order.empty() || order.back() != what) order.push_back(what);
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST(ComposeFrame, DirectPathInsideTmuxIsWrapped) {
    const vexlor_core::Plot plot;
    FrameRequest r = request(RenderMode::Direct);
    const FrameOutput plain = compose_frame(plot, r);
    r.in_tmux = true;
    const FrameOutput wrapped = compose_frame(plot, r);
    const std::string& esc = std::get<FrameOutput::Direct>(wrapped.kind).escape;
    // The passthrough opener is followed by the cursor save with its ESC doubled.
    EXPECT_TRUE(esc.starts_with("\x1bPtmux;\x1b\x1b[s"));
    // Unwrapping must give back exactly the plain frame, so inside tmux the wrapping is the only
    // change.
    EXPECT_EQ(unwrap_tmux(esc), std::get<FrameOutput::Direct>(plain.kind).escape);
}

TEST(ComposeFrame, PlaceholderPath) {
    const vexlor_core::Plot plot;
    FrameRequest r = request(RenderMode::Placeholder);
    r.scale = 0.5;
    // 16777216 + 4242 is 0x01001092, an id that does not fit in 24 bits.
    r.image_id = 16777216 + 4242;
    for (const bool tmux : {false, true}) {
        SCOPED_TRACE(tmux);
        r.in_tmux = tmux;
        const FrameOutput out = compose_frame(plot, r);
        const auto* p = std::get_if<FrameOutput::Placeholder>(&out.kind);
        ASSERT_NE(p, nullptr);
        const vexlor_protocol::PlaceholderCells want = vexlor_protocol::kitty_placeholder_cells_with_id(
            vexlor_testing::render(plot, 480, 240, 0.5), 80, 20, r.image_id);
        // Inside tmux the transmission is wrapped; the cells never are.
        EXPECT_EQ(tmux ? unwrap_tmux(p->transmit) : std::optional(p->transmit), want.transmit);
        EXPECT_EQ(p->cells, want.cells);
        // 0, 16 and 146 are the id's low three bytes 0x00, 0x10 and 0x92.
        EXPECT_EQ(p->color, (vexlor_core::Rgb{0, 16, 146}));
        // One entry per row, each holding one string per cell: 20 rows of 80.
        ASSERT_EQ(p->cells.size(), 20u);
        EXPECT_EQ(p->cells[0].size(), 80u);
        // Half scale halves the pixels to 480x240, while the transmission still names the full
        // 80x20 cell region.
        EXPECT_NE(want.transmit.find("s=480,v=240,c=80,r=20,"), std::string::npos);
    }
}

TEST(ComposeFrame, UnsupportedGivesNothing) {
    const vexlor_core::Plot plot;
    FrameRequest r = request(RenderMode::Unsupported);
    r.in_tmux = true;
    // Even with in_tmux set, Unsupported yields no escape at all to wrap.
    EXPECT_TRUE(std::holds_alternative<FrameOutput::Unsupported>(compose_frame(plot, r).kind));
}

// What a composed frame sends, as one comparable string.
std::string sent(const FrameOutput& f) {
    // The "direct:" and "placeholder:" prefixes keep outputs of different kinds from comparing
    // equal by their bytes alone.
    if (const auto* d = std::get_if<FrameOutput::Direct>(&f.kind)) return "direct:" + d->escape;
    if (const auto* p = std::get_if<FrameOutput::Placeholder>(&f.kind)) {
        std::string out = "placeholder:" + p->transmit + "|";
        // A '|' after each row makes a different split into rows show up in the comparison.
        for (const auto& row : p->cells) {
            for (const auto& cell : row) out += cell;
            out += "|";
        }
        return out + fmt::format("{},{},{}", p->color.r, p->color.g, p->color.b);
    }
    return "unsupported";
}

// Encoding into a held frame gives exactly encode_frame's result: the cells
// are kept only when the caller says they fit and their shape and colour
// agree; a wrong word from the caller is caught where that is cheap.
TEST(EncodeFrameInto, SameAsEncodeFrame) {
    vexlor_core::Plot plot;
    plot.title = "held";
    const vexlor_core::Framebuffer frame = vexlor_testing::render(plot, 480, 240, 1.0);
    // The held frame is a placeholder frame whose id needs more than 24 bits.
    const FrameRequest held = [] {
        FrameRequest r = request(RenderMode::Placeholder);
        r.image_id = 16777216 + 4242;
        return r;
    }();
    // Copies the held request and applies one change to the copy, so each case differs from held
    // in exactly one field.
    const auto with = [&](auto change) {
        FrameRequest r = held;
        change(r);
        return r;
    };
    struct Case {
        const char* name;
        FrameRequest next;
        // same_cells is the caller's claim that the held cells still fit. The "caller wrong" cases
        // claim so while the region or id changed, and they must still match encode_frame.
        bool same_cells;
    } cases[] = {
        {"same id and region", held, true},
        {"same, but the caller says otherwise", held, false},
        {"inside tmux", with([](FrameRequest& r) { r.in_tmux = true; }), true},
        {"narrower, caller wrong", with([](FrameRequest& r) { r.cols = 79; }), true},
        {"shorter, caller wrong", with([](FrameRequest& r) { r.rows = 19; }), true},
        {"new id, caller wrong", with([](FrameRequest& r) { r.image_id = 16777216 + 4243; }), true},
        {"direct path", with([](FrameRequest& r) { r.mode = RenderMode::Direct; }), true},
        {"unsupported", with([](FrameRequest& r) { r.mode = RenderMode::Unsupported; }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh output encoded for held, then re-encodes it in place for
        // the case's request.
        FrameOutput out = encode_frame(frame, held);
        encode_frame_into(frame, c.next, out, c.same_cells);
        EXPECT_EQ(sent(out), sent(encode_frame(frame, c.next)));
    }
    // A held direct frame is replaced whatever the caller says.
    FrameOutput out = encode_frame(frame, with([](FrameRequest& r) { r.mode = RenderMode::Direct; }));
    // The held output is direct here, and even with same_cells true it must turn into the
    // placeholder frame that encode_frame gives.
    encode_frame_into(frame, held, out, true);
    EXPECT_EQ(sent(out), sent(encode_frame(frame, held)));
}

// The test helper that lets outputs of two processes be compared: it must
// take the ids away and nothing else.
TEST(RenumberImageIds, TakesAwayTheIdsAndNothingElse) {
    vexlor_core::Plot flat, rising;
    // The two plots differ only in their y values, so any difference between their frames comes
    // from the image content.
    flat.add_line2d({0.0f, 1.0f}, {1.0f, 1.0f}, vexlor_core::Rgb{200, 80, 40}, 2.0f, std::nullopt,
                    vexlor_core::YAxis::Y);
    rising.add_line2d({0.0f, 1.0f}, {0.0f, 1.0f}, vexlor_core::Rgb{200, 80, 40}, 2.0f, std::nullopt,
                      vexlor_core::YAxis::Y);
    // Builds what a terminal would receive: the direct escape as it is, or the placeholder
    // transmission followed by each row coloured with the id colour and reset by "\x1b[39m".
    const auto bytes = [&](RenderMode mode, std::uint32_t id, const vexlor_core::Plot& plot) {
        FrameRequest r = request(mode);
        // A 6x2-cell region keeps the frames short.
        r.cols = 6;
        r.rows = 2;
        r.image_id = id;
        const FrameOutput out = compose_frame(plot, r);
        if (const auto* d = std::get_if<FrameOutput::Direct>(&out.kind)) return d->escape;
        const auto& p = std::get<FrameOutput::Placeholder>(out.kind);
        std::string s = p.transmit;
        for (const auto& row : p.cells) {
            s += fmt::format("\x1b[38;2;{};{};{}m", p.color.r, p.color.g, p.color.b);
            for (const auto& cell : row) s += cell;
            s += "\x1b[39m\n";
        }
        return s;
    };
    for (const RenderMode mode : {RenderMode::Direct, RenderMode::Placeholder}) {
        SCOPED_TRACE(mode == RenderMode::Direct ? "direct" : "placeholder");
        // id 5 is the reference that the large ids are renumbered against.
        const std::string small = bytes(mode, 5, flat);
        // Top bytes 0xC3 and 0x01: a third combining mark on every cell.
        const std::string a = bytes(mode, 0xC3A51234, flat);
        const std::string b = bytes(mode, 0x01000007, flat);
        EXPECT_EQ(kitty_reader::renumber_image_ids(a), kitty_reader::renumber_image_ids(small));
        EXPECT_EQ(kitty_reader::renumber_image_ids(b), kitty_reader::renumber_image_ids(small));
        // A different plot under the same id must still differ after renumbering, so only the ids
        // are removed and not the image.
        EXPECT_NE(kitty_reader::renumber_image_ids(a),
                  kitty_reader::renumber_image_ids(bytes(mode, 0xC3A51234, rising)));
        // Renumbering turns the frame's id into 1: it gives exactly the bytes composed with id 1.
        EXPECT_EQ(kitty_reader::renumber_image_ids(a), bytes(mode, 1, flat));
    }
}

// Worked bytes: the string terminator, then an empty last chunk; inside
// tmux first tmux's own terminators (an ESC doubled as tmux reads it inside
// its passthrough, then the passthrough's end), then the same bytes passed
// through.
TEST(CloseCutFrame, EndsTheStringThenTheTransmission) {
    struct Case {
        const char* name;
        bool in_tmux;
        std::string want;
    } cases[] = {
        {"outside tmux", false, "\x1b\\\x1b_Gq=2,m=0;\x1b\\"},
        {"inside tmux", true,
         "\x1b\x1b\\\x1b\\"
         "\x1bPtmux;\x1b\x1b\\\x1b\x1b_Gq=2,m=0;\x1b\x1b\\\x1b\\"},
    };
    // The tmux case ends with tmux_wrap_with applied to the outside bytes. Each of their three
    // ESCs is doubled inside "\x1bPtmux;" ... "\x1b\\".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(close_cut_frame(c.in_tmux), c.want);
    }
}

}  // namespace

/*
 * Tests the still-frame path: picking a cell size from options or the terminal, shrinking frames
 * and cells to the pixel limits, turning a composed frame into the bytes of a still image, and the
 * whole render_static call. The end-to-end tests redirect the process's real stdout, so each
 * call's output can be compared byte for byte with what compose_frame and still_bytes produce for
 * the same image id. NEXT_IMAGE_ID is shared global state: each test reads it before rendering and
 * expects each render_static call to take exactly one id.
 */
#include "vexlor/render.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vexlor/app.hpp"
#include "vexlor/build.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_term/ids.hpp"

namespace vexlor::render {
namespace {

using vexlor_term::RenderMode;
using vexlor_term::compose::FrameOutput;

TEST(StillCells, OptionsThenTerminalThenFallback) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> w, h;
        std::optional<Cells> terminal;
        Cells out;
    };
    // A given size beats the terminal, and the terminal beats the 80x22 fallback. Terminal sizes
    // lose two rows but keep at least eight, so 100x40 gives 100x38 and 100x9 gives 100x8. A given
    // zero becomes one.
    const Case cases[] = {
        {"terminal minus two rows", {}, {}, Cells{100, 40}, {100, 38}},
        {"at least eight rows", {}, {}, Cells{100, 9}, {100, 8}},
        {"tiny terminal", {}, {}, Cells{10, 1}, {10, 8}},
        {"failed query", {}, {}, {}, {80, 22}},
        {"given size wins", 40, 10, Cells{100, 40}, {40, 10}},
        {"zero width is one column", 0, {}, {}, {1, 22}},
        {"zero height is one row", {}, 0, Cells{100, 40}, {100, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(still_cells(c.w, c.h, c.terminal), c.out);
    }
}

TEST(FitFrameLimit, ShrinksOnlyWhatCameFromTheTerminal) {
    struct Case {
        const char* name;
        Cells in;
        std::uint16_t cell_w, cell_h;
        bool cols_free, rows_free;
        Cells out;
    };
    // Worked case: 682 columns of 12 px and 341 rows of 24 px are both 8184 px, so a huge terminal
    // shrinks to a square frame. Only sides flagged as free, meaning they came from the terminal,
    // may change.
    const Case cases[] = {
        {"a real terminal is untouched", {200, 50}, 12, 24, true, true, {200, 50}},
        {"huge window: both sides shrink alike to the pixel limit", {65535, 65535}, 12, 24, true, true, {682, 341}},
        {"one-pixel cells: the cell counts are capped", {65535, 65535}, 1, 1, true, true, {2048, 1024}},
        {"the width was given: only the rows shrink", {100, 65535}, 12, 24, false, true, {100, 682}},
        {"a wide given width leaves fewer rows", {1365, 65535}, 12, 24, false, true, {1365, 170}},
        {"the height was given: only the columns shrink", {65535, 682}, 12, 24, true, false, {341, 682}},
        {"nothing came from the terminal", {9999, 9999}, 12, 24, false, false, {9999, 9999}},
        {"huge cells keep at least one cell", {5, 5}, 65535, 65535, true, true, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Cells out = fit_frame_limit(c.in, c.cell_w, c.cell_h, c.cols_free, c.rows_free);
        EXPECT_EQ(out, c.out);
        // The pixel check applies only when something could shrink. A 1x1 result is exempt,
        // because cells too big for any frame cannot go lower.
        if (c.cols_free || c.rows_free) {
            const std::uint64_t w = std::uint64_t{out.cols} * c.cell_w, h = std::uint64_t{out.rows} * c.cell_h;
            EXPECT_TRUE(frame_fits(w, h) || (out.cols == 1 && out.rows == 1)) << w << "x" << h;
        }
    }
}

TEST(FitCellLimit, ScalesDownOnlyACellNoFrameCouldHold) {
    using vexlor_term::detect::CellPx;
    struct Case {
        const char* name;
        CellPx in;
        CellPx out;
    };
    // Cells are scaled by one factor until their area fits, so 60000x30000 keeps its 2:1 shape as
    // 11585x5792. A single side past the side limit is cut on its own, as in 65535x2 becoming
    // 16384x1.
    const Case cases[] = {
        {"a real cell", {12, 24}, {12, 24}},
        {"a large cell that still fits", {8192, 8192}, {8192, 8192}},
        {"too much area: both sides by the same factor", {65535, 65535}, {8192, 8192}},
        {"too much area, uneven", {60000, 30000}, {11585, 5792}},
        {"too wide: the side limit decides", {65535, 2}, {16384, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CellPx out = fit_cell_limit(c.in);
        EXPECT_EQ(out, c.out);
        EXPECT_TRUE(frame_fits(out.width, out.height));
    }
}

TEST(StillBytes, DirectMakesRoomThenPlacesAtTheTop) {
    const FrameOutput f{FrameOutput::Direct{"<esc>"}};
    // The frame first prints n newlines, so the terminal scrolls to make room. It then moves up n
    // rows, writes the image at the top of that space, and moves back down n rows.
    EXPECT_EQ(still_bytes(f, 5), "\n\n\n\n\n\x1b[5A<esc>\x1b[5B");
    EXPECT_EQ(still_bytes(f, 1), "\n\x1b[1A<esc>\x1b[1B");
}

TEST(StillBytes, PlaceholderRowsInTheIdColour) {
    const FrameOutput f{FrameOutput::Placeholder{"<tx>", {{"a", "b"}, {"c", "d"}, {"e", "f"}}, {0, 16, 146}}};
    // Each placeholder row is wrapped in the foreground colour from the frame, then reset with 39m
    // and ended with a newline. The transmit bytes come first.
    EXPECT_EQ(still_bytes(f, 3),
              "<tx>"
              "\x1b[38;2;0;16;146mab\x1b[39m\n"
              "\x1b[38;2;0;16;146mcd\x1b[39m\n"
              "\x1b[38;2;0;16;146mef\x1b[39m\n");
}

TEST(StillBytes, UnsupportedIsAFatalInternalError) {
    try {
        still_bytes(FrameOutput{FrameOutput::Unsupported{}}, 3);
        FAIL() << "no fatal error";
    } catch (const vexlor_core::FatalError& e) {
        // main puts "internal error: " in front of every fatal message once.
        EXPECT_STREQ(e.what(), "entered unreachable code: unsupported terminals are rejected in main");
    }
}

// ---- render_static end to end ----------------------------------------------------

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // Only the pointer to name is kept, not a copy, so the name must outlive the object. The
    // string literals used here do.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs `fn` with standard output sent to a temporary file; returns its bytes.
template <class Fn>
std::string capture_stdout(Fn fn) {
    // Flushing before the redirect keeps earlier buffered output out of the capture. Flushing
    // after fn moves its buffered output into the file before stdout is restored.
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(tmp), STDOUT_FILENO);
    fn();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::rewind(tmp);
    std::string out;
    char buf[65536];
    // Reads back in 64 KiB chunks until fread returns zero.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, tmp)) > 0;) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

vexlor_core::Plot small_plot() {
    return build::build_plot(build::kind::Line{}, *input::parse("1,2\n2,3\n3,1", std::nullopt, false));
}

// Takes six bits per base64 character and emits a byte once eight or more bits are pending. Worked
// case: "TQ==" gives 19 then 16, so acc is 1232 with 12 bits; shifting right by 4 gives 77, which
// is 'M'. Any other character, padding included, is skipped.
std::string b64_decode(std::string_view s) {
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;  // '=' padding
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// The announced s= and v= of the first graphics chunk and the size of the
// inflated payload of all chunks that transmit (a=d deletions carry none).
struct Payload {
    std::size_t s = 0, v = 0, inflated = 0;
};
// Scans each sequence from ESC _ G to ESC \. The control keys sit between the G and the first ';',
// and the base64 body sits between that ';' and the terminator. Only chunks with a body and no a=d
// add to the body, and s= and v= are taken from the first such chunk that carries s=.
Payload decode_payload(const std::string& bytes) {
    Payload p;
    std::string b64;
    for (std::size_t pos = 0; (pos = bytes.find("\x1b_G", pos)) != std::string::npos;) {
        const std::size_t semi = bytes.find(';', pos);
        const std::size_t end = bytes.find("\x1b\\", pos);
        if (end == std::string::npos) break;
        const std::string keys = bytes.substr(pos + 3, std::min(semi, end) - pos - 3);
        if (keys.find("a=d") == std::string::npos && semi < end) {
            if (const auto k = keys.find("s="); k != std::string::npos && p.s == 0) {
                p.s = std::stoul(keys.substr(k + 2));
                p.v = std::stoul(keys.substr(keys.find("v=") + 2));
            }
            b64 += bytes.substr(semi + 1, end - semi - 1);
        }
        pos = end;
    }
    const std::string z = b64_decode(b64);
    // The 16 spare bytes let an oversized payload still inflate, so it shows up as a size
    // mismatch. If it did not fit, uncompress would fail and inflated would stay 0.
    std::vector<unsigned char> out(p.s * p.v * 4 + 16);
    uLongf len = out.size();
    if (uncompress(out.data(), &len, reinterpret_cast<const Bytef*>(z.data()), z.size()) == Z_OK) p.inflated = len;
    return p;
}

TEST(RenderStatic, WritesTheComposedFrameByteForByte) {
    struct Case {
        const char* name;
        RenderMode mode;
        std::optional<std::string> tmux;
    };
    const Case cases[] = {
        {"direct", RenderMode::Direct, {}},
        {"direct in tmux", RenderMode::Direct, "/tmp/tmux-0/default,1,0"},
        {"placeholder", RenderMode::Placeholder, {}},
        {"placeholder in tmux", RenderMode::Placeholder, "x"},
    };
    const vexlor_core::Plot plot = small_plot();
    const auto cell = vexlor_term::detect::detect_cell_px(12, 24);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvVar tmux("TMUX", c.tmux);
        // The id is read before rendering, so the expected frame below can be composed with the
        // same image id.
        const std::uint32_t id = vexlor_term::ids::NEXT_IMAGE_ID.load();
        std::expected<void, IoError> r;
        // r is assigned inside the lambda, so it is checked only after stdout is restored.
        const std::string got = capture_stdout([&] { r = render_static(plot, c.mode, 4, 3); });
        ASSERT_TRUE(r.has_value()) << r.error().message;
        EXPECT_EQ(vexlor_term::ids::NEXT_IMAGE_ID.load(), id + 1);

        vexlor_term::compose::FrameRequest req;
        req.image_id = id;
        req.cols = 4;
        req.rows = 3;
        req.cell_w = cell.width;
        req.cell_h = cell.height;
        req.mode = c.mode;
        req.replace = true;  // a still frame deletes nothing
        req.in_tmux = c.tmux.has_value();
        // The captured output must equal still_bytes for a frame composed by hand from the same
        // id, size, cell, mode and TMUX presence.
        EXPECT_EQ(got, still_bytes(vexlor_term::compose::compose_frame(plot, req), 3));

        EXPECT_NE(got.find(fmt::format("i={},", id)), std::string::npos);
        EXPECT_EQ(got.find("a=d"), std::string::npos) << "a still frame deleted an image";
        // A direct placement leaves the cursor where it was (C=1); the
        // cursor moves around it are the still frame's own.
        EXPECT_EQ(got.find(",c=4,r=3,C=1,m=") != std::string::npos, c.mode == RenderMode::Direct);
        if (c.mode == RenderMode::Direct) {
            // Seven bytes are three newlines plus ESC[3A, and the last four bytes are ESC[3B.
            EXPECT_EQ(got.substr(0, 7), "\n\n\n\x1b[3A");
            EXPECT_EQ(got.substr(got.size() - 4), "\x1b[3B");
        } else {
            // The placeholder colour carries the image id's low three bytes as red, green and
            // blue. Exactly one placeholder line per row is expected.
            const auto color = fmt::format("\x1b[38;2;{};{};{}m", (id >> 16) & 255, (id >> 8) & 255, id & 255);
            std::size_t lines = 0;
            for (std::size_t pos = 0; (pos = got.find(color, pos)) != std::string::npos; ++pos) ++lines;
            EXPECT_EQ(lines, 3u);
            EXPECT_EQ(got.substr(got.size() - 6), "\x1b[39m\n");
        }
        const Payload p = decode_payload(got);
        // The payload holds 4 bytes per pixel for a 4x3-cell frame, so its inflated size is s
        // times v times 4.
        EXPECT_EQ(p.s, 4u * cell.width);
        EXPECT_EQ(p.v, 3u * cell.height);
        EXPECT_EQ(p.inflated, p.s * p.v * 4);
    }
}

TEST(RenderStatic, ConsecutiveFramesTakeConsecutiveIds) {
    const vexlor_core::Plot plot = small_plot();
    const std::uint32_t id = vexlor_term::ids::NEXT_IMAGE_ID.load();
    const std::string got = capture_stdout([&] {
        // A failing ASSERT here only leaves the lambda. Both ids must still appear in the joint
        // capture.
        ASSERT_TRUE(render_static(plot, RenderMode::Placeholder, 1, 1).has_value());
        ASSERT_TRUE(render_static(plot, RenderMode::Placeholder, 1, 1).has_value());
    });
    EXPECT_NE(got.find(fmt::format("i={},", id)), std::string::npos);
    EXPECT_NE(got.find(fmt::format("i={},", id + 1)), std::string::npos);
}

TEST(RenderStatic, AClosedPipeIsAnErrorNotASignal) {
    int fds[2];
    // With the read end closed, every write to the pipe fails. The test expects render_static to
    // return that failure as an error value, not to end the process with SIGPIPE.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    const auto r = render_static(small_plot(), RenderMode::Direct, 2, 1);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fds[1]);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "Broken pipe (os error 32)");
}

}  // namespace
}  // namespace vexlor::render

#include "vexlor_tui/diff.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "screen_model.hpp"

namespace vexlor_tui {
namespace {

using testing::ScreenModel;

std::string bytes_of(const std::vector<CellUpdate>& updates) {
    std::string out;
    encode_updates(updates, out);
    return out;
}

// A buffer of random text runs: narrow, wide and combined characters in a
// few styles, the way widgets fill one.
Buffer random_buffer(Rect area, std::mt19937& rng) {
    static const char* const GLYPHS[] = {"a", "b", "\xe4\xb8\xad", "e\xcc\x81", "\xe2\x94\x80", " "};
    static const Style STYLES[] = {
        {},
        {vexlor_core::Rgb{255, 0, 0}, std::nullopt, Modifier::None},
        {std::nullopt, vexlor_core::Rgb{0, 0, 80}, Modifier::Bold},
        {vexlor_core::Rgb{1, 2, 3}, std::nullopt, Modifier::Bold | Modifier::Dim},
    };
    Buffer b(area);
    std::uniform_int_distribution<int> pick(0, 5), style(0, 3), col(0, area.width - 1), row(0, area.height - 1),
        len(1, 6);
    for (int runs = 0; runs < 12; ++runs) {
        std::string text;
        for (int k = len(rng); k > 0; --k) text += GLYPHS[pick(rng)];
        const auto x = static_cast<std::uint16_t>(area.x + col(rng));
        b.set_stringn(x, static_cast<std::uint16_t>(area.y + row(rng)), text, 100, STYLES[style(rng)]);
    }
    return b;
}

TEST(Diff, UnchangedBuffersWriteNothing) {
    std::mt19937 rng(7);
    const Buffer a = random_buffer(Rect{0, 0, 20, 5}, rng);
    Buffer b(a.area());
    for (std::uint16_t y = 0; y < 5; ++y)
        for (std::uint16_t x = 0; x < 20; ++x) *b.cell(x, y) = *a.cell(x, y);
    EXPECT_TRUE(diff(a, b).empty());
    EXPECT_EQ(bytes_of(diff(a, b)), "");
}

TEST(Diff, OnlyChangedCellsAreWritten) {
    Buffer a(Rect{0, 0, 10, 3});
    Buffer b(Rect{0, 0, 10, 3});
    b.set_stringn(3, 1, "hi", 10, Style{vexlor_core::Rgb{10, 20, 30}, std::nullopt, Modifier::Bold});
    const auto updates = diff(a, b);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].x, 3);
    EXPECT_EQ(updates[0].y, 1);
    // One cursor move for the run, one style for both cells, a reset at the end.
    EXPECT_EQ(bytes_of(updates), "\x1b[2;4H\x1b[0;1;38;2;10;20;30mhi\x1b[0m");
}

TEST(Diff, MatchesFullRedrawOnScreen) {
    // Seeded random pairs of buffers: the screen after the first frame and
    // the diff shows exactly what a full redraw of the second frame shows.
    std::mt19937 rng(12345);
    const Rect area{0, 0, 16, 6};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Buffer prev = random_buffer(area, rng);
        const Buffer next = random_buffer(area, rng);
        ScreenModel screen(area.width, area.height);
        screen.apply(bytes_of(full_redraw(prev)));
        std::string why;
        ASSERT_TRUE(screen.shows(prev, &why)) << why;
        screen.apply(bytes_of(diff(prev, next)));
        ASSERT_TRUE(screen.shows(next, &why)) << why;
    }
}

TEST(Diff, RawPrefixIsSentOnceAndTakesNoColumn) {
    const std::string escape = "\x1b_Ga=T,i=7;AAAA\x1b\\";
    Buffer blank(Rect{0, 0, 6, 2});
    Buffer with(Rect{0, 0, 6, 2});
    with.set_stringn(0, 0, "abcdef", 6, Style{});
    with.cell(0, 0)->prefix_raw(escape);
    ScreenModel screen(6, 2);
    screen.apply(bytes_of(diff(blank, with)));
    std::string why;
    EXPECT_TRUE(screen.shows(with, &why)) << why;
    ASSERT_EQ(screen.graphics.size(), 1u);
    EXPECT_EQ(screen.graphics[0].escape, escape);
    EXPECT_EQ(screen.graphics[0].x, 0);
    // The same cell again: nothing is sent.
    Buffer again(Rect{0, 0, 6, 2});
    again.set_stringn(0, 0, "abcdef", 6, Style{});
    again.cell(0, 0)->prefix_raw(escape);
    EXPECT_TRUE(diff(with, again).empty());
}

TEST(Diff, DifferentAreasRedrawEverything) {
    Buffer a(Rect{0, 0, 4, 2});
    Buffer b(Rect{0, 0, 5, 2});
    EXPECT_EQ(diff(a, b).size(), 10u);
}

}  // namespace
}  // namespace vexlor_tui

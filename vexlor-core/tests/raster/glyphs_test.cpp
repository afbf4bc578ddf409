#include "vexlor_core/glyphs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor_core/font.hpp"

namespace {

using vexlor_core::glyphs::CONTOUR_ENDS;
using vexlor_core::glyphs::glyph_number;
using vexlor_core::glyphs::GlyphPoint;
using vexlor_core::glyphs::GLYPHS;
using vexlor_core::glyphs::POINTS;

struct P {
    int x, y, on;
    friend bool operator==(const P&, const P&) = default;
};

std::vector<std::vector<P>> contours_of(char32_t c) {
    const int g = glyph_number(c);
    EXPECT_GE(g, 0);
    const auto& glyph = GLYPHS[static_cast<std::size_t>(g)];
    std::vector<std::vector<P>> out;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < glyph.contours; ++i) {
        const std::size_t end = CONTOUR_ENDS[glyph.first_contour + i];
        std::vector<P> contour;
        for (std::size_t p = begin; p < end; ++p) {
            const GlyphPoint& gp = POINTS[glyph.first_point + p];
            contour.push_back({gp.x, gp.y, gp.on_curve});
        }
        out.push_back(contour);
        begin = end;
    }
    return out;
}

TEST(Glyphs, TablesAreConsistent) {
    ASSERT_EQ(GLYPHS.size(), 99u);
    std::size_t next_point = 0, next_contour = 0;
    for (std::size_t g = 0; g < GLYPHS.size(); ++g) {
        SCOPED_TRACE("glyph " + std::to_string(g));
        const auto& glyph = GLYPHS[g];
        EXPECT_EQ(glyph.first_point, next_point);
        EXPECT_EQ(glyph.first_contour, next_contour);
        // Only the space is empty.
        EXPECT_EQ(glyph.contours == 0, g == 0);
        std::size_t begin = 0;
        for (std::size_t c = 0; c < glyph.contours; ++c) {
            ASSERT_LT(glyph.first_contour + c, CONTOUR_ENDS.size());
            const std::size_t end = CONTOUR_ENDS[glyph.first_contour + c];
            EXPECT_GE(end, begin + 3) << "contour " << c << " has fewer than 3 points";
            begin = end;
        }
        next_point += begin;
        next_contour += glyph.contours;
    }
    EXPECT_EQ(next_point, POINTS.size());
    EXPECT_EQ(next_contour, CONTOUR_ENDS.size());
}

TEST(Glyphs, PointsStayInsideTheFontBox) {
    int x0 = 1 << 20, x1 = -x0, y0 = x0, y1 = -x0;
    for (const GlyphPoint& p : POINTS) {
        EXPECT_TRUE(p.on_curve == 0 || p.on_curve == 1);
        x0 = std::min<int>(x0, p.x), x1 = std::max<int>(x1, p.x);
        y0 = std::min<int>(y0, p.y), y1 = std::max<int>(y1, p.y);
    }
    EXPECT_GE(x0, 23);
    EXPECT_LE(x1, 677);
    EXPECT_GE(y0, -216);
    EXPECT_LE(y1, 920);
}

TEST(Glyphs, GlyphNumbers) {
    struct Case {
        char32_t c;
        int glyph;
    } cases[] = {
        {U' ', 0},    {U'!', 1},  {U'A', 33}, {U'~', 94},   {0x2013, 95}, {0x00B7, 96}, {0x00D7, 97},
        {0x2212, 98}, {0x1F, -1}, {0x7F, -1}, {0x00E9, -1}, {0xFFFD, -1}, {0x2014, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
        EXPECT_EQ(glyph_number(c.c), c.glyph);
    }
}

TEST(Glyphs, FixedOutlines) {
    const std::vector<P> hyphen = {{67, 300, 1}, {67, 400, 1}, {633, 400, 1}, {633, 300, 1}};
    struct Case {
        const char* name;
        char32_t c;
        std::vector<std::vector<P>> contours;
    } cases[] = {
        {"hyphen", U'-', {hyphen}},
        {"minus", 0x2212, {hyphen}},
        {"en dash", 0x2013, {{{68, 300, 1}, {68, 400, 1}, {632, 400, 1}, {632, 300, 1}}}},
        {"bar", U'|', {{{303, -60, 1}, {303, 860, 1}, {397, 860, 1}, {397, -60, 1}}}},
        {"H",
         U'H',
         {{{93, 0, 1},
           {93, 800, 1},
           {207, 800, 1},
           {207, 457, 1},
           {493, 457, 1},
           {493, 800, 1},
           {607, 800, 1},
           {607, 0, 1},
           {493, 0, 1},
           {493, 349, 1},
           {207, 349, 1},
           {207, 0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contours_of(c.c), c.contours);
    }
}

TEST(Glyphs, FullStopIsARoundDot) {
    const auto contours = contours_of(U'.');
    ASSERT_EQ(contours.size(), 1u);
    const auto& dot = contours[0];
    ASSERT_EQ(dot.size(), 12u);
    const std::vector<P> on = {{350, -8, 1}, {258, 88, 1}, {350, 183, 1}, {442, 88, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dot[3 * i], on[i]);
        EXPECT_EQ(dot[3 * i + 1].on, 0);
        EXPECT_EQ(dot[3 * i + 2].on, 0);
    }
    EXPECT_EQ(dot[1], (P{306, -8, 0}));
    EXPECT_EQ(dot[2], (P{258, 42, 0}));
}

TEST(Glyphs, CapHeightAndDescenders) {
    // 'H' spans the cap height exactly; descenders reach below the baseline.
    int top = -1000;
    for (const auto& contour : contours_of(U'H')) {
        for (const P& p : contour) top = std::max(top, p.y);
    }
    EXPECT_EQ(top, 800);
    for (char32_t c : {U'g', U'j', U'p', U'q', U'y'}) {
        int bottom = 1000;
        for (const auto& contour : contours_of(c)) {
            for (const P& p : contour) bottom = std::min(bottom, p.y);
        }
        EXPECT_LT(bottom, -150) << static_cast<char>(c);
    }
}

TEST(Bitmap5x7, FixedEntries) {
    using Cols = std::array<std::uint8_t, 5>;
    struct Case {
        char c;
        Cols cols;
    } cases[] = {
        {' ', {0x00, 0x00, 0x00, 0x00, 0x00}}, {'A', {0x7E, 0x11, 0x11, 0x11, 0x7E}},
        {'a', {0x20, 0x54, 0x54, 0x54, 0x78}}, {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}},
        {':', {0x00, 0x36, 0x36, 0x00, 0x00}}, {'-', {0x08, 0x08, 0x08, 0x08, 0x08}},
        {'_', {0x40, 0x40, 0x40, 0x40, 0x40}}, {'|', {0x00, 0x00, 0x7F, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.c));
        EXPECT_EQ(vexlor_core::font::BITMAP_5X7[static_cast<std::size_t>(c.c - 0x20)], c.cols);
    }
}

// Whether the small face inks row `row` (0 at the top) of column `col` of `c`.
bool inked(char c, int col, int row) {
    return (vexlor_core::font::BITMAP_5X7[static_cast<std::size_t>(c - 0x20)][static_cast<std::size_t>(col)] >> row &
            1) != 0;
}

// The topmost inked row of `c`.
int top_row(char c) {
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (inked(c, col, row)) return row;
    return 7;
}

// The fewest pixels in which `a` differs from `b` moved by up to one column
// and two rows (pixels moved out of the cell are lost): a glyph that is a
// shifted or cropped copy of another scores 0 and reads as that one.
int pixels_apart(char a, char b) {
    int best = 35;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int d = 0;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col) {
                    const int bc = col - dx, br = row - dy;
                    const bool b_ink = bc >= 0 && bc < 5 && br >= 0 && br < 7 && inked(b, bc, br);
                    d += inked(a, col, row) != b_ink ? 1 : 0;
                }
            best = std::min(best, d);
        }
    return best;
}

// Every lower case letter reads as itself: the letters without an ascender
// start at the x-height (row 2, where 'a' starts) rather than at a capital's
// height, and the letters that are drawn most like a capital or a digit
// differ from it in at least four pixels wherever it is moved. (g, j, p, q
// and y hang below the baseline: font_test's proof of the small face.)
TEST(Bitmap5x7, LowerCaseLettersReadAsThemselves) {
    constexpr int X_HEIGHT_TOP = 2;
    EXPECT_EQ(top_row('a'), X_HEIGHT_TOP);
    for (char c = 'a'; c <= 'z'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        const bool rises = std::string_view("bdfhijklt").find(c) != std::string_view::npos;
        if (rises)
            EXPECT_LT(top_row(c), X_HEIGHT_TOP);
        else
            EXPECT_EQ(top_row(c), X_HEIGHT_TOP);
    }
    struct Case {
        char lower, look_alike;
    };
    const Case cases[] = {{'l', '1'}, {'l', 'I'}, {'o', '0'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.lower) + " / " + c.look_alike);
        EXPECT_GE(pixels_apart(c.lower, c.look_alike), 4);
    }
}

TEST(Bitmap5x7, EveryCharacterFitsTheCellAndOnlySpaceIsBlank) {
    ASSERT_EQ(vexlor_core::font::BITMAP_5X7.size(), 95u);
    ASSERT_EQ(vexlor_core::font::BITMAP_DESCENDERS.size(), 95u);
    for (std::size_t i = 0; i < 95; ++i) {
        const char c = static_cast<char>(0x20 + i);
        SCOPED_TRACE(std::string(1, c));
        unsigned any = 0;
        for (std::uint8_t col : vexlor_core::font::BITMAP_5X7[i]) {
            EXPECT_EQ(col & 0x80, 0);
            any |= col;
        }
        EXPECT_EQ(any == 0, i == 0);
        // Two rows under the baseline, inked by the five descenders alone.
        unsigned below = 0;
        for (std::uint8_t col : vexlor_core::font::BITMAP_DESCENDERS[i]) {
            EXPECT_EQ(col & ~0x03u, 0u);
            below |= col;
        }
        EXPECT_EQ(below != 0, std::string_view("gjpqy").find(c) != std::string_view::npos);
    }
}

}  // namespace

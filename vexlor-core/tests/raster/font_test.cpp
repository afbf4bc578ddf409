#include "vexlor_core/font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vexlor_core/framebuffer.hpp"

namespace {

using vexlor_core::ClipRect;
using vexlor_core::Framebuffer;
using vexlor_core::Rgb;
namespace font = vexlor_core::font;

constexpr Rgb INK{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};

// The drawn pixels of rows [y0, y1) and columns [x0, x1) as '#' and '.'.
std::vector<std::string> picture(const Framebuffer& fb, int x0, int y0, int x1, int y1) {
    std::vector<std::string> rows;
    for (int y = y0; y < y1; ++y) {
        std::string row;
        for (int x = x0; x < x1; ++x)
            row += fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> picture(const Framebuffer& fb) {
    return picture(fb, 0, 0, static_cast<int>(fb.width()), static_cast<int>(fb.height()));
}

int drawn_count(const Framebuffer& fb) {
    int n = 0;
    for (std::uint8_t d : fb.drawn()) n += d;
    return n;
}

bool same_pixels(const Framebuffer& a, const Framebuffer& b) {
    return std::equal(a.color().begin(), a.color().end(), b.color().begin()) &&
           std::equal(a.drawn().begin(), a.drawn().end(), b.drawn().begin());
}

// Stem 93..207 units at 0.01 px/unit covers column 1 fully and columns 0 and
// 2 by 0.07 each; the bar 349..457 fills two of four sub-scanlines of rows 3
// and 4.
TEST(Font, HAtSize8Upright) {
    Framebuffer fb(10, 10);
    font::draw(fb, 0, 0, "H", 8.0f, 0.0f, INK, std::nullopt, false);
    EXPECT_EQ(picture(fb), (std::vector<std::string>{
                               ".#...#....",
                               ".#...#....",
                               ".#...#....",
                               ".#####....",
                               ".#####....",
                               ".#...#....",
                               ".#...#....",
                               ".#...#....",
                               "..........",
                               "..........",
                           }));
}

TEST(Font, HAtSize8Rotated) {
    Framebuffer fb(10, 22);
    font::draw(fb, 0, 20, "H", 8.0f, 0.0f, INK, std::nullopt, true);
    EXPECT_EQ(picture(fb, 0, 12, 10, 22), (std::vector<std::string>{
                                              "..........",
                                              "..........",
                                              "########..",
                                              "...##.....",
                                              "...##.....",
                                              "...##.....",
                                              "########..",
                                              "..........",
                                              "..........",
                                              "..........",
                                          }));
    EXPECT_EQ(drawn_count(fb), 8 * 2 + 2 * 3);
}

TEST(Font, BlendMixesEdgePixels) {
    const Rgb red{200, 40, 10};
    // Blend colour equal to the text colour: every pixel above 0.02 coverage
    // takes the text colour, so the 0.07-covered columns 0 and 2 appear.
    Framebuffer same(8, 8);
    font::draw(same, 0, 0, "H", 8.0f, 0.0f, red, red, false);
    EXPECT_TRUE(same.is_drawn(0, 0));
    EXPECT_EQ(same.pixel(0, 0), red);
    EXPECT_EQ(same.pixel(1, 0), red);
    EXPECT_EQ(same.pixel(2, 0), red);
    EXPECT_FALSE(same.is_drawn(3, 0));

    // Black under white text: 0.07 coverage gives 255 x 0.07 = 17.85 -> 18.
    Framebuffer mixed(8, 8);
    font::draw(mixed, 0, 0, "H", 8.0f, 0.0f, INK, BLACK, false);
    EXPECT_EQ(mixed.pixel(0, 0), (Rgb{18, 18, 18}));
    EXPECT_EQ(mixed.pixel(1, 0), INK);
}

// Bitmap hyphen: row 3, columns 0-4. The outline minus at size 48/7 spans
// x 0.57..5.43 and y 3.43..4.29: row 3 gets two of four sub-scanlines over
// columns 1-4 only.
TEST(Font, ScaleOneMinusComesFromTheOutlineFont) {
    const std::vector<std::string> five = {
        "#####", "#....", "####.", "....#", "....#", "#...#", ".###.",
    };
    struct Case {
        const char* name;
        std::string text;
        std::string row3;
    } cases[] = {
        {"hyphen", "-5", "#####."},
        {"minus", "\u22125", ".####."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(12, 7);
        font::draw_text(fb, 0, 0, c.text, 1, 0.0f, INK);
        const auto first = picture(fb, 0, 0, 6, 7);
        for (std::size_t r = 0; r < 7; ++r) EXPECT_EQ(first[r], r == 3 ? c.row3 : "......") << "row " << r;
        const auto second = picture(fb, 6, 0, 11, 7);
        EXPECT_EQ(second, five);
    }
}

TEST(Font, BitmapFaceRowsAndRotation) {
    Framebuffer up(12, 7);
    font::draw_text(up, 0, 0, "A0", 1, 0.0f, INK);
    EXPECT_EQ(picture(up), (std::vector<std::string>{
                               ".###...###..",
                               "#...#.#...#.",
                               "#...#.#..##.",
                               "#...#.#.#.#.",
                               "#####.##..#.",
                               "#...#.#...#.",
                               "#...#..###..",
                           }));
    // Rotated: upright pixel (6i + c, k) lands at (k, 11 - 6i - c).
    Framebuffer rot(7, 12);
    font::draw_text_rot90(rot, 0, 11, "A0", 1, 0.0f, INK);
    for (std::size_t x = 0; x < 12; ++x) {
        for (std::size_t y = 0; y < 7; ++y) EXPECT_EQ(rot.is_drawn(y, 11 - x), up.is_drawn(x, y)) << x << "," << y;
    }
    // Scale 0 and negative scales use the bitmap face too.
    for (int scale : {0, -3}) {
        Framebuffer fb(12, 7);
        font::draw_text(fb, 0, 0, "A0", scale, 0.0f, INK);
        EXPECT_TRUE(same_pixels(fb, up)) << "scale " << scale;
    }
}

// A proof of every printable ASCII character at text scale 1, drawn on one
// line: g, j, p, q and y hang two rows below the baseline (row 6 of the
// line), every other character stays on or above it, and each of the five
// differs on the line from the character it would otherwise read as in at
// least 8 pixels, allowing a column of offset either way.
TEST(Font, SmallTextDescendersHangBelowTheBaseline) {
    std::string line;
    for (char c = ' '; c <= '~'; ++c) line += c;
    const int rows = 12;
    Framebuffer fb(6 * line.size(), rows);
    font::draw_text(fb, 0, 0, line, 1, 0.0f, INK);
    const auto cell = [&](char c) {
        const int x0 = 6 * (c - ' ');
        return picture(fb, x0, 0, x0 + 5, rows);
    };
    const auto lowest_row = [&](char c) {
        const auto p = cell(c);
        int lowest = -1;
        for (int y = 0; y < rows; ++y)
            if (p[static_cast<std::size_t>(y)].find('#') != std::string::npos) lowest = y;
        return lowest;
    };
    constexpr int BASELINE = 6;
    const std::string descenders = "gjpqy";
    for (char c = '!'; c <= '~'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        if (descenders.find(c) != std::string::npos)
            EXPECT_EQ(lowest_row(c), BASELINE + 2);
        else
            EXPECT_LE(lowest_row(c), BASELINE);
    }
    const auto pixels_apart = [&](char a, char b) {
        const auto pa = cell(a), pb = cell(b);
        int best = 5 * rows;
        for (int dx = -1; dx <= 1; ++dx) {
            int d = 0;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < 5; ++x) {
                    const bool in_b = x - dx >= 0 && x - dx < 5 &&
                                      pb[static_cast<std::size_t>(y)][static_cast<std::size_t>(x - dx)] == '#';
                    d += (pa[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') != in_b ? 1 : 0;
                }
            best = std::min(best, d);
        }
        return best;
    };
    struct Case {
        char letter, look_alike;
    };
    const Case cases[] = {{'g', '9'}, {'q', '9'}, {'p', 'P'}, {'y', 'Y'}, {'j', 'J'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + " / " + c.look_alike);
        EXPECT_GE(pixels_apart(c.letter, c.look_alike), 8);
    }
    // Rotated, the descenders reach the two columns right of the glyph cell.
    Framebuffer rot(rows, 6);
    font::draw_text_rot90(rot, 0, 5, "p", 1, 0.0f, INK);
    EXPECT_TRUE(rot.is_drawn(8, 5) && rot.is_drawn(7, 5));
}

// A character without a glyph, or a malformed UTF-8 sequence, draws nothing
// and keeps its advance: the result equals a space in its place.
TEST(Font, UnknownCharactersLeaveOneAdvance) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"e acute", "A\u00e9B"},
        {"stray byte",
         "A\xff"
         "B"},
        {"truncated sequence",
         "A\xe2\x88"
         "B"},
        {"surrogate",
         "A\xed\xa0\x80"
         "B"},
        {"emoji", "A\U0001F600B"},
    };
    for (const Case& c : cases) {
        for (int scale = 1; scale <= 4; ++scale) {
            for (bool rotated : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " scale " + std::to_string(scale) + (rotated ? " rotated" : ""));
                Framebuffer got(100, 100), want(100, 100);
                if (rotated) {
                    font::draw_text_rot90(got, 5, 95, c.text, scale, 0.0f, INK);
                    font::draw_text_rot90(want, 5, 95, "A B", scale, 0.0f, INK);
                } else {
                    font::draw_text(got, 5, 5, c.text, scale, 0.0f, INK);
                    font::draw_text(want, 5, 5, "A B", scale, 0.0f, INK);
                }
                EXPECT_TRUE(same_pixels(got, want));
                // The middle cell is empty: 6s pixels after the first letter.
                const int s = scale;
                for (int a = 6 * s + 1; a < 12 * s - 1; ++a) {
                    for (int b = 0; b < 7 * s; ++b) {
                        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
                        const bool on = rotated ? got.is_drawn(5 + ub, 95 - ua) : got.is_drawn(5 + ua, 5 + ub);
                        ASSERT_FALSE(on) << "along " << a << " across " << b;
                    }
                }
            }
        }
    }
}

TEST(Font, TruncatedSequenceAtTheEndDrawsOnlyTheLetters) {
    // The bytes live in an exactly sized heap block so a read past the end
    // is caught by the address sanitizer.
    const std::vector<char> bytes = {'A', '\xe2', '\x88'};
    const std::string_view text(bytes.data(), bytes.size());
    for (int scale = 1; scale <= 3; ++scale) {
        Framebuffer got(60, 30), want(60, 30);
        font::draw_text(got, 2, 2, text, scale, 0.0f, INK);
        font::draw_text(want, 2, 2, "A", scale, 0.0f, INK);
        EXPECT_TRUE(same_pixels(got, want)) << "scale " << scale;
    }
}

TEST(Font, EveryGlyphShowsAtEveryScaleBothWays) {
    std::vector<std::string> chars;
    for (char c = '!'; c <= '~'; ++c) chars.emplace_back(1, c);
    for (const char* c : {"\u2013", "\u00b7", "\u00d7", "\u2212"}) chars.emplace_back(c);
    for (const std::string& c : chars) {
        for (int scale = 1; scale <= 4; ++scale) {
            for (bool rotated : {false, true}) {
                SCOPED_TRACE(c + " scale " + std::to_string(scale) + (rotated ? " rotated" : ""));
                Framebuffer fb(60, 60);
                if (rotated) {
                    font::draw_text_rot90(fb, 20, 40, c, scale, 0.0f, INK);
                } else {
                    font::draw_text(fb, 20, 20, c, scale, 0.0f, INK);
                }
                EXPECT_GT(drawn_count(fb), 0);
            }
        }
    }
}

// Every character advances exactly 6 x scale pixels, so n characters stay
// inside 6 x scale x n columns, and the cap height is 7 x scale rows.
TEST(Font, TextStaysInsideItsMeasure) {
    for (int scale = 2; scale <= 4; ++scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        Framebuffer fb(200, 60);
        font::draw_text(fb, 10, 10, "HHHHHHHH", scale, 0.0f, INK);
        int x_min = 1000, x_max = -1, y_min = 1000, y_max = -1;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (!fb.is_drawn(static_cast<std::size_t>(x), static_cast<std::size_t>(y))) continue;
                x_min = std::min(x_min, x), x_max = std::max(x_max, x);
                y_min = std::min(y_min, y), y_max = std::max(y_max, y);
            }
        }
        EXPECT_GE(x_min, 10);
        EXPECT_LT(x_max, 10 + 6 * scale * 8);
        EXPECT_GE(y_min, 10);
        EXPECT_LT(y_max, 10 + 7 * scale);
        // Eight identical cells: the last 'H' starts 42 x scale after the first.
        EXPECT_GE(x_max - x_min, 6 * scale * 7);
    }
}

TEST(Font, FrameClipAndDepthRules) {
    Framebuffer full(10, 10);
    font::draw(full, 0, 0, "H", 8.0f, 0.0f, INK, std::nullopt, false);

    // Negative positions are valid; the frame cuts at the pixel boundary.
    Framebuffer left(10, 10);
    font::draw(left, -3, -2, "H", 8.0f, 0.0f, INK, std::nullopt, false);
    for (std::size_t y = 0; y < 10; ++y) {
        for (std::size_t x = 0; x < 10; ++x) {
            const bool want = x + 3 < 10 && y + 2 < 10 && full.is_drawn(x + 3, y + 2);
            EXPECT_EQ(left.is_drawn(x, y), want) << x << "," << y;
        }
    }

    // The clip rectangle (bounds included) cuts too.
    Framebuffer clipped(10, 10);
    clipped.clip = ClipRect{2, 1, 5, 3};
    font::draw(clipped, 0, 0, "H", 8.0f, 0.0f, INK, std::nullopt, false);
    for (std::size_t y = 0; y < 10; ++y) {
        for (std::size_t x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
            EXPECT_EQ(clipped.is_drawn(x, y), inside && full.is_drawn(x, y)) << x << "," << y;
        }
    }

    // A nearer pixel keeps its colour; an equal depth is overwritten.
    const Rgb red{255, 0, 0};
    Framebuffer depth(10, 10);
    depth.put(1, 0, -1.0f, red);
    depth.put(1, 1, 0.5f, red);
    depth.put(1, 2, 0.0f, red);
    font::draw(depth, 0, 0, "H", 8.0f, 0.0f, INK, std::nullopt, false);
    EXPECT_EQ(depth.pixel(1, 0), red);
    EXPECT_EQ(depth.pixel(1, 1), INK);
    EXPECT_EQ(depth.pixel(1, 2), INK);
    EXPECT_EQ(depth.depth_at(1, 1), 0.0f);
}

TEST(Font, DegenerateCallsDrawNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::string text;
        float size;
    } cases[] = {
        {"empty", "", 12.0f},         {"spaces", "   ", 12.0f},
        {"nan size", "Hello", nan},   {"infinite size", "Hello", inf},
        {"zero size", "Hello", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool rotated : {false, true}) {
            Framebuffer fb(40, 40);
            font::draw(fb, 5, 30, c.text, c.size, 0.0f, INK, BLACK, rotated);
            EXPECT_EQ(drawn_count(fb), 0);
        }
    }
}

// Huge sizes and far-away positions must end quickly and stay inside the frame.
// Text far off the frame or far larger than it is cut to the frame: a
// 32 x 32 frame gets exactly the top-left corner of what a 96 x 96 frame
// gets, and text that lies wholly outside leaves the frame untouched.
TEST(Font, ExtremeGeometryIsCutToTheFrame) {
    struct Case {
        const char* name;
        int x, y;
        float size;
        bool off_frame;  // every glyph lies wholly outside both frames
    } cases[] = {
        {"huge size", 0, 0, 1e30f, false},
        {"max float size", -5, -5, 3.0e38f, false},
        {"large size", -40, -60, 400.0f, false},
        {"far right", std::numeric_limits<int>::max(), 10, 40.0f, true},
        {"far left", std::numeric_limits<int>::min(), 10, 40.0f, true},
    };
    // Every primitive the font draws with, at one place and size.
    const auto draw_all = [](Framebuffer& fb, const Case& c, bool rotated) {
        font::draw(fb, c.x, c.y, "W@8", c.size, 0.0f, INK, BLACK, rotated);
        font::draw_text(fb, c.x, c.y, "W\u2212", 1, 0.0f, INK);
        font::draw_text_rot90(fb, c.x, c.y, "W\u2212", 1, 0.0f, INK);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool rotated : {false, true}) {
            SCOPED_TRACE(rotated ? "rotated" : "upright");
            Framebuffer small(32, 32), large(96, 96);
            draw_all(small, c, rotated);
            draw_all(large, c, rotated);
            std::size_t drawn = 0;
            for (std::size_t y = 0; y < 32; ++y) {
                for (std::size_t x = 0; x < 32; ++x) {
                    ASSERT_EQ(small.is_drawn(x, y), large.is_drawn(x, y)) << x << "," << y;
                    ASSERT_EQ(small.pixel(x, y), large.pixel(x, y)) << x << "," << y;
                    drawn += small.is_drawn(x, y) ? 1u : 0u;
                }
            }
            if (c.off_frame) {
                EXPECT_EQ(drawn, 0u);
            }
        }
    }
}

// The active-edge fill must give exactly the pixels of the plain scanline
// fill that tests every edge on every sub-scanline.
TEST(Font, FastFillMatchesReference) {
    std::mt19937 rng(20240301);
    std::uniform_real_distribution<float> pos(-20.0f, 120.0f);
    std::uniform_real_distribution<float> size_dist(3.0f, 60.0f);
    std::uniform_int_distribution<int> glyph_dist(0, 98);
    const Rgb color{240, 161, 60};
    const Rgb under{18, 20, 26};
    for (int iter = 0; iter < 400; ++iter) {
        SCOPED_TRACE("iteration " + std::to_string(iter));
        std::vector<font::Edge> edges;
        const bool rotated = iter % 2 == 1;
        const float k = size_dist(rng) / 800.0f;
        font::detail::flatten_glyph(static_cast<std::size_t>(glyph_dist(rng)), pos(rng), pos(rng), k, rotated, edges);
        if (iter % 5 == 0) {
            // Random self-intersecting polygons with a few bad coordinates.
            edges.clear();
            const int n = 3 + iter % 17;
            std::vector<std::pair<float, float>> pts;
            for (int i = 0; i < n; ++i) pts.emplace_back(pos(rng), pos(rng));
            if (iter % 3 == 0) pts[1].first = std::numeric_limits<float>::quiet_NaN();
            if (iter % 7 == 0) pts[2].second = std::numeric_limits<float>::infinity();
            for (int i = 0; i < n; ++i) {
                const auto [x0, y0] = pts[static_cast<std::size_t>(i)];
                const auto [x1, y1] = pts[static_cast<std::size_t>((i + 1) % n)];
                edges.push_back({x0, y0, x1, y1});
            }
        }
        const std::optional<Rgb> blend = iter % 3 == 0 ? std::optional<Rgb>(under) : std::nullopt;
        Framebuffer fast(100, 90), slow(100, 90);
        if (iter % 4 == 0) fast.clip = slow.clip = ClipRect{10, 5, 70, 60};
        font::fill(fast, edges, 0.0f, color, blend);
        font::detail::fill_reference(slow, edges, 0.0f, color, blend);
        ASSERT_TRUE(same_pixels(fast, slow));
    }
}

}  // namespace

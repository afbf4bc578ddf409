#include "vexlor_core/legend.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {
namespace {

constexpr Rgb RED{200, 40, 40};
constexpr Rgb BLUE{40, 40, 200};

std::size_t add_line(Plot& p, std::optional<std::string> name, Rgb color = RED) {
    return p.add_line2d({0.0f, 1.0f}, {0.0f, 1.0f}, color, 2.0f, std::move(name), YAxis::Y);
}

std::size_t add_points3d(Plot& p, std::optional<std::string> name) {
    return p.add_scatter3d({{0.0f, 0.0f, 0.0f}}, BLUE, 1.0f, std::move(name));
}

// Labels and indices of the rows, or nothing when there is no box.
struct RowView {
    std::string label;
    std::size_t index;
    bool active;
    friend bool operator==(const RowView&, const RowView&) = default;
};
std::optional<std::vector<RowView>> rows_of(const std::optional<LegendBox>& box) {
    if (!box) return std::nullopt;
    std::vector<RowView> out;
    for (const auto& r : box->rows) out.push_back({std::string(r.label), r.index, r.active});
    return out;
}
void PrintTo(const RowView& r, std::ostream* os) {
    *os << "{" << r.label << ", " << r.index << ", " << r.active << "}";
}

TEST(LegendBox, WhichRowsAreListed) {
    using Rows = std::optional<std::vector<RowView>>;
    struct Case {
        const char* name;
        void (*build)(Plot&);
        bool frame_3d;
        Rows rows;
    };
    const Case cases[] = {
        {"unnamed traces have no legend", [](Plot& p) { add_line(p, std::nullopt), add_line(p, std::nullopt); }, false,
         std::nullopt},
        {"one named trace gives one row", [](Plot& p) { add_line(p, std::nullopt), add_line(p, "temp"); }, false,
         Rows{{{"temp", 1, true}}}},
        {"hidden trace loses its row",
         [](Plot& p) {
             add_line(p, "a"), add_line(p, "b");
             ASSERT_TRUE(p.set_visible(0, false).has_value());
         },
         false, Rows{{{"b", 1, true}}}},
        {"muted trace stays, faded",
         [](Plot& p) {
             add_line(p, "a"), add_line(p, "b");
             ASSERT_TRUE(p.toggle_muted(0).has_value());
         },
         false, Rows{{{"a", 0, false}, {"b", 1, true}}}},
        {"2D frame lists 2D traces only", [](Plot& p) { add_points3d(p, "cloud"), add_line(p, "line"); }, false,
         Rows{{{"line", 1, true}}}},
        {"3D frame lists 3D traces only", [](Plot& p) { add_points3d(p, "cloud"), add_line(p, "line"); }, true,
         Rows{{{"cloud", 0, true}}}},
        {"trace pushed as a raw value is shown",
         [](Plot& p) {
             add_line(p, "a");
             Line2d raw;
             raw.name = "raw";
             p.push_trace(Trace(std::move(raw)));
         },
         false, Rows{{{"a", 0, true}, {"raw", 1, true}}}},
        {"legend switched off",
         [](Plot& p) {
             add_line(p, "a");
             p.legend_visible = false;
         },
         false, std::nullopt},
        {"host entries replace trace rows, dimmed ones included",
         [](Plot& p) {
             add_line(p, "ignored");
             p.legend_entries = {{"up", Swatch::Disc, RED, BLUE, true},
                                 {"down", Swatch::Line, BLUE, std::nullopt, false}};
         },
         false, Rows{{{"up", 0, true}, {"down", 1, false}}}},
        {"host entries whatever the frame",
         [](Plot& p) {
             p.legend_entries = {{"only", Swatch::Star, RED, std::nullopt, true}};
         },
         true, Rows{{{"only", 0, true}}}},
        {"host entries hidden with the legend",
         [](Plot& p) {
             p.legend_entries = {{"only", Swatch::Star, RED, std::nullopt, true}};
             p.legend_visible = false;
         },
         false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        c.build(p);
        EXPECT_EQ(rows_of(legend_box(p, {.x0 = 0, .x1 = 500, .y0 = 0, .y1 = 400, .scale = 1, .frame_3d = c.frame_3d})),
                  c.rows);
    }
}

TEST(LegendBox, RowCarriesSwatchColourAndBorder) {
    Plot p;
    p.legend_entries = {{"up", Swatch::Disc, RED, BLUE, true}};
    auto box = legend_box(p, {.x0 = 0, .x1 = 500, .y0 = 0, .y1 = 400, .scale = 1});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->rows[0].swatch, Swatch::Disc);
    EXPECT_EQ(box->rows[0].color, RED);
    EXPECT_EQ(box->rows[0].border, std::optional<Rgb>(BLUE));

    Plot q;
    add_line(q, "a", BLUE);
    q.add_graph2d({}, {}, {}, {}, false, std::nullopt, std::nullopt, std::nullopt, std::string("g"));
    box = legend_box(q, {.x0 = 0, .x1 = 500, .y0 = 0, .y1 = 400, .scale = 1});
    ASSERT_TRUE(box);
    ASSERT_EQ(box->rows.size(), 2u);
    EXPECT_EQ(box->rows[0].color, BLUE);
    EXPECT_EQ(box->rows[0].swatch, Swatch::Square);
    EXPECT_EQ(box->rows[0].border, std::nullopt);
    EXPECT_EQ(box->rows[1].color, (Rgb{120, 180, 230}));  // graph without nodes
}

TEST(LegendBox, Geometry) {
    struct Case {
        const char* name;
        std::vector<std::string> labels;
        LegendCorner corner;
        std::int32_t x0, x1, y0, s;
        std::int32_t pad_x, pad_y, swatch, pitch, margin;
        float radius, border, font_size;
        std::int32_t bx0, by0, bx1, by1;
    };
    const Case cases[] = {
        // 4 characters at 6.5 px: round(22.75) = 23; W = 23 + 2x5 + 2x8 = 49.
        {"scale 1, top right",
         {"temp"},
         LegendCorner::TopRight,
         0,
         500,
         20,
         1,
         8,
         4,
         5,
         12,
         11,
         2.94f,
         1.0f,
         6.5f,
         440,
         28,
         489,
         43},
        {"scale 1, top left",
         {"temp"},
         LegendCorner::TopLeft,
         30,
         500,
         0,
         1,
         8,
         4,
         5,
         12,
         11,
         2.94f,
         1.0f,
         6.5f,
         41,
         8,
         90,
         23},
        // h = 14: 16.8, 8.4, 10.5, 24.5 and 21 round to 17, 8, 11, 25, 21;
        // widest text round(5 x 13 x 0.875) = round(56.875) = 57; W = 57 + 22 + 34.
        {"scale 2, three rows, widest wins",
         {"a", "bbbbb", "cc"},
         LegendCorner::TopRight,
         0,
         1000,
         0,
         2,
         17,
         8,
         11,
         25,
         21,
         5.88f,
         2.0f,
         13.0f,
         866,
         17,
         979,
         17 + 16 + 14 + 50},
        // Characters are Unicode scalar values: 4 of them in 7 bytes.
        {"multi-byte text",
         {"\xCE\xB1\xE2\x82\xAC"
          "ab"},
         LegendCorner::TopRight,
         0,
         500,
         0,
         1,
         8,
         4,
         5,
         12,
         11,
         2.94f,
         1.0f,
         6.5f,
         440,
         8,
         489,
         23},
        // Each malformed sequence counts as one character: 0xFF, 0xC3 cut short.
        {"invalid UTF-8",
         {"ab\xFF\xC3"},
         LegendCorner::TopRight,
         0,
         500,
         0,
         1,
         8,
         4,
         5,
         12,
         11,
         2.94f,
         1.0f,
         6.5f,
         440,
         8,
         489,
         23},
        {"empty label", {""}, LegendCorner::TopLeft, 0, 500, 0, 1, 8, 4, 5, 12, 11, 2.94f, 1.0f, 6.5f, 11, 8, 37, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.legend_corner = c.corner;
        for (const auto& l : c.labels) p.legend_entries.push_back({l, Swatch::Square, RED, std::nullopt, true});
        const auto box = legend_box(p, {.x0 = c.x0, .x1 = c.x1, .y0 = c.y0, .y1 = c.y0 + 1000, .scale = c.s});
        ASSERT_TRUE(box);
        EXPECT_EQ(box->pad_x, c.pad_x);
        EXPECT_EQ(box->pad_y, c.pad_y);
        EXPECT_EQ(box->swatch, c.swatch);
        EXPECT_EQ(box->pitch, c.pitch);
        EXPECT_EQ(box->margin, c.margin);
        EXPECT_FLOAT_EQ(box->radius, c.radius);
        EXPECT_EQ(box->border, c.border);
        EXPECT_EQ(box->font_size, c.font_size);
        EXPECT_EQ(box->x0, c.bx0);
        EXPECT_EQ(box->y0, c.by0);
        EXPECT_EQ(box->x1, c.bx1);
        EXPECT_EQ(box->y1, c.by1);
    }
}

// Rows that do not fit above the plot area's bottom edge go into columns
// (filled top to bottom, balanced); where the width cannot hold the columns
// needed, the columns that fit show the first rows and a "+N more" cell. At
// s = 1 a row of 4 characters is 23 px, a column 23 + 2x5 + 2x8 = 49 px; the
// first row ends 8 + 8 + 7 = 23 px below y0 and each further row adds 12,
// so a panel above y1 = 71 holds 4 rows. The plot area 0..500 leaves 478 px
// between the margins.
TEST(LegendBox, RowsThatDoNotFitTakeColumns) {
    struct Case {
        const char* name;
        std::size_t rows;
        std::int32_t y1;
        LegendCorner corner;
        std::int32_t columns, column_rows, shown;
        std::size_t more;
        std::int32_t bx0, by1;
    };
    const Case cases[] = {
        {"five rows fit: one column, as always", 5, 72, LegendCorner::TopRight, 1, 5, 5, 0, 440, 71},
        {"one pixel less: two columns", 5, 71, LegendCorner::TopRight, 2, 3, 5, 0, 391, 47},
        {"top left grows rightwards", 5, 71, LegendCorner::TopLeft, 2, 3, 5, 0, 11, 47},
        {"twenty rows: five columns of four", 20, 71, LegendCorner::TopRight, 5, 4, 20, 0, 489 - 5 * 49, 59},
        // Ten columns needed, 478 / 72 (the "+40 more" cell: 46 px of text) = 6 fit:
        // 23 rows and "+17 more", whose text widens every column to 72 px.
        {"forty rows: six columns and +17 more", 40, 71, LegendCorner::TopRight, 6, 4, 23, 17, 489 - 6 * 72, 59},
        {"no room for a row: one row per column", 3, 10, LegendCorner::TopRight, 3, 1, 3, 0, 489 - 3 * 49, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.legend_corner = c.corner;
        for (std::size_t i = 0; i < c.rows; ++i)
            p.legend_entries.push_back(
                {"r" + std::to_string(100 + i), Swatch::Square, RED, std::nullopt, true});  // 4 characters
        const auto box = legend_box(p, {.x0 = 0, .x1 = 500, .y0 = 0, .y1 = c.y1, .scale = 1});
        ASSERT_TRUE(box);
        EXPECT_EQ(box->columns, c.columns);
        EXPECT_EQ(box->column_rows, c.column_rows);
        EXPECT_EQ(box->rows.size(), static_cast<std::size_t>(c.shown));
        EXPECT_EQ(box->more, c.more);
        EXPECT_EQ(box->y0, 8);
        EXPECT_EQ(box->y1, c.by1);
        if (c.corner == LegendCorner::TopRight) {
            EXPECT_EQ(box->x0, c.bx0);
            EXPECT_EQ(box->x1, 489);
        } else {
            EXPECT_EQ(box->x0, c.bx0);
            EXPECT_EQ(box->x1, c.bx0 + 2 * 49);
        }
        EXPECT_EQ(box->column_pitch, (box->x1 - box->x0) / box->columns);
        // The first rows are the ones shown, in order.
        for (std::size_t i = 0; i < box->rows.size(); ++i) EXPECT_EQ(box->rows[i].index, i);
    }
    EXPECT_EQ(more_text(17), "+17 more");
}

// A legend wider than the plot area is shortened to the room between the
// frame's margins (here the frame ends at the plot area's right edge): every
// text longer than that room ends in "...", never below one character and
// the dots; a panel that even so does not fit between the margins moves
// into them. One inside the plot area, even within a margin of its far
// side, is kept as it is. At s = 1 a character is 5.6875 px, a column's
// swatch and padding 26 px and the margin 11 px; the plot area 0..x1 leaves
// x1 - 48 px of text room, and a panel up to x1 - 11 px wide stays inside it.
TEST(LegendBox, LongRowsAreShortenedToThePlotArea) {
    using Rows = std::vector<std::string>;
    constexpr LegendCorner RIGHT = LegendCorner::TopRight, LEFT = LegendCorner::TopLeft;
    const auto a = [](std::size_t n) { return std::string(n, 'a'); };
    const auto e = [](std::size_t n) {  // n characters of two bytes each
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += "\xC3\xA9";
        return out;
    };
    struct Case {
        const char* name;
        Rows labels;
        std::int32_t x1;
        LegendCorner corner;
        Rows want;
        std::int32_t bx0 = 0, bx1 = 0;
    };
    const Case cases[] = {
        // 28 characters: round(159.25) = 159 px, a 185 px panel from x 4 to 189.
        {"within the far margin: kept", {a(28)}, 200, RIGHT, {a(28)}, 4, 189},
        // 29 characters: 165 px, a 191 px panel would start at -2. The room of
        // 152 px takes 26 characters (148 px; 27 would be 154).
        {"one character more: cut", {a(29)}, 200, RIGHT, {a(23) + "..."}, 15, 189},
        {"top left: from the left margin", {a(40), "short"}, 200, LEFT, {a(23) + "...", "short"}, 11, 185},
        {"characters, not bytes", {e(40)}, 200, RIGHT, {e(23) + "..."}, 15, 189},
        // 7 characters (40 px) make a 66 px panel, past 71 - 11; the 23 px of
        // text room take four characters (22.75 -> 23 px).
        {"one character and the dots", {"abcdefg", "xy"}, 71, RIGHT, {"a...", "xy"}, 11, 60},
        // 22 px take three characters; the cut keeps four all the same, and
        // the 49 px panel leaves the margins (59 - 49 < 11) for the frame.
        {"less room: one character and the dots all the same", {"abcdefg", "xy"}, 70, RIGHT, {"a...", "xy"}, 10, 59},
        {"short rows in a narrow area: kept", {"xy"}, 70, RIGHT, {"xy"}, 22, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.legend_corner = c.corner;
        for (const auto& l : c.labels) p.legend_entries.push_back({l, Swatch::Square, RED, std::nullopt, true});
        const auto box = legend_box(p, {.x0 = 0, .x1 = c.x1, .y0 = 0, .y1 = 1000, .scale = 1});
        ASSERT_TRUE(box);
        std::vector<std::string> got;
        for (const auto& r : box->rows) got.push_back(r.label);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(box->x0, c.bx0);
        EXPECT_EQ(box->x1, c.bx1);
        EXPECT_EQ(box->column_pitch, c.bx1 - c.bx0);
    }
}

// In a narrow plot area the rows are shortened and the "+N more" cell keeps
// its count whole: "+N more" while it fits, else "+N", which is never cut.
// At s = 1 the plot area 0..x1 above y1 = 71 shows three rows and the cell;
// rows of 13 characters (74 px) make a 100 px column, too wide for x1 < 111.
// The rows shown differ in their first character.
TEST(LegendBox, MoreCellKeepsItsCount) {
    struct Case {
        const char* name;
        std::size_t entries;
        std::int32_t x1;
        std::string row, more;
        std::int32_t bx0 = 0;
    };
    const Case cases[] = {
        // 52 px of text room: nine characters (51.19 -> 51 px).
        {"room for nine characters", 60, 100, "a_row_...", "+57 more", 12},
        // 42 px: seven characters, "+57 more" has eight.
        {"room for seven", 60, 90, "a_ro...", "+57", 13},
        // 23 px: four characters (22.75 -> 23 px).
        {"room for four", 60, 71, "a...", "+57", 11},
        // "+1097" (28 px) widens the column to 54 px, past the left margin.
        {"room for four, a count of five digits", 1100, 71, "a...", "+1097", 6},
        // 17 px: three characters; the rows keep four all the same.
        {"room for three", 60, 65, "a...", "+57", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        for (std::size_t i = 0; i < c.entries; ++i)
            p.legend_entries.push_back(
                {std::string(1, static_cast<char>('a' + i % 26)) + "_row_" + std::to_string(1000000 + i),
                 Swatch::Square, RED, std::nullopt, true});
        const auto box = legend_box(p, {.x0 = 0, .x1 = c.x1, .y0 = 0, .y1 = 71, .scale = 1});
        ASSERT_TRUE(box);
        EXPECT_EQ(box->columns, 1);
        ASSERT_EQ(box->rows.size(), 3u);
        EXPECT_EQ(box->rows[0].label, c.row);
        EXPECT_EQ(box->more, c.entries - 3);
        EXPECT_EQ(box->more_label, c.more);
        EXPECT_EQ(box->x1, c.x1 - 11);
        EXPECT_EQ(box->x0, c.bx0);
    }
}

// A legend too wide for its plot area spreads over the frame beside it and
// is cut only where the frame is too narrow as well, never so far that two
// different names read the same: a cut keeps one character more than the
// longest start two names share, or leaves both whole. At s = 1 a
// character is 5.6875 px, a column's swatch and padding 26 px and the margin
// 11 px; the panel keeps inside the frame's margins where it fits between
// them, else inside the frame, else starts at the frame's left edge.
TEST(LegendBox, NarrowAreasKeepNamesApart) {
    using Rows = std::vector<std::string>;
    constexpr LegendCorner RIGHT = LegendCorner::TopRight, LEFT = LegendCorner::TopLeft;
    struct Case {
        const char* name;
        Rows labels;
        std::int32_t x0, x1, frame_w;
        LegendCorner corner;
        Rows want;
        std::int32_t bx0, bx1;
    };
    const Case cases[] = {
        // The room of 22 px takes three characters, but the names share
        // seven: both stay whole (46 px), in a 72 px panel wider than the frame.
        {"a shared start: both whole", {"signal_a", "signal_b"}, 0, 70, 0, RIGHT, {"signal_a", "signal_b"}, 0, 72},
        // 72 px take twelve characters, all of them shared: the cut keeps 13
        // and the dots (91 px).
        {"a cut past the shared start",
         {"temperature_inside", "temperature_outside"},
         0,
         120,
         0,
         RIGHT,
         {"temperature_i...", "temperature_o..."},
         0,
         117},
        {"different starts: cut to the room",
         {"alpha_channel_values", "beta_channel_values"},
         0,
         120,
         0,
         RIGHT,
         {"alpha_cha...", "beta_chan..."},
         15,
         109},
        // A 60 px panel in a plot area 50 px wide: it reaches left over the
        // frame, names whole.
        {"a narrow plot area spreads over the frame",
         {"sine", "cosine", "damped"},
         150,
         200,
         320,
         RIGHT,
         {"sine", "cosine", "damped"},
         129,
         189},
        {"top left, kept inside the frame's margin",
         {"sine", "cosine", "damped"},
         250,
         300,
         320,
         LEFT,
         {"sine", "cosine", "damped"},
         248,
         308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p;
        p.legend_corner = c.corner;
        for (const auto& l : c.labels) p.legend_entries.push_back({l, Swatch::Square, RED, std::nullopt, true});
        const auto box = legend_box(p, {.x0 = c.x0, .x1 = c.x1, .y0 = 0, .y1 = 1000, .scale = 1, .frame_w = c.frame_w});
        ASSERT_TRUE(box);
        Rows got;
        for (const auto& r : box->rows) got.push_back(r.label);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(box->x0, c.bx0);
        EXPECT_EQ(box->x1, c.bx1);
    }
}

// A 3D frame is its own plot area: in frames of every width the legend is
// laid out with both names whole (they share seven characters), at a
// smaller text scale where the frame's is too large for them, inside the
// frame where it fits and from its left edge where it does not. The names
// make a panel 72 px wide at s = 1, 147 px at s = 2 and 219 px at s = 3;
// at h = 720 (s = 3) it lies inside the margins of 32 px from w = 284.
TEST(LegendBox, NarrowThreeDFramesKeepTheLegend) {
    Plot p;
    add_points3d(p, "signal_a");
    add_points3d(p, "signal_b");
    for (std::size_t h : {300u, 720u, 1200u}) {
        for (std::size_t w : {1u, 40u, 80u, 120u, 160u, 240u, 283u, 284u, 320u}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            const auto box = legend_box_3d(p, w, h);
            ASSERT_TRUE(box);
            EXPECT_EQ(rows_of(box), (std::vector<RowView>{{"signal_a", 0, true}, {"signal_b", 1, true}}));
            const auto right = static_cast<std::int32_t>(w) - 1;
            if (w > 72) {
                EXPECT_GE(box->x0, 0);
                EXPECT_LE(box->x1, right);
            } else {
                EXPECT_EQ(box->x0, 0);
                EXPECT_EQ(box->scale, 1);
            }
            if (h == 720 && w >= 284) {
                EXPECT_EQ(box->x0, right - 32 - 219);
                EXPECT_EQ(box->x1, right - 32);
            }
        }
    }
    struct Case {
        std::size_t w, h;
        std::int32_t scale;
    };
    const Case cases[] = {{320, 720, 3}, {220, 720, 3},  {219, 720, 2},  {148, 720, 2},
                          {147, 720, 1}, {320, 1200, 4}, {147, 1200, 1}, {80, 300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto box = legend_box_3d(p, c.w, c.h);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->scale, c.scale);
    }
}

// Scales and edges outside any real frame give sizes of at least 1 and
// saturated corners, never an overflow; the legend is laid out whatever
// room the plot area leaves.
TEST(LegendBox, ExtremeArgumentsSaturate) {
    const std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    const std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* name;
        std::int32_t x0, x1, y0, s;
    };
    const Case cases[] = {
        {"scale 0", 0, 100, 0, 0},
        {"negative scale", 0, 100, 0, -3},
        {"huge scale", 0, 100, 0, MAX},
        {"huge scale over the widest area", MIN, MAX, 0, MAX},
        {"edges at the limits", MIN, MIN, MAX, 4},
        {"edges at the other limits", MAX, MAX, MIN, MIN},
        {"the widest area, other limits", MIN, MAX, MIN, MIN},
        {"the widest area", MIN, MAX, MAX, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (LegendCorner corner : {LegendCorner::TopLeft, LegendCorner::TopRight}) {
            Plot p;
            p.legend_corner = corner;
            p.legend_entries = {{"one", Swatch::Square, RED, std::nullopt, true},
                                {"two", Swatch::Square, RED, std::nullopt, true}};
            // A bottom edge far below, and one above the top (no row fits).
            for (std::int32_t y1 : {MAX, MIN}) {
                const auto box = legend_box(p, {.x0 = c.x0, .x1 = c.x1, .y0 = c.y0, .y1 = y1, .scale = c.s});
                ASSERT_TRUE(box);
                EXPECT_GE(box->pad_x, 1);
                EXPECT_GE(box->pad_y, 1);
                EXPECT_GE(box->swatch, 1);
                EXPECT_GE(box->pitch, 1);
                EXPECT_GE(box->margin, 1);
                EXPECT_GE(box->columns, 1);
                EXPECT_GE(box->column_rows, 1);
            }
        }
    }
}

}  // namespace
}  // namespace vexlor_core

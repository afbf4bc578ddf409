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
        // A row never reads blank: a name the font draws nothing of is its
        // series number, "series 1" (8 characters: 46 px).
        {"empty label", {""}, LegendCorner::TopLeft, 0, 500, 0, 1, 8, 4, 5, 12, 11, 2.94f, 1.0f, 6.5f, 11, 8, 83, 23},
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

// A legend stays inside its plot area. At s = 1 a character is 5.6875 px;
// the natural column adds 26 px (swatch and gap 10, padding 2 x 8) and
// keeps margins of 11 px; a tight one adds 18 px (padding 2 x 4) and keeps
// 1 px, its margins sharing what is left up to 11 px each. A legend too wide
// for the natural sizes takes the tight ones, and where its names are too
// wide even so they are shortened to the room: the area 0..x1 less 2 px of
// margin and 18 px leaves x1 - 20 px of text.
TEST(LegendBox, LongRowsStayInsideThePlotArea) {
    using Rows = std::vector<std::string>;
    constexpr LegendCorner RIGHT = LegendCorner::TopRight, LEFT = LegendCorner::TopLeft;
    const auto a = [](std::size_t n) { return std::string(n, 'a'); };
    const auto xe = [](std::size_t n) {  // "x" and n - 1 characters of two bytes each
        std::string out = "x";
        for (std::size_t i = 1; i < n; ++i) out += "\xC3\xA9";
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
        {"natural, within the far margin", {a(28)}, 200, RIGHT, {a(28)}, 4, 189},
        // 29 characters: 165 px; naturally 191 px, past 189; tight 183 px,
        // with (200 - 183) / 2 = 8 px at each side.
        {"tight, whole", {a(29)}, 200, RIGHT, {a(29)}, 9, 192},
        // 40 characters (228 px) are too wide even tight: the 180 px of text
        // room take 31 characters (176 px; 32 would be 182), a 194 px panel
        // with 3 px at each side.
        {"shortened, top left", {a(40), "short"}, 200, LEFT, {a(28) + "...", "short"}, 3, 197},
        {"characters, not bytes", {xe(40)}, 200, RIGHT, {xe(28) + "..."}, 3, 197},
        // 7 characters (40 px): naturally 66 px, past 71 - 11; tight 58 px.
        {"a short name, tight", {"abcdefg", "xy"}, 71, RIGHT, {"abcdefg", "xy"}, 7, 65},
        // 30 px of text room take five characters (28 px).
        {"a short name, shortened", {"abcdefg", "xy"}, 50, RIGHT, {"ab...", "xy"}, 2, 48},
        // 10 px take one character, but a cut keeps one and the dots (23
        // px): the panel starts at the area's left and runs past its right.
        {"no room for a cut", {"abcdefg", "xy"}, 30, RIGHT, {"a...", "xy"}, 1, 42},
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

// In a narrow plot area the "+N more" cell keeps its count whole: "+N more"
// while it fits, else "+N", which is never cut. At s = 1 the plot area
// 0..x1 above y1 = 71 holds five rows of the tight panel (its top 4 px down,
// rows from 8, the first ending at 19, each further one 12 px on): four
// rows and the cell. Rows of 13 characters (74 px) make a tight column of
// 92 px. The rows shown differ in their first character.
TEST(LegendBox, MoreCellKeepsItsCount) {
    struct Case {
        const char* name;
        std::size_t entries;
        std::int32_t x1;
        std::string row, more;
        std::int32_t bx0 = 0, bx1 = 0;
    };
    const Case cases[] = {
        {"tight, whole", 60, 100, "a_row_1000000", "+56 more", 4, 96},
        // 70 px of text room: twelve characters (68 px).
        {"room for twelve characters", 60, 90, "a_row_100...", "+56 more", 2, 88},
        // 51 px: nine characters (51.19 -> 51 px).
        {"room for nine", 60, 71, "a_row_...", "+56 more", 1, 70},
        // 30 px: five characters, "+56 more" has eight.
        {"room for five", 60, 50, "a_...", "+56", 2, 48},
        {"room for five, a count of four digits", 1100, 50, "a_...", "+1096", 2, 48},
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
        ASSERT_EQ(box->rows.size(), 4u);
        EXPECT_EQ(box->rows[0].label, c.row);
        EXPECT_EQ(box->more, c.entries - 4);
        EXPECT_EQ(box->more_label, c.more);
        EXPECT_EQ(box->x0, c.bx0);
        EXPECT_EQ(box->x1, c.bx1);
        EXPECT_EQ(box->y0, 4);
        EXPECT_EQ(box->y1, 8 + 4 * 12 + 11);
    }
}

// A 3D frame is its own plot area. Two names of 8 characters that share
// seven take, at h = 720 (s = 3), a natural panel of 219 px (its margin 32
// px), a tight one of 195 px (margin 3); at s = 2 147 px (margin 21) and
// 129 px (margin 2); at s = 1 72 px (margin 11) and 64 px (margin 1): the
// legend takes the first of these that fits the frame, and below that the
// names are shortened apart (the 66 px frame leaves 45 px of text room:
// seven characters). A frame of h = 300 starts at s = 1.
TEST(LegendBox, NarrowThreeDFramesKeepTheLegend) {
    Plot p;
    add_points3d(p, "signal_a");
    add_points3d(p, "signal_b");
    struct Case {
        std::size_t w, h;
        std::int32_t scale;
        std::int32_t width;  // x1 - x0 of the panel
        std::vector<std::string> rows;
    };
    const std::vector<std::string> whole = {"signal_a", "signal_b"};
    const Case cases[] = {
        {320, 720, 3, 219, whole},
        {252, 720, 3, 219, whole},
        {251, 720, 3, 195, whole},
        {202, 720, 3, 195, whole},
        {201, 720, 2, 147, whole},
        {169, 720, 2, 147, whole},
        {168, 720, 2, 129, whole},
        {134, 720, 2, 129, whole},
        {133, 720, 1, 72, whole},
        {67, 720, 1, 64, whole},
        {66, 300, 1, 58, {"sig...a", "sig...b"}},
        {40, 300, 1, 41, {"...a", "...b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto box = legend_box_3d(p, c.w, c.h);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->scale, c.scale);
        EXPECT_EQ(box->x1 - box->x0, c.width);
        std::vector<std::string> got;
        for (const auto& r : box->rows) got.push_back(r.label);
        EXPECT_EQ(got, c.rows);
        if (c.w > 40) {
            EXPECT_GE(box->x0, 0);
            EXPECT_LE(box->x1, static_cast<std::int32_t>(c.w) - 2);
        }
    }
}

// On a grid of cell rows (the viewer's cell height) every row's band is a
// whole number of cells, starts on a cell's top and holds its text, so a
// click anywhere in a row's cells lands on it. Worked example, s = 1 on
// 24 px cells below y0 = 20: the panel would start at 28; the first band
// starts on the first cell top at least 2 px below that (48), the panel 2 px
// above it (46); bands are one cell (24 px, the text 7 px centred 8 px
// down), and the panel ends 2 px below the last band.
TEST(LegendBox, RowsOnACellGrid) {
    Plot p;
    for (const char* name : {"one", "two", "three"})
        p.legend_entries.push_back({name, Swatch::Square, RED, std::nullopt, true});
    const auto box = legend_box(p, {.x0 = 0, .x1 = 500, .y0 = 20, .y1 = 400, .scale = 1, .row_grid = 24});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->y0, 46);
    EXPECT_EQ(box->row_top, 48);
    EXPECT_EQ(box->pitch, 24);
    EXPECT_EQ(box->text_dy, 8);
    EXPECT_EQ(box->y1, 48 + 3 * 24 + 1);
    EXPECT_EQ(box->x0, 435);  // as off the grid: "three" is 28 px, the panel 54

    struct Case {
        std::int32_t grid, scale;
        std::int32_t cells;  // per row
    };
    // A row needs round(1.4 x 7s) px: 10, 20, 29, 39.
    const Case cases[] = {{16, 1, 1}, {20, 1, 1}, {24, 1, 1}, {30, 1, 1}, {16, 2, 2}, {20, 2, 1}, {24, 2, 1},
                          {30, 2, 1}, {24, 3, 2}, {30, 3, 1}, {24, 4, 2}, {30, 4, 2}, {8, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.grid) + " px cells at s = " + std::to_string(c.scale));
        for (std::int32_t y0 : {0, 7, 23, 100}) {
            const auto b =
                legend_box(p, {.x0 = 0, .x1 = 900, .y0 = y0, .y1 = 1000, .scale = c.scale, .row_grid = c.grid});
            ASSERT_TRUE(b);
            EXPECT_EQ(b->pitch, c.cells * c.grid);
            EXPECT_EQ(b->row_top % c.grid, 0);
            EXPECT_GT(b->row_top, b->y0);
            EXPECT_GE(b->y0, y0);
            EXPECT_LT(b->y0, y0 + b->pad_x + c.grid);
            EXPECT_GE(b->text_dy, 0);
            EXPECT_LE(b->text_dy + 7 * c.scale, b->pitch);
            EXPECT_GT(b->y1, b->row_top + 3 * b->pitch - 1);
        }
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

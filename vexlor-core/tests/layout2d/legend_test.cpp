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
        EXPECT_EQ(rows_of(legend_box(p, 0, 500, 0, 400, 1, c.frame_3d)), c.rows);
    }
}

TEST(LegendBox, RowCarriesSwatchColourAndBorder) {
    Plot p;
    p.legend_entries = {{"up", Swatch::Disc, RED, BLUE, true}};
    auto box = legend_box(p, 0, 500, 0, 400, 1, false);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->rows[0].swatch, Swatch::Disc);
    EXPECT_EQ(box->rows[0].color, RED);
    EXPECT_EQ(box->rows[0].border, std::optional<Rgb>(BLUE));

    Plot q;
    add_line(q, "a", BLUE);
    q.add_graph2d({}, {}, {}, {}, false, std::nullopt, std::nullopt, std::nullopt, std::string("g"));
    box = legend_box(q, 0, 500, 0, 400, 1, false);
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
        const auto box = legend_box(p, c.x0, c.x1, c.y0, c.y0 + 1000, c.s, false);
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
        const auto box = legend_box(p, 0, 500, 0, c.y1, 1, false);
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

// Scales and edges outside any real frame give sizes of at least 1 and
// saturated corners, never an overflow.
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
        {"edges at the limits", MIN, MIN, MAX, 4},
        {"edges at the other limits", MAX, MAX, MIN, MIN},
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
                const auto box = legend_box(p, c.x0, c.x1, c.y0, y1, c.s, false);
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

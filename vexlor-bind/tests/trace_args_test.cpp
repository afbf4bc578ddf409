// Keyword parsers, the binning rule and the box and grid flatteners of the
// series methods: accepted words and values, and the exact messages.
#include "vexlor_bind/trace_args.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vexlor_bind {
namespace {

using vexlor_core::Bins;

// "h" is accepted for horizontal, and an absent colormap parses to none, meaning a solid colour.
TEST(TraceArgs, KeywordWords) {
    EXPECT_EQ(parse_axis("y2").value(), vexlor_core::YAxis::Y2);
    EXPECT_EQ(parse_orient("h").value(), vexlor_core::Orientation::Horizontal);
    EXPECT_EQ(parse_orient("vertical").value(), vexlor_core::Orientation::Vertical);
    EXPECT_EQ(parse_interp("mid").value(), vexlor_core::StepMode::Mid);
    EXPECT_EQ(parse_colormap("plasma").value(), vexlor_core::Colormap::Plasma);
    EXPECT_EQ(parse_colormap(std::nullopt).value(), std::nullopt);
}

// Keyword refusals quote the typed word in double quotes with escapes, and words are
// case-sensitive.
TEST(TraceArgs, KeywordMessages) {
    struct Case {
        const char* name;
        std::string got, want;
    };
    const Case cases[] = {
        {"axis is case-sensitive", parse_axis("Y").error().message, R"(axis must be 'y', 'y2' or 'y3', got "Y")"},
        {"axis quoting", parse_axis("y\"4\n").error().message, R"(axis must be 'y', 'y2' or 'y3', got "y\"4\n")"},
        {"orientation", parse_orient("sideways").error().message,
         R"(unknown orientation "sideways"; expected one of: vertical, horizontal)"},
        {"step mode", parse_interp("steps").error().message,
         R"(unknown step mode "steps"; expected one of: linear, pre, post, mid)"},
        {"colormap", parse_colormap("Viridis").error().message,
         R"(unknown colormap "Viridis"; expected one of viridis, plasma, or None for a solid color)"},
        {"empty colormap word", parse_colormap("").error().message,
         R"(unknown colormap ""; expected one of viridis, plasma, or None for a solid color)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

// parse_bins yields Count, Width or Auto, depending on which argument is present.
TEST(TraceArgs, Bins) {
    const auto count = parse_bins(12, std::nullopt).value();
    EXPECT_EQ(count.kind, Bins::Kind::Count);
    EXPECT_EQ(count.count, 12u);
    // The smallest subnormal double passes because the width only has to be finite and above zero.
    const auto width = parse_bins(std::nullopt, 5e-324).value();  // subnormal widths are positive
    EXPECT_EQ(width.kind, Bins::Kind::Width);
    EXPECT_EQ(width.width, 5e-324);
    EXPECT_EQ(parse_bins(std::nullopt, std::nullopt).value().kind, Bins::Kind::Auto);

    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<std::uint64_t> bins;
        std::optional<double> width;
        std::string want;
    };
    // The both-given check comes before the value checks, so bins 0 with a width still gives the
    // "not both" message. Widths print as -0, NaN, inf and -inf.
    const Case cases[] = {
        {"both, checked first", 0, 1.0, "give bins or bin_width, not both"},
        {"zero bins", 0, std::nullopt, "bins must be at least 1"},
        {"zero width", std::nullopt, 0.0, "bin_width must be a positive number, got 0"},
        {"negative zero", std::nullopt, -0.0, "bin_width must be a positive number, got -0"},
        {"negative", std::nullopt, -2.5, "bin_width must be a positive number, got -2.5"},
        {"NaN", std::nullopt, std::nan(""), "bin_width must be a positive number, got NaN"},
        {"inf", std::nullopt, inf, "bin_width must be a positive number, got inf"},
        {"-inf", std::nullopt, -inf, "bin_width must be a positive number, got -inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = parse_bins(c.bins, c.width);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.want);
        EXPECT_EQ(r.error().kind, BindErrorKind::Argument);
    }
}

// Samples are concatenated, and group_starts[i] is the index of group i's first sample. An empty
// group takes the next group's start, so {1,2},{},{3} gives 0, 2, 2.
TEST(TraceArgs, FlattenBoxGroups) {
    const std::vector<std::vector<float>> groups = {{1, 2}, {}, {3}};
    const auto r = flatten_box_groups(groups);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->samples, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(r->group_starts, (std::vector<std::uint32_t>{0, 2, 2}));

    const std::vector<std::vector<float>> one_empty = {{}};
    EXPECT_EQ(flatten_box_groups(one_empty)->group_starts, (std::vector<std::uint32_t>{0}));
    // Only an empty list of groups is refused; a single empty group passes with start 0.
    EXPECT_EQ(flatten_box_groups({}).error().message, "a box plot needs at least one group of values");
}

// Rows are concatenated in row-major order, ny rows of nx heights each.
TEST(TraceArgs, FlattenSurfaceGrid) {
    const std::vector<std::vector<float>> grid = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(flatten_surface_grid(3, 2, grid).value(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // A 0×0 grid with no rows is accepted and yields an empty vector.
    EXPECT_TRUE(flatten_surface_grid(0, 0, {}).value().empty());

    struct Case {
        const char* name;
        std::size_t nx, ny;
        std::vector<std::vector<float>> rows;
        std::string want;
    };
    const std::vector<float> four(4, 0.0f), three(3, 0.0f);
    // The message names the grid as ny×nx and lists row lengths. For five rows against ny = 2 only
    // the first four lengths appear, and zero rows show [].
    const Case cases[] = {
        {"short row",
         4,
         3,
         {four, four, three},
         "zs must be a 3\u00d74 grid (len(ys) rows of len(xs) heights); got 3 rows of [4, 4, 3]"},
        {"too many rows: four lengths shown",
         4,
         2,
         {four, four, four, four, three},
         "zs must be a 2\u00d74 grid (len(ys) rows of len(xs) heights); got 5 rows of [4, 4, 4, 4]"},
        {"no rows", 2, 1, {}, "zs must be a 1\u00d72 grid (len(ys) rows of len(xs) heights); got 0 rows of []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = flatten_surface_grid(c.nx, c.ny, c.rows);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.want);
    }
}

}  // namespace
}  // namespace vexlor_bind

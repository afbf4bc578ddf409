/*
 * Checks the plot helpers against exact results. parse_color takes "#rrggbb" hex or a lowercase
 * colour name, and its refusals quote the text with escapes and list every name. set_log,
 * set_range and set_title each return whether the plot changed, take only fixed axis words, and
 * leave the plot untouched when they refuse. NAMES pins both the order of the name table and the
 * wording of the refusal message.
 */
#include "vexlor_bind/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vexlor_bind::BindErrorKind;
using vexlor_core::Plot;
using vexlor_core::Rgb;
using Range = std::pair<double, double>;

constexpr double INF = std::numeric_limits<double>::infinity();
// A quiet NaN; the range refusal prints it as "NaN".
const double NaN = std::nan("");

// The names of NAMED_COLORS in table order, joined by ", ". Adding or reordering a colour means
// updating this, since two tests compare against it.
const std::string NAMES =
    "black, blue, brown, cyan, gray, green, grey, lime, magenta, navy, orange, pink, purple, red, teal, "
    "violet, white, yellow";

TEST(ParseColor, AcceptedForms) {
    struct Case {
        std::string text;
        Rgb expected;
    };
    // Hex is accepted with or without '#' and with digits in any case; "#0a1B2c" gives 10, 27, 44.
    // Names must be lowercase, and "gray" and "grey" give the same colour.
    const Case cases[] = {
        {"red", {255, 0, 0}},      {"#ff0000", {255, 0, 0}},  {"ff0000", {255, 0, 0}},   {"#FF0000", {255, 0, 0}},
        {"gray", {128, 128, 128}}, {"grey", {128, 128, 128}}, {"pink", {255, 192, 203}}, {"violet", {238, 130, 238}},
        {"#0a1B2c", {10, 27, 44}}, {"brown", {165, 42, 42}},  {"orange", {255, 165, 0}}, {"teal", {0, 128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto rgb = vexlor_bind::parse_color(c.text);
        // The streamed refusal message shows which text failed. ASSERT ends the whole test at the
        // first failing case.
        ASSERT_TRUE(rgb.has_value()) << rgb.error().message;
        EXPECT_EQ(*rgb, c.expected);
    }
}

// Every table entry must parse to its own rgb, and the joined names must equal NAMES.
TEST(ParseColor, EveryNameInTableOrder) {
    std::string joined;
    for (const auto& n : vexlor_bind::NAMED_COLORS) {
        if (!joined.empty()) joined += ", ";
        joined += n.name;
        auto rgb = vexlor_bind::parse_color(n.name);
        ASSERT_TRUE(rgb.has_value());
        EXPECT_EQ(*rgb, n.rgb);
    }
    EXPECT_EQ(joined, NAMES);
}

TEST(ParseColor, RefusedFormsNameTheTextQuoted) {
    struct Case {
        std::string text;
        std::string shown;  // the first placeholder
    };
    const Case cases[] = {
        {"Red", "\"Red\""},
        {"RED", "\"RED\""},
        {"#f00", "\"#f00\""},
        {"##ff0000", "\"##ff0000\""},
        {"#ff00000", "\"#ff00000\""},
        {" red", "\" red\""},
        {"#ff00zz", "\"#ff00zz\""},
        {"", "\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"tab\there\n", "\"tab\\there\\n\""},
        {std::string("nul\0x\x1b", 6), "\"nul\\0x\\u{1b}\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"bad\xff", "\"bad\\xff\""},
        {"red\xE2\x80\xAE", "\"red\\u{202e}\""},
        {"re\xE2\x80\x8B"
         "d\xE2\x80\xA8",
         "\"re\\u{200b}d\\u{2028}\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        auto rgb = vexlor_bind::parse_color(c.text);
        ASSERT_FALSE(rgb.has_value());
        // The quoted text fills the first placeholder, and the list is NAMES unchanged.
        EXPECT_EQ(rgb.error().message, "unknown color " + c.shown + "; expected \"#rrggbb\" hex or one of " + NAMES);
        EXPECT_EQ(rgb.error().kind, BindErrorKind::Argument);
        // For an Argument error fmt() adds nothing to the message.
        EXPECT_EQ(rgb.error().fmt(), rgb.error().message);
    }
}

// set_log returns true only when the flag flips. Repeating a value, or clearing a flag that is
// already off, returns false and leaves the other axis alone.
TEST(SetLog, SetsFlagsAndReportsChange) {
    Plot plot;
    EXPECT_EQ(vexlor_bind::set_log(plot, "x", true), true);
    EXPECT_TRUE(plot.x_log);
    EXPECT_FALSE(plot.y_log);
    EXPECT_EQ(vexlor_bind::set_log(plot, "x", true), false);
    EXPECT_EQ(vexlor_bind::set_log(plot, "y", false), false);
    EXPECT_EQ(vexlor_bind::set_log(plot, "y", true), true);
    EXPECT_TRUE(plot.y_log);
    EXPECT_EQ(vexlor_bind::set_log(plot, "x", false), true);
    EXPECT_FALSE(plot.x_log);
}

// Turning log on keeps the pinned (0, 10), although set_range would refuse 0 on a log axis; the
// range is checked only when it is set.
TEST(SetLog, DoesNotRecheckAPinnedRange) {
    Plot plot;
    ASSERT_TRUE(vexlor_bind::set_range(plot, "y", Range{0, 10}).has_value());
    EXPECT_EQ(vexlor_bind::set_log(plot, "y", true), true);
    EXPECT_EQ(plot.y_range, (Range{0, 10}));
}

// Axis words are exact and lowercase. Each refusal quotes the word in single quotes, so an empty
// word shows as ''.
TEST(AxisWords, OtherWordsAreRefusedWithoutChange) {
    struct Case {
        std::string word;
        int op;  // 0 log, 1 range, 2 title
        std::string message;
    };
    const Case cases[] = {
        {"z", 0, "log axis must be \"x\" or \"y\", got 'z'"},
        {"X", 0, "log axis must be \"x\" or \"y\", got 'X'"},
        {"", 0, "log axis must be \"x\" or \"y\", got ''"},
        {"y2", 1, "range axis must be \"x\" or \"y\", got 'y2'"},
        {"X", 2, "title must be \"title\", \"x\" or \"y\", got 'X'"},
        {"Title", 2, "title must be \"title\", \"x\" or \"y\", got 'Title'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Plot plot;
        // All three helpers return expected<bool, BindError>, so one variable holds whichever op
        // ran.
        std::expected<bool, vexlor_bind::BindError> r;
        if (c.op == 0) r = vexlor_bind::set_log(plot, c.word, true);
        if (c.op == 1) r = vexlor_bind::set_range(plot, c.word, Range{1, 2});
        if (c.op == 2) r = vexlor_bind::set_title(plot, c.word, "T");
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.error().kind, BindErrorKind::Argument);
        // Every flag and optional must still be unset after a refusal.
        EXPECT_FALSE(plot.x_log || plot.y_log || plot.x_range || plot.y_range || plot.title || plot.x_title ||
                     plot.y_title);
    }
}

// Numbers print in plain form: 1e20 shows all its digits, and inf, -inf, NaN and -0 keep their
// spelling. The lo < hi and finiteness check comes first; the positive-range test applies only on
// a log axis, where lo must be above zero, so -0 fails.
TEST(SetRange, RefusedRangesWithPlainNumbers) {
    struct Case {
        std::string axis;
        bool log;
        Range range;
        std::string message;
    };
    const Case cases[] = {
        {"x", false, {5, 1}, "x range needs finite lo < hi, got (5, 1)"},
        {"x", false, {1, 1}, "x range needs finite lo < hi, got (1, 1)"},
        {"y", false, {1e20, INF}, "y range needs finite lo < hi, got (100000000000000000000, inf)"},
        {"x", false, {NaN, 1}, "x range needs finite lo < hi, got (NaN, 1)"},
        {"x", false, {-INF, 0.5}, "x range needs finite lo < hi, got (-inf, 0.5)"},
        {"y", true, {0, 10}, "a log y axis needs a positive range, got (0, 10)"},
        {"x", true, {-0.0, 1}, "a log x axis needs a positive range, got (-0, 1)"},
        {"x", true, {-5, 0.001}, "a log x axis needs a positive range, got (-5, 0.001)"},
        // The order test comes first, also on a log axis.
        {"y", true, {5, -1}, "y range needs finite lo < hi, got (5, -1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Plot plot;
        plot.x_log = plot.y_log = c.log;
        // Pinning both axes to (2, 3) beforehand shows that a refusal changes neither range.
        plot.x_range = plot.y_range = Range{2, 3};
        auto r = vexlor_bind::set_range(plot, c.axis, c.range);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(plot.x_range, (Range{2, 3}));
        EXPECT_EQ(plot.y_range, (Range{2, 3}));
    }
}

// The result is true only when the stored optional changes; clearing an absent range or storing an
// equal one returns false.
TEST(SetRange, StoresAndReportsChange) {
    Plot plot;
    EXPECT_EQ(vexlor_bind::set_range(plot, "x", std::nullopt), false);  // clearing nothing
    EXPECT_EQ(vexlor_bind::set_range(plot, "x", Range{-5, 5}), true);
    EXPECT_EQ(plot.x_range, (Range{-5, 5}));
    EXPECT_FALSE(plot.y_range.has_value());
    EXPECT_EQ(vexlor_bind::set_range(plot, "x", Range{-5, 5}), false);  // same again
    EXPECT_EQ(vexlor_bind::set_range(plot, "x", Range{-5, 6}), true);
    EXPECT_EQ(vexlor_bind::set_range(plot, "x", std::nullopt), true);
    EXPECT_FALSE(plot.x_range.has_value());
    // A positive range passes on a log axis.
    plot.y_log = true;
    // On a log axis lo = 0.1 passes because it is above zero.
    EXPECT_EQ(vexlor_bind::set_range(plot, "y", Range{0.1, 10}), true);
    EXPECT_EQ(plot.y_range, (Range{0.1, 10}));
}

// An empty string clears the title just as nullopt does, so neither counts as a change when
// nothing was set.
TEST(SetTitle, EmptyClearsAndChangeIsReported) {
    Plot plot;
    EXPECT_EQ(vexlor_bind::set_title(plot, "title", std::string()), false);
    EXPECT_FALSE(plot.title.has_value());
    EXPECT_EQ(vexlor_bind::set_title(plot, "title", std::nullopt), false);
    EXPECT_EQ(vexlor_bind::set_title(plot, "title", "Load"), true);
    EXPECT_EQ(plot.title, "Load");
    EXPECT_EQ(vexlor_bind::set_title(plot, "title", "Load"), false);
    EXPECT_EQ(vexlor_bind::set_title(plot, "x", "time"), true);
    EXPECT_EQ(vexlor_bind::set_title(plot, "y", "ms"), true);
    EXPECT_EQ(plot.x_title, "time");
    EXPECT_EQ(plot.y_title, "ms");
    // Clearing with an empty string counts as a change while "Load" is stored.
    EXPECT_EQ(vexlor_bind::set_title(plot, "title", std::string()), true);
    EXPECT_FALSE(plot.title.has_value());
}

}  // namespace

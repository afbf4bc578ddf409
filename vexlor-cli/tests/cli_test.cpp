/*
 * Exercises vexlor's command-line parser: the three value parsers for sizes, spans and ranges, and
 * parse_cli, which turns an argument list into either a Cli holding one chart variant or a
 * ParseExit carrying an exit status with stdout and stderr text. Table tests feed fixed rows and
 * compare exact results or exact messages. Help tests look for option texts in order through
 * help_text and expect_in_order. The two seeded random tests throw thousands of generated lines at
 * the parser and hand each result to expect_sound_answer, which checks only general properties of
 * the answer. The helpers share no state, and each random test stops at its first failing
 * iteration.
 */
#include "vexlor/cli.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vexlor_core/utf8.hpp"

namespace vexlor {
namespace {

using Strings = std::vector<std::string>;

// Thin wrapper over parse_cli so each case reads as parse({...}); the error side, ParseExit,
// carries the exit status and the full stdout and stderr text the program would print.
std::expected<Cli, ParseExit> parse(const Strings& args) { return parse_cli(args); }

// The parse must fail with status 2, nothing on stdout, and each needle
// somewhere on stderr.
void expect_usage_error(const Strings& args, const Strings& needles) {
    // A successful parse fails the helper here; ASSERT returns from this void helper only, so the
    // checks below never call error() on a value.
    auto r = parse(args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().status, 2);
    EXPECT_EQ(r.error().out, "");
    // Each needle is searched anywhere in stderr, so the row pins only the parts it names and
    // leaves the surrounding wording free; on a miss the whole stderr is printed.
    for (const std::string& needle : needles) EXPECT_NE(r.error().err.find(needle), std::string::npos) << r.error().err;
}

// ---------------------------------------------------------------------------
// Value parsers

TEST(ParseSize, Table) {
    // One row of the table: the typed text, and the width and height expected, or nullopt for a
    // rejection.
    struct Case {
        std::string text;
        std::optional<std::pair<std::uint16_t, std::uint16_t>> expected;
        std::string shown = "";  // the text as the message quotes it, when not as typed
    };
    // Accepted forms: either case of x, whitespace around each number (Unicode spaces included), a
    // leading '+' and leading zeros; the rows accept sides of 2 and 65535 and reject 1, 0 and
    // 70000, a missing side, a third part, a minus, a space inside a number, a decimal point and
    // the empty text.
    const Case cases[] = {
        {"800x600", {{800, 600}}},
        {"1280X720", {{1280, 720}}},
        {" 800 x 600 ", {{800, 600}}},
        {"+800x+600", {{800, 600}}},
        {"2x2", {{2, 2}}},
        {"65535x65535", {{65535, 65535}}},
        {"0800x0600", {{800, 600}}},
        {"\u00a0800x600\u3000", {{800, 600}}},  // Unicode spaces are whitespace too
        {"800x600\xff", std::nullopt, "800x600\\xff"},
        {"800x", std::nullopt},
        {"x600", std::nullopt},
        {"1x600", std::nullopt},
        {"800x0", std::nullopt},
        {"70000x600", std::nullopt},
        {"800", std::nullopt},
        {"800x600x2", std::nullopt},
        {"-800x600", std::nullopt},
        {"+x600", std::nullopt},
        {"8 00x600", std::nullopt},
        {"800.0x600", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the quoted input to every failure inside the loop, so a failing row
        // names itself.
        SCOPED_TRACE("'" + c.text + "'");
        auto r = parse_size(c.text);
        if (c.expected) {
            // The parser's own error text is streamed on failure, so an unexpected rejection
            // explains itself.
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(*r, *c.expected);
        } else {
            ASSERT_FALSE(r.has_value());
            // Every rejection carries this one message; the quoted part is the input as typed,
            // except where shown is set, as for the trailing byte \xff, which the message writes
            // escaped.
            EXPECT_EQ(r.error(), "expected WxH (e.g. 1280x720), got '" + (c.shown.empty() ? c.text : c.shown) + "'");
        }
    }
}

TEST(ParseSpan, Table) {
    // The two rejection prefixes: a text that is not a span at all, and one that reads as a number
    // but is not positive.
    const std::string bad = "expected a span like 30s, 5m, 2h or a number, got '";
    const std::string nonpositive = "a span must be positive, got '";
    struct Case {
        std::string text;
        double value;         // when message is empty
        std::string message;  // prefix; the argument and a quote follow
    };
    // Spans come out in seconds: 5m is 5×60 = 300, 1.5h is 1.5×3600 = 5400, 1d is 86400, and a
    // bare number such as 90 or 1e3 is taken as is. Zero, negatives, -0, infinity (also with a
    // unit, as infs) and NaN get the positive message; 5M, 5ms, hex, a lone exponent, a lone dot
    // and the empty text get the other one.
    const Case cases[] = {
        {"30s", 30, ""},        {"5m", 300, ""},         {"2h", 7200, ""},        {"1d", 86400, ""},
        {"1.5h", 5400, ""},     {"90", 90, ""},          {" 5 m ", 300, ""},      {"1e3", 1000, ""},
        {"0.25", 0.25, ""},     {"+2s", 2, ""},          {"0", 0, nonpositive},   {"-5m", 0, nonpositive},
        {"-0", 0, nonpositive}, {"inf", 0, nonpositive}, {"NaN", 0, nonpositive}, {"infs", 0, nonpositive},
        {"abc", 0, bad},        {"s", 0, bad},           {"5M", 0, bad},          {"", 0, bad},
        {"5ms", 0, bad},        {"0x10", 0, bad},        {"1e", 0, bad},          {".", 0, bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        auto r = parse_span(c.text);
        if (c.message.empty()) {
            ASSERT_TRUE(r.has_value()) << r.error();
            // The checks compare doubles exactly, which is sound because every expected value in
            // the table, such as 0.25 or 5400, is exactly representable.
            EXPECT_EQ(*r, c.value);
        } else {
            ASSERT_FALSE(r.has_value());
            // The message is the prefix, the text exactly as typed and a closing quote, e.g. "a
            // span must be positive, got '-5m'".
            EXPECT_EQ(r.error(), c.message + c.text + "'");
        }
    }
}

TEST(ParseRange, Table) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        bool ok;
        // lo and hi are read only for rows marked ok.
        double lo, hi;
    };
    // Ranges keep their order as typed (5:1 stays lo 5, hi 1), accept inf in either case and
    // decimals like "1." and ".5", and turn the overflowing 1e400 into infinity; a third part, a
    // missing side, words, hex and nan with a payload are rejected.
    const Case cases[] = {
        {"-5:5", true, -5, 5},         {"0:100", true, 0, 100}, {" 1 : 2 ", true, 1, 2},
        {"1e3:2E3", true, 1000, 2000}, {"5:1", true, 5, 1},     {"-inf:INF", true, -INF, INF},
        {"1.:.5", true, 1, 0.5},       {"0:1:2", false, 0, 0},  {"5", false, 0, 0},
        {":5", false, 0, 0},           {"a:b", false, 0, 0},    {"", false, 0, 0},
        {"1e400:2", true, INF, 2},     {"0x1:2", false, 0, 0},  {"nan(1):2", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        auto r = parse_range(c.text);
        if (c.ok) {
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(r->first, c.lo);
            EXPECT_EQ(r->second, c.hi);
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), "expected LO:HI (e.g. 0:100), got '" + c.text + "'");
        }
    }
    // NaN is checked apart from the table because NaN never compares equal, so EXPECT_EQ could not
    // match it; the plain word NaN is accepted while nan(1) is not.
    auto nan = parse_range("NaN:1");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(nan->first));
}

// ---------------------------------------------------------------------------
// The command tree

TEST(ParseCli, ChartDefaults) {
    // A bare command leaves every optional field empty and every flag off, with the export size at
    // its default of 1280x720.
    auto r = parse({"line"});
    ASSERT_TRUE(r.has_value()) << r.error().err;
    // The chart is a variant with one alternative per command; get_if yields null unless line was
    // chosen.
    const auto* line = std::get_if<chart::Line>(&r->chart);
    ASSERT_NE(line, nullptr);
    const Args& a = line->args;
    EXPECT_FALSE(a.file || a.delimiter || a.width || a.height || a.window || a.last || a.title || a.x_title ||
                 a.y_title || a.x_range || a.y_range || a.out);
    EXPECT_FALSE(a.header || a.static_mode || a.range_slider || a.follow || a.log_x || a.log_y);
    EXPECT_EQ(a.size, (std::pair<std::uint16_t, std::uint16_t>{1280, 720}));
}

TEST(ParseCli, EveryCommonOptionIsRead) {
    // Every common option appears once, mixing separate values, attached forms and short letters,
    // so each field can be checked on its own. --window gets +50 and reads 50, and --x-range takes
    // its negative value attached, because a separate value beginning with '-' is refused.
    auto r = parse({"scatter",
                    "data.csv",
                    "-d",
                    ";",
                    "-H",
                    "-w",
                    "80",
                    "-h",
                    "20",
                    "--static",
                    "--range-slider",
                    "-f",
                    "--window",
                    "+50",
                    "--title",
                    "T",
                    "--x-title",
                    "X",
                    "--y-title",
                    "Y",
                    "--x-range=-5:5",
                    "--y-range",
                    "0:10",
                    "--log-x",
                    "--log-y",
                    "--out",
                    "o.png",
                    "--size",
                    "800x600"});
    ASSERT_TRUE(r.has_value()) << r.error().err;
    // common_args gives the options shared by the data charts whichever of them was chosen; for
    // dag it returns null, as checked below.
    const Args* a = common_args(r->chart);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(std::get_if<chart::Scatter>(&r->chart), nullptr);
    EXPECT_EQ(a->file, "data.csv");
    EXPECT_EQ(a->delimiter, ";");
    EXPECT_TRUE(a->header);
    EXPECT_EQ(a->width, 80);
    EXPECT_EQ(a->height, 20);
    EXPECT_TRUE(a->static_mode && a->range_slider && a->follow && a->log_x && a->log_y);
    EXPECT_EQ(a->window, 50u);
    EXPECT_EQ(a->title, "T");
    EXPECT_EQ(a->x_title, "X");
    EXPECT_EQ(a->y_title, "Y");
    EXPECT_EQ(a->x_range, (std::pair<double, double>{-5, 5}));
    EXPECT_EQ(a->y_range, (std::pair<double, double>{0, 10}));
    EXPECT_EQ(a->out, "o.png");
    EXPECT_EQ(a->size, (std::pair<std::uint16_t, std::uint16_t>{800, 600}));
}

TEST(ParseCli, SubcommandsAndTheirOwnOptions) {
    {
        // bar and hist wrap the common options: their own fields sit beside a nested args, so 2h
        // reaches b.args.last as 7200 seconds.
        auto r = parse({"bar", "--horizontal", "--stack", "--last", "2h"});
        ASSERT_TRUE(r.has_value()) << r.error().err;
        const auto& b = std::get<chart::Bar>(r->chart).args;
        EXPECT_TRUE(b.horizontal && b.stack && !b.group);
        EXPECT_EQ(b.args.last, 7200);
    }
    {
        // The parser lets --bins and --bin-width through together.
        auto r = parse({"hist", "--bins", "10", "--bin-width=-2.5"});
        ASSERT_TRUE(r.has_value()) << r.error().err;
        const auto& h = std::get<chart::Hist>(r->chart).args;
        EXPECT_EQ(h.bins, 10u);
        // A negative bin width passes here because it is attached with '='; the same value given
        // as a separate argument is a usage error.
        EXPECT_EQ(h.bin_width, -2.5);
    }
    // step and box add no options of their own; a file of "-" is kept as the text "-".
    for (const char* name : {"step", "box"}) {
        auto r = parse({name, "-"});
        ASSERT_TRUE(r.has_value()) << r.error().err;
        EXPECT_EQ(common_args(r->chart)->file, "-");
    }
    {
        // dag holds its own struct with width, height, static, out and size but none of the data
        // options, which is why common_args is null; lr is stored as typed and size keeps the
        // 1280x720 default.
        auto r = parse({"dag", "g.dot", "--rankdir", "lr", "-w", "100", "-h", "30", "--static", "--out", "g.png"});
        ASSERT_TRUE(r.has_value()) << r.error().err;
        EXPECT_EQ(common_args(r->chart), nullptr);
        const auto& d = std::get<chart::Dag>(r->chart).args;
        EXPECT_EQ(d.file, "g.dot");
        EXPECT_EQ(d.rankdir, "lr");
        EXPECT_EQ(d.width, 100);
        EXPECT_EQ(d.height, 30);
        EXPECT_TRUE(d.static_mode);
        EXPECT_EQ(d.out, "g.png");
        EXPECT_EQ(d.size, (std::pair<std::uint16_t, std::uint16_t>{1280, 720}));
    }
    {
        // A bare example has no name, --list off, and recording defaults of 300 frames at 30 fps.
        auto r = parse({"example"});
        ASSERT_TRUE(r.has_value()) << r.error().err;
        const auto& e = std::get<chart::Example>(r->chart).args;
        EXPECT_FALSE(e.name.has_value());
        EXPECT_FALSE(e.list);
        EXPECT_EQ(e.frames, 300u);
        EXPECT_EQ(e.fps, 30u);
    }
    {
        // The edges of the fields: frames takes 4294967295, the largest 32-bit unsigned value,
        // while 4294967296 is refused in UsageErrors; fps accepts 0; a name and --list may come
        // together.
        auto r = parse({"example", "aizawa", "--list", "--frames", "4294967295", "--fps", "0", "--size", "64x48"});
        ASSERT_TRUE(r.has_value()) << r.error().err;
        const auto& e = std::get<chart::Example>(r->chart).args;
        EXPECT_EQ(e.name, "aizawa");
        EXPECT_TRUE(e.list);
        EXPECT_EQ(e.frames, 4294967295u);
        EXPECT_EQ(e.fps, 0u);
        EXPECT_EQ(e.size, (std::pair<std::uint16_t, std::uint16_t>{64, 48}));
    }
}

TEST(ParseCli, ShortFormsAndAttachedValues) {
    struct Case {
        Strings args;
        std::uint16_t width, height;
    };
    // Four spellings of the same values: separate short values, values glued to the letter, a
    // cluster where H is a flag and h takes the rest (20), and long forms; a width of 0 is
    // accepted.
    const Case cases[] = {
        {{"line", "-h", "20", "-w", "7"}, 7, 20},
        {{"line", "-h20", "-w7"}, 7, 20},
        {{"line", "-Hh20", "--width=7"}, 7, 20},
        {{"line", "--height", "20", "--width", "0"}, 0, 20},
    };
    for (const auto& c : cases) {
        // Only the second argument goes in the trace, since it is what tells the rows apart.
        SCOPED_TRACE(c.args[1]);
        auto r = parse(c.args);
        ASSERT_TRUE(r.has_value()) << r.error().err;
        EXPECT_EQ(common_args(r->chart)->height, c.height);
        EXPECT_EQ(common_args(r->chart)->width, c.width);
    }
}

TEST(ParseCli, AttachedValuesAndPositionalWords) {
    struct Case {
        Strings args;
        std::optional<std::string> delimiter, title, file;
    };
    // Beyond the commented rows: in -Hd the d ends the cluster, so the next argument "," is its
    // value; after "--" a dashed word is the file; "-5" is not an option, so it becomes the file.
    const Case cases[] = {
        {{"line", "-d;"}, ";", {}, {}},
        {{"line", "-Hd", ","}, ",", {}, {}},
        {{"line", "-d="}, "=", {}, {}},  // a short option's value is all that follows its letter
        {{"line", "--delimiter="}, "", {}, {}},
        // "--title=" is the empty title: the next argument stays the file.
        {{"line", "--title=", "data.csv"}, {}, "", "data.csv"},
        {{"line", "--title=", "-"}, {}, "", "-"},
        {{"line", "--", "-data.csv"}, {}, {}, "-data.csv"},
        {{"line", "-5"}, {}, {}, "-5"},
        // Words of the tree are values where a value is read.
        {{"line", "--title", "bar", "help"}, {}, "bar", "help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        auto r = parse(c.args);
        ASSERT_TRUE(r.has_value()) << r.error().err;
        // The fields are compared as optionals, so an empty value and an absent one stay distinct:
        // "--delimiter=" yields "", not nothing.
        EXPECT_EQ(common_args(r->chart)->delimiter, c.delimiter);
        EXPECT_EQ(common_args(r->chart)->title, c.title);
        EXPECT_EQ(common_args(r->chart)->file, c.file);
    }
}

TEST(ParseCli, UsageErrors) {
    // Each row: the command line and texts the error must carry (the value
    // parsers' own messages, the option and the value as typed); the rest of
    // the wording is the library's.
    struct Case {
        Strings args;
        Strings needles;
    };
    // A separate value starting with '-' is refused even where the option takes negative numbers,
    // and a short option such as -w is named by its long name --width in the message.
    const Case cases[] = {
        {{"line", "--size", "1x600"}, {"--size", "expected WxH (e.g. 1280x720), got '1x600'"}},
        {{"dag", "--size", "70000x600"}, {"--size", "expected WxH (e.g. 1280x720), got '70000x600'"}},
        {{"line", "--last", "0"}, {"--last", "a span must be positive, got '0'"}},
        {{"line", "--last", "5M"}, {"--last", "expected a span like 30s, 5m, 2h or a number, got '5M'"}},
        {{"line", "--x-range", "0:1:2"}, {"--x-range", "expected LO:HI (e.g. 0:100), got '0:1:2'"}},
        {{"line", "--y-range", "5"}, {"--y-range", "expected LO:HI (e.g. 0:100), got '5'"}},
        // A separate value may not begin with "-": attach it.
        {{"line", "--x-range", "-5:5"}, {"--x-range", "-5:5"}},
        {{"hist", "--bin-width", "-2"}, {"--bin-width", "-2"}},
        {{"line", "-w", "-3"}, {"--width", "-3"}},
        {{"example", "--fps", "-1"}, {"--fps", "-1"}},
        {{"line", "--title", "--"}, {"--title"}},
        // Values of the wrong type.
        {{"line", "--window", "abc"}, {"--window", "'abc'"}},
        {{"line", "--window=-5"}, {"--window", "'-5'"}},
        {{"line", "-w", "70000"}, {"--width", "'70000'"}},
        {{"hist", "--bins", "1.5"}, {"--bins", "'1.5'"}},
        {{"example", "--frames", "4294967296"}, {"--frames", "'4294967296'"}},
        {{"line", "--title", "bad\xff"}, {"--title", "'bad\\xff'"}},  // text must be UTF-8, shown escaped
        {{"example", "\xc3"}, {"'\\xc3'"}},
        // The two pairs that exclude each other.
        {{"line", "--window", "50", "--last", "30s"}, {"--window", "--last"}},
        {{"bar", "--stack", "--group"}, {"--stack", "--group"}},
        // A short cluster holds short options only: no value after a flag.
        {{"line", "--static", "-f=1"}, {"-f=1"}},
        {{"line", "-H=1"}, {"-H=1"}},
        {{"line", "-H-5"}, {"-H-5"}},
        {{"line", "-H!"}, {"-H!"}},
        {{"line", "-HZ"}, {"-HZ"}},
        {{"line", "--header=yes"}, {"header"}},
        // Arguments that belong nowhere, missing values, repeats.
        {{"line", "--bogus"}, {"--bogus"}},
        {{"line", "a.csv", "b.csv"}, {"b.csv"}},
        {{"line", "--stack"}, {"--stack"}},
        {{"line", "-V"}, {"-V"}},
        {{"plot"}, {"plot"}},
        {{"plot", "line"}, {"plot"}},
        {{"--bogus"}, {"--bogus"}},
        {{"line", "--title"}, {"--title"}},
        {{"line", "-h"}, {"--height"}},
        {{"line", "-w", "1", "-w", "2"}, {"--width"}},
        {{"help", "nope"}, {"nope"}},
    };
    for (const auto& c : cases) {
        std::string joined;
        // The arguments joined by spaces form the trace, so the failing command line can be read
        // off the output.
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        expect_usage_error(c.args, c.needles);
    }
}

TEST(ParseCli, MessagesNameWhatWasTypedInPlainWords) {
    // Each row: the command line and the message of the whole line "vexlor:
    // {message}" (status 2, nothing on stdout, the pointer to --help after
    // the line).
    const std::string commands = "the commands are line, scatter, bar, step, hist, box, dag, example and help";
    const std::string huge(131000, '\x01');
    std::string huge_shown;
    for (int i = 0; i < 200; ++i) huge_shown += "\\u{1}";
    // The 200 are counted in the typed argument, not in the message: for "-" + huge the dash is
    // the first of them, so substr(5) drops one five-character escape, and "--" + huge drops two
    // with substr(10).
    huge_shown += "\u2026";
    struct Case {
        Strings args;
        std::string message;
    };
    const Case cases[] = {
        // Unknown commands are named first, with the commands there are.
        {{"lin", "data.csv"}, "'lin' is not a command; " + commands},
        {{"help", "lin"}, "'lin' is not a command; " + commands},
        {{"help", "line", "\x1b[2J"}, "'\\u{1b}[2J' is not a command; " + commands},
        // A value that is missing is named as missing, also when the next word is an option.
        {{"line", "--title"}, "--title needs a value"},
        {{"line", "-h"}, "--height needs a value"},
        {{"line", "--title", "--static", "data.csv"}, "--title needs a value before --static"},
        {{"line", "-d", "-Hf"}, "--delimiter needs a value before -Hf"},
        {{"hist", "--bins", "--bin-width=2"}, "--bins needs a value before --bin-width=2"},
        // Anything else that begins with "-" is a value to attach.
        {{"line", "--x-range", "-5:5"}, "a value that begins with \"-\" must be attached, as in --x-range=-5:5"},
        {{"line", "--title", "--bogus"}, "a value that begins with \"-\" must be attached, as in --title=--bogus"},
        // A flag takes no value, wherever it is and however it is written.
        {{"line", "--header=1"}, "--header takes no value: --header=1"},
        {{"line", "-H=1"}, "--header takes no value: -H=1"},
        {{"line", "-fHx"}, "--header takes no value: -fHx"},
        {{"line", "--help=x"}, "--help takes no value: --help=x"},
        {{"--help=x"}, "--help takes no value: --help=x"},
        {{"-V=1"}, "--version takes no value: -V=1"},
        {{"-Vx"}, "--version takes no value: -Vx"},
        {{"--version=1"}, "--version takes no value: --version=1"},
        // Text that is not UTF-8, named by what it is.
        {{"example", "\xff"}, "example name: '\\xff' is not valid UTF-8"},
        {{"line", "--title", "a\xc3"}, "--title: 'a\\xc3' is not valid UTF-8"},
        {{"line", "--size", "1x\xff"}, "--size: '1x\\xff' is not valid UTF-8"},
        // Conflicts, repeats, and words that belong nowhere.
        {{"line", "--window", "5", "--last", "1s"}, "give --window or --last, not both"},
        {{"bar", "--group", "--stack"}, "give --stack or --group, not both"},
        {{"line", "-w", "1", "--width=2"}, "--width is given more than once"},
        {{"line", "a.csv", "b.csv", "c.csv"}, "unexpected argument 'b.csv': line takes one FILE"},
        {{"example", "aizawa", "lidar"}, "unexpected argument 'lidar': example takes one NAME"},
        {{"line", "--bogus=1"}, "line has no option --bogus"},
        {{"dag", "-V"}, "dag has no option -V"},
        {{"--bogus", "line"}, "vexlor has no option --bogus"},
        {{"--", "line"}, "'--' is not a command; " + commands},
        // "--" ends the options; what follows a FILE is still the extra word.
        {{"line", "--", "a.csv", "b.csv"}, "unexpected argument 'b.csv': line takes one FILE"},
        {{"line", "--static", "a.csv", "--", "x"}, "unexpected argument 'x': line takes one FILE"},
        // The first thing wrong in the order it was typed.
        {{"x", "dag", "-h"}, "'x' is not a command; " + commands},
        {{"line", "--bogus", "-w", "abc"}, "line has no option --bogus"},
        {{"line", "-w", "abc", "--bogus"}, "--width: expected a whole number from 0 to 65535, got 'abc'"},
        // Values the program reads itself.
        {{"line", "-w", "70000"}, "--width: expected a whole number from 0 to 65535, got '70000'"},
        {{"line", "--window", "010x"}, "--window: expected a whole number, got '010x'"},
        {{"hist", "--bin-width", "0x1p3"}, "--bin-width: expected a number, got '0x1p3'"},
        {{"line", "--size", "1x600"}, "--size: expected WxH (e.g. 1280x720), got '1x600'"},
        // A huge typed text is quoted with its first 200 characters.
        {{"line", "--size", huge}, "--size: expected WxH (e.g. 1280x720), got '" + huge_shown + "'"},
        {{"line", "-w", huge}, "--width: expected a whole number from 0 to 65535, got '" + huge_shown + "'"},
        {{"line", "--title", "-" + huge},
         "a value that begins with \"-\" must be attached, as in --title=-" + huge_shown.substr(5)},
        {{"line", "--" + huge}, "line has no option --" + huge_shown.substr(10)},
        {{huge}, "'" + huge_shown + "' is not a command; " + commands},
    };
    for (const auto& c : cases) {
        // The expected message goes through quote for the trace, so rows holding control bytes
        // print readably.
        SCOPED_TRACE(vexlor_core::quote(c.message));
        auto r = parse(c.args);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().status, 2);
        EXPECT_EQ(r.error().out, "");
        // The whole of stderr is fixed: prefix, message, newline and the help pointer, so an extra
        // line or a doubled prefix fails the row.
        EXPECT_EQ(r.error().err, "vexlor: " + c.message + "\nRun with --help for more information.\n");
    }
}

TEST(ParseCli, EmptyCommandLinePrintsHelpToStderr) {
    // An empty command line fails with status 2 and prints on stderr exactly the text that --help
    // prints on stdout.
    auto r = parse({});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().status, 2);
    EXPECT_EQ(r.error().out, "");
    auto help = parse({"--help"});
    ASSERT_FALSE(help.has_value());
    EXPECT_EQ(r.error().err, help.error().out);
}

TEST(ParseCli, Version) {
    for (const char* flag : {"-V", "--version"}) {
        auto r = parse({flag});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().status, 0);
        // Both spellings answer on the error side with status 0, one line on stdout made of
        // "vexlor ", the VEXLOR_VERSION macro and a newline, and nothing on stderr.
        EXPECT_EQ(r.error().out, std::string("vexlor ") + VEXLOR_VERSION + "\n");
        EXPECT_EQ(r.error().err, "");
    }
}

// `help` with these names prints on stdout with status 0; the text.
std::string help_text(const Strings& args) {
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void; after an unexpected parse it returns an empty string, so later comparisons
    // fail visibly.
    auto r = parse(args);
    EXPECT_FALSE(r.has_value());
    if (r.has_value()) return {};
    EXPECT_EQ(r.error().status, 0);
    EXPECT_EQ(r.error().err, "");
    return r.error().out;
}

// Each text appears in `help`, in this order.
void expect_in_order(const std::string& help, const Strings& texts) {
    // at moves past each match, so every later text is searched only after the earlier one; a
    // missing text leaves at in place and the rest are still checked.
    std::size_t at = 0;
    for (const std::string& text : texts) {
        const std::size_t found = help.find(text, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n---\n" << help;
        if (found != std::string::npos) at = found + text.size();
    }
}

// Descriptions shared by the common option list and the dag and example lists, kept once so both
// expectations stay in step.
const std::string WIDTH_HELP = "Plot width in terminal cells (default: terminal width)";
const std::string HEIGHT_HELP = "Plot height in terminal cells (default: terminal height minus 2)";
const std::string STATIC_HELP = "Render one frame and exit (default when stdout is not a terminal)";
const std::string SIZE_HELP = "Export frame size as WxH pixels (only with --out)";

TEST(ParseCli, TopLevelHelpListsTheSubcommandsInOrder) {
    // The help command and --help must print the same text; the summary, then each command with
    // its description, are checked in order, and the help and version flags separately.
    const std::string help = help_text({"--help"});
    EXPECT_EQ(help_text({"help"}), help);
    expect_in_order(help, {"Plot data from stdin or a file as real terminal pixels (Kitty graphics).", "line",
                           "Line chart", "scatter", "Scatter plot", "bar", "Bar chart", "step",
                           "Step chart — the right-angle path between samples, for series that hold their value "
                           "(counters, states, prices)",
                           "hist", "Histogram of a column of numbers", "box",
                           "Box plot — one box per column, showing quartiles, whiskers and outliers", "dag",
                           "Directed graph from a DOT file — a pipeline, a DAG, a dependency tree", "example",
                           "Run a built-in example scene (no input data; lists them when run bare)"});
    expect_in_order(help, {"--help", "Print help"});
    expect_in_order(help, {"-V", "--version"});
}

TEST(ParseCli, SubcommandHelpShowsEveryOptionTextInOrder) {
    // The data charts' options in help order: each name, its value placeholder where it takes one,
    // and its description.
    const Strings common = {
        "FILE",
        "Input file; \"-\" or absent reads stdin",
        "--delimiter",
        "DELIMITER",
        "Field delimiter: a single character, \"tab\", or \"space\" (default: auto-detect)",
        "--header",
        "Treat the first row as series names",
        "--width",
        "WIDTH",
        WIDTH_HELP,
        "-h,--height",  // -h is the height, never help
        "HEIGHT",
        HEIGHT_HELP,
        "--static",
        STATIC_HELP,
        "--range-slider",
        "Show a range slider under the chart (drag its handles/window to zoom the x axis)",
        "--follow",
        "Keep reading rows as they arrive and append them live. Needs piped input and an interactive terminal: "
        "`tail -f app.log | vexlor line -f`",
        "--window",
        "N",
        "With --follow: keep the view on the last N samples. Press f to go live again after dragging the range "
        "slider back",
        "--last",
        "SPAN",
        "With --follow: keep the view on the last span of x — 30s, 5m, 2h, 1d, or a bare number in x units",
        "--title",
        "TITLE",
        "Chart title, drawn above the plot",
        "--x-title",
        "X_TITLE",
        "x axis title, drawn under its tick labels",
        "--y-title",
        "Y_TITLE",
        "y axis title, drawn rotated in the left margin",
        "--x-range",
        "X_RANGE",
        "Pin the x extent, as LO:HI (e.g. -5:5). Zoom and pan still work from there; without it the axis fits the "
        "data",
        "--y-range",
        "Y_RANGE",
        "Pin the y extent, as LO:HI",
        "--log-x",
        "Scale the x axis by log10 (ignored on a categorical axis)",
        "--log-y",
        "Scale the y axis by log10",
        "--out",
        "OUT",
        "Export to a file instead of the terminal (.png; needs ffmpeg on PATH)",
        "--size",
        "SIZE",
        "1280x720",
        SIZE_HELP,
    };
    // Texts that bar and hist add after the common ones.
    const Strings bar = {"--horizontal", "Lay the bars along x instead of y (readable for long category labels)",
                         "--stack",      "Stack the series on top of one another",
                         "--group",      "Draw the series side by side within each position"};
    const Strings hist = {"--bins",      "BINS",      "Number of bins (default: chosen from the data's spread)",
                          "--bin-width", "BIN_WIDTH", "Bin width (default: chosen from the data's spread)"};
    // dag and example share the cell size, --static and --size.
    const Strings cells = {"--width", WIDTH_HELP, "--height", HEIGHT_HELP, "--static", STATIC_HELP};
    // --size shows its default, 1280x720, between the name and its description.
    const Strings size = {"--size", "1280x720", SIZE_HELP};
    const Strings dag_own = {
        "FILE",
        "DOT file; \"-\" or absent reads stdin",
        "--rankdir",
        "RANKDIR",
        "Flow direction: \"tb\" (top to bottom) or \"lr\" (left to right); default: whatever the file's rankdir "
        "says, else tb",
    };
    const Strings dag_out = {"--out", "Export to a file instead of the terminal (.png; needs ffmpeg on PATH)"};
    const Strings example_own = {"NAME", "Example name; omit to list the available examples", "--list",
                                 "List the available examples"};
    // example can record animations as well as frames, so its --out text differs from dag's.
    const Strings example_out = {
        "--out",
        "Export to a file instead of the terminal: .mp4/.gif/.webm records the animation, .png takes one frame "
        "(needs ffmpeg on PATH)"};
    // The recording options show their defaults, 300 and 30, the same values the bare example
    // parse yields above.
    const Strings recording = {
        "--frames", "FRAMES", "300", "Frames to record with --out (at --fps; 300 @ 30 fps ≈ 10 s)",
        "--fps",    "FPS",    "30",  "Frame rate for --out recordings"};
    struct Case {
        std::string name, about;
        std::vector<const Strings*> parts;
    };
    // Each row: the command, the start of its help, and the option lists whose texts must appear
    // in that order.
    const Case cases[] = {
        {"line", "Line chart", {&common}},
        {"scatter", "Scatter plot", {&common}},
        {"bar", "Bar chart", {&common, &bar}},
        {"step", "Step chart — the right-angle path between samples", {&common}},
        {"hist", "Histogram of a column of numbers", {&common, &hist}},
        {"box", "Box plot — one box per column", {&common}},
        {"dag", "Directed graph from a DOT file", {&dag_own, &cells, &dag_out, &size}},
        {"example", "Run a built-in example scene", {&example_own, &cells, &example_out, &size, &recording}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string help = help_text({c.name, "--help"});
        // rfind from position 0 can only match at the start, so the help must begin with the about
        // text.
        EXPECT_EQ(help.rfind(c.about, 0), 0u) << help;
        // The options come after the positional: the help lists each group in the table's order.
        Strings texts;
        for (const Strings* part : c.parts) texts.insert(texts.end(), part->begin(), part->end());
        // The first two texts, the positional and its description, are searched in the whole help;
        // every option text is searched only from the first "--" onward.
        const std::size_t options = help.find("--");
        expect_in_order(help, {texts.front(), texts[1]});
        expect_in_order(help.substr(options), Strings(texts.begin() + 2, texts.end()));
        EXPECT_NE(help.find("--help"), std::string::npos);
        // `help NAME` prints the same, and so does --help anywhere on the line.
        EXPECT_EQ(help_text({"help", c.name}), help);
        EXPECT_EQ(help_text({"--help", c.name}), help);
        // --help still wins after an unknown option, which would otherwise be a usage error.
        EXPECT_EQ(help_text({c.name, "--bogus", "--help"}), help);
    }
    // help with two command names prints both helps in one answer.
    const std::string both = help_text({"help", "bar", "hist"});
    EXPECT_NE(both.find("Bar chart"), std::string::npos);
    EXPECT_NE(both.find("Histogram of a column of numbers"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Seeded random command lines. Whatever comes in, the answer is sound: a
// parsed line whose texts were typed, help or version on stdout with status
// 0, or an error with status 2 on stderr: one "vexlor: " message line with
// every typed text escaped, then the library's pointer to --help. Every
// argument the message names was typed, as it stands or as the option it
// spells.

// The options that have a short name, and the long name messages use.
constexpr std::pair<char, std::string_view> SHORT_NAMES[] = {
    {'d', "--delimiter"}, {'H', "--header"}, {'w', "--width"}, {'h', "--height"}, {'f', "--follow"}, {'V', "--version"},
};

// Splits on whitespace by stream extraction; an empty or all-space text yields no words.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// `value` (as a message shows it) is all or the end of a typed argument:
// "80" of "-w80", "-5:5" of "--x-range=-5:5".
bool typed_value(const Strings& shown_args, std::string_view value) {
    // Any argument that ends in value counts, so both whole values and values glued to an option
    // or letter match; an empty value matches any argument.
    return std::any_of(shown_args.begin(), shown_args.end(), [&](const std::string& a) { return a.ends_with(value); });
}

// `name` is an option typed as it stands, with a value attached, or as the
// letter of a short cluster.
bool typed_option(const Strings& shown_args, std::string_view name) {
    for (const std::string& a : shown_args) {
        if (a == name || a.starts_with(std::string(name) + "=")) return true;
        // Only single-dash arguments of two or more characters count as letter clusters; the
        // letter may stand anywhere after the dash, so -Hh20 counts as typing --height.
        if (a.size() < 2 || a[0] != '-' || a[1] == '-') continue;
        for (const auto& [letter, long_name] : SHORT_NAMES)
            if (long_name == name && a.find(letter, 1) != std::string::npos) return true;
    }
    return false;
}

void expect_named_arguments_typed(const Strings& args, std::string_view line) {
    Strings shown;  // each argument as a message writes it
    // Arguments are quoted in Bare style so they compare with the escaped forms the message
    // prints.
    for (const std::string& a : args) shown.push_back(vexlor_core::quote(a, vexlor_core::QuoteStyle::Bare));
    // Values in single quotes.
    for (std::size_t open = line.find('\''); open != std::string_view::npos;) {
        const std::size_t close = line.find('\'', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view value = line.substr(open + 1, close - open - 1);
        EXPECT_TRUE(typed_value(shown, value)) << "'" << value << "' was not typed";
        open = line.find('\'', close + 1);
    }
    // Options, possibly with a value: "--x-range:", "--width=-3".
    for (std::string word : words_of(line)) {
        while (!word.empty() && (word.back() == ':' || word.back() == ',')) word.pop_back();
        if (!word.starts_with('-')) continue;
        const std::size_t eq = word.find('=');
        // A dashed word counts as typed if its part before '=' is a typed option or the whole word
        // was typed as it stands, like -fHx; with an '=', the part after must also end a typed
        // argument, as -3 in --width=-3 typed as "-w" "-3".
        const bool typed =
            typed_option(shown, word.substr(0, eq)) || std::find(shown.begin(), shown.end(), word) != shown.end();
        EXPECT_TRUE(typed) << word << " was not typed";
        if (eq != std::string::npos) {
            EXPECT_TRUE(typed_value(shown, word.substr(eq + 1))) << word;
        }
    }
    // The list of arguments that belong nowhere: each one typed (a word of one, for those with spaces).
    if (const std::size_t at = line.find("not expected: "); at != std::string_view::npos) {
        Strings typed_words;
        for (const std::string& a : shown)
            for (const std::string& w : words_of(a)) typed_words.push_back(w);
        for (const std::string& w : words_of(line.substr(at + 14)))
            EXPECT_TRUE(std::find(typed_words.begin(), typed_words.end(), w) != typed_words.end())
                << w << " was not typed";
    }
}

void expect_sound_answer(const Strings& args, const std::expected<Cli, ParseExit>& r) {
    if (r.has_value()) {
        // A positional value is a whole argument; any other text the end of one.
        const auto typed = [&](const std::optional<std::string>& v) {
            // Text values may arrive attached (-d; gives ";"), so each need only end some
            // argument, while the file or name must be a whole argument; an unset optional passes.
            return !v || std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a.ends_with(*v); });
        };
        const auto whole = [&](const std::optional<std::string>& v) {
            return !v || std::find(args.begin(), args.end(), *v) != args.end();
        };
        if (const Args* a = common_args(r->chart)) {
            EXPECT_TRUE(whole(a->file)) << *a->file;
            EXPECT_TRUE(typed(a->delimiter) && typed(a->title) && typed(a->out));
        } else if (const auto* d = std::get_if<chart::Dag>(&r->chart)) {
            EXPECT_TRUE(whole(d->args.file)) << *d->args.file;
            EXPECT_TRUE(typed(d->args.rankdir) && typed(d->args.out));
        } else {
            // Otherwise the chart is read as example with std::get, which throws if it holds
            // anything else.
            const auto& e = std::get<chart::Example>(r->chart).args;
            EXPECT_TRUE(whole(e.name)) << *e.name;
        }
        return;
    }
    const ParseExit& e = r.error();
    // The error side may carry only status 0, help or version on stdout, or status 2, a usage
    // error on stderr.
    ASSERT_TRUE(e.status == 0 || e.status == 2) << e.status;
    if (e.status == 0) {
        EXPECT_FALSE(e.out.empty());
        EXPECT_TRUE(e.err.empty());
        return;
    }
    EXPECT_TRUE(e.out.empty());
    if (args.empty()) return;  // the help, on stderr
    // The message must be one line: everything from the first newline on is exactly the help
    // pointer.
    const std::size_t end = e.err.find('\n');
    ASSERT_NE(end, std::string::npos) << e.err;
    EXPECT_EQ(e.err.substr(end), "\nRun with --help for more information.\n") << e.err;
    const std::string_view line = std::string_view(e.err).substr(0, end);
    // The prefix must appear once, so a message that already carries it is not prefixed again.
    EXPECT_TRUE(line.starts_with("vexlor: ") && !line.starts_with("vexlor: vexlor: ")) << line;
    // Quoting the line in Bare style must leave it unchanged, so no byte that quoting would escape
    // reaches stderr raw.
    EXPECT_EQ(vexlor_core::quote(line, vexlor_core::QuoteStyle::Bare), line) << "raw control in " << line;
    expect_named_arguments_typed(args, line);
}

// Random command lines built from the tree's own words and awkward values.
TEST(ParseCli, SeededRandomCommandLines) {
    // The pool mixes command names, options in long, short, clustered and attached forms, awkward
    // values, the empty string, a lone space and invalid bytes; help appears twice, so it is drawn
    // twice as often.
    const std::vector<std::string> pool = {"line",
                                           "bar",
                                           "hist",
                                           "dag",
                                           "example",
                                           "help",
                                           "-",
                                           "--",
                                           "-f",
                                           "-H",
                                           "-h",
                                           "-w",
                                           "-d",
                                           "-V",
                                           "-Hf",
                                           "-h20",
                                           "-w=3",
                                           "--help",
                                           "--version",
                                           "--size",
                                           "--size=1x1",
                                           "--x-range",
                                           "--x-range=-1:1",
                                           "--window",
                                           "--last",
                                           "--stack",
                                           "--group",
                                           "--bins",
                                           "--bin-width",
                                           "--fps",
                                           "--frames",
                                           "--out",
                                           "--title",
                                           "--title=",
                                           "--header=1",
                                           "-H=1",
                                           "-H-5",
                                           "-H!",
                                           "5",
                                           "-5",
                                           "0:1",
                                           "30s",
                                           "2x2",
                                           "nan",
                                           "",
                                           " ",
                                           "x",
                                           "\xff",
                                           "\xc3",
                                           "--no-such",
                                           "-Z",
                                           "=",
                                           "help"};
    // A fixed seed makes every run generate the same 3000 lines, so a failure reproduces from its
    // iteration number.
    std::mt19937 rng(12345);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        Strings args;
        // Zero to six arguments; zero covers the empty command line, whose help goes to stderr.
        const int n = static_cast<int>(rng() % 7);
        for (int i = 0; i < n; ++i) args.push_back(pool[rng() % pool.size()]);
        SCOPED_TRACE(iteration);
        // r is declared outside ASSERT_NO_THROW, which runs its statement in its own scope, and
        // holds an empty ParseExit until the parse result replaces it.
        std::expected<Cli, ParseExit> r = std::unexpected(ParseExit{});
        ASSERT_NO_THROW(r = parse(args));
        expect_sound_answer(args, r);
        // Stopping at the first failing iteration keeps the output to one traced case instead of
        // thousands.
        if (HasFailure()) return;
    }
}

// Lines that start with a subcommand and go on with its own options in every
// spelling (long, "=value", short, clusters, attached values), valid values
// and bad ones, control characters, "--" and stray words.
TEST(ParseCli, SeededRandomOptionLines) {
    const std::vector<std::string> commands = {"line", "scatter", "bar", "step", "hist", "box", "dag", "example"};
    const std::vector<std::string> names = {"delimiter",  "header",  "width", "height", "static",    "range-slider",
                                            "follow",     "window",  "last",  "title",  "x-title",   "y-title",
                                            "x-range",    "y-range", "log-x", "log-y",  "out",       "size",
                                            "horizontal", "stack",   "group", "bins",   "bin-width", "rankdir",
                                            "list",       "frames",  "fps",   "help",   "version",   "bogus"};
    // Short spellings include a letter with no option (Z), clusters, and clusters ending in a dash
    // or a digit.
    const std::vector<std::string> shorts = {"d", "H", "w", "h", "f", "V", "Z", "Hf", "fH", "Hw", "Hd", "H-", "H5"};
    const std::vector<std::string> values = {"5",       "0",   "65536", "+7",         "abc",  "",         "1.5",
                                             "nan",     "30s", "5M",    "0:1",        "5:1",  "-1:2",     "2x2",
                                             "1x1",     "lr",  "x.png", "4294967296", ";",    "\xff\xfe", "a\nb",
                                             "\x1b[2J", "-",   "--",    "-5",         "line", "help",     "!"};
    // Another fixed seed, so these 5000 lines repeat on every run.
    std::mt19937 rng(20260830);
    for (int iteration = 0; iteration < 5000; ++iteration) {
        Strings args{commands[rng() % commands.size()]};
        const int n = static_cast<int>(rng() % 7);
        for (int i = 0; i < n; ++i) {
            // A value is drawn on every step, even when the chosen spelling does not use it, so
            // the sequence of draws, and with it every generated line, depends on this order.
            const std::string& value = values[rng() % values.size()];
            // Of the six outcomes, four build an option spelling and two fall to the default and
            // push a bare value.
            switch (rng() % 6) {
                case 0:
                    args.push_back("--" + names[rng() % names.size()]);
                    break;
                case 1:
                    args.push_back("--" + names[rng() % names.size()] + "=" + value);
                    break;
                case 2:
                    args.push_back("-" + shorts[rng() % shorts.size()]);
                    break;
                case 3:
                    // A short spelling with a value glued on, such as -w5 or -Hfabc.
                    args.push_back("-" + shorts[rng() % shorts.size()] + value);
                    break;
                default:
                    args.push_back(value);
                    break;
            }
        }
        SCOPED_TRACE(iteration);
        std::expected<Cli, ParseExit> r = std::unexpected(ParseExit{});
        ASSERT_NO_THROW(r = parse(args));
        expect_sound_answer(args, r);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace vexlor

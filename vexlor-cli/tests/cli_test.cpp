#include "vexlor/cli.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace vexlor {
namespace {

using Strings = std::vector<std::string>;

std::expected<Cli, ParseExit> parse(const Strings& args) { return parse_cli(args); }

// The parse must fail with status 2 and the given text somewhere on stderr.
void expect_usage_error(const Strings& args, const std::string& needle) {
    auto r = parse(args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().status, 2);
    EXPECT_EQ(r.error().out, "");
    EXPECT_NE(r.error().err.find(needle), std::string::npos) << r.error().err;
    EXPECT_EQ(r.error().err.rfind("error: ", 0), 0u) << r.error().err;
}

// ---------------------------------------------------------------------------
// Value parsers

TEST(ParseSize, Table) {
    struct Case {
        std::string text;
        std::optional<std::pair<std::uint16_t, std::uint16_t>> expected;
    };
    const Case cases[] = {
        {"800x600", {{800, 600}}},
        {"1280X720", {{1280, 720}}},
        {" 800 x 600 ", {{800, 600}}},
        {"+800x+600", {{800, 600}}},
        {"2x2", {{2, 2}}},
        {"65535x65535", {{65535, 65535}}},
        {"0800x0600", {{800, 600}}},
        {"\u00a0800x600\u3000", {{800, 600}}},  // Unicode spaces are whitespace too
        {"800x600\xff", std::nullopt},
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
        SCOPED_TRACE("'" + c.text + "'");
        auto r = parse_size(c.text);
        if (c.expected) {
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(*r, *c.expected);
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), "expected WxH (e.g. 1280x720), got '" + c.text + "'");
        }
    }
}

TEST(ParseSpan, Table) {
    const std::string bad = "expected a span like 30s, 5m, 2h or a number, got '";
    const std::string nonpositive = "a span must be positive, got '";
    struct Case {
        std::string text;
        double value;         // when message is empty
        std::string message;  // prefix; the argument and a quote follow
    };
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
            EXPECT_EQ(*r, c.value);
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), c.message + c.text + "'");
        }
    }
}

TEST(ParseRange, Table) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        bool ok;
        double lo, hi;
    };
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
    auto nan = parse_range("NaN:1");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(nan->first));
}

// ---------------------------------------------------------------------------
// The command tree

TEST(ParseCli, ChartDefaults) {
    auto r = parse({"line"});
    ASSERT_TRUE(r.has_value()) << r.error().err;
    const auto* line = std::get_if<chart::Line>(&r->chart);
    ASSERT_NE(line, nullptr);
    const Args& a = line->args;
    EXPECT_FALSE(a.file || a.delimiter || a.width || a.height || a.window || a.last || a.title || a.x_title ||
                 a.y_title || a.x_range || a.y_range || a.out);
    EXPECT_FALSE(a.header || a.static_mode || a.range_slider || a.follow || a.log_x || a.log_y);
    EXPECT_EQ(a.size, (std::pair<std::uint16_t, std::uint16_t>{1280, 720}));
}

TEST(ParseCli, EveryCommonOptionIsRead) {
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
        EXPECT_EQ(h.bin_width, -2.5);
    }
    for (const char* name : {"step", "box"}) {
        auto r = parse({name, "-"});
        ASSERT_TRUE(r.has_value()) << r.error().err;
        EXPECT_EQ(common_args(r->chart)->file, "-");
    }
    {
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
        auto r = parse({"example"});
        ASSERT_TRUE(r.has_value()) << r.error().err;
        const auto& e = std::get<chart::Example>(r->chart).args;
        EXPECT_FALSE(e.name.has_value());
        EXPECT_FALSE(e.list);
        EXPECT_EQ(e.frames, 300u);
        EXPECT_EQ(e.fps, 30u);
    }
    {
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
    const Case cases[] = {
        {{"line", "-h", "20", "-w", "7"}, 7, 20},
        {{"line", "-h20", "-w7"}, 7, 20},
        {{"line", "-Hh20", "--width=7"}, 7, 20},
        {{"line", "--height", "20", "--width", "0"}, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        auto r = parse(c.args);
        ASSERT_TRUE(r.has_value()) << r.error().err;
        EXPECT_EQ(common_args(r->chart)->height, c.height);
        EXPECT_EQ(common_args(r->chart)->width, c.width);
    }
}

TEST(ParseCli, ValuesThatLookLikeWordsOfTheTree) {
    struct DelimiterCase {
        Strings args;
        std::string expected;
    };
    const DelimiterCase delimiters[] = {
        {{"line", "-d="}, ""},       {{"line", "-d=="}, "="},        {{"line", "-d;"}, ";"},
        {{"line", "-Hd", ","}, ","}, {{"line", "--delimiter="}, ""},
    };
    for (const auto& c : delimiters) {
        SCOPED_TRACE(c.args[1]);
        auto d = parse(c.args);
        ASSERT_TRUE(d.has_value()) << d.error().err;
        EXPECT_EQ(common_args(d->chart)->delimiter, c.expected);
    }
    auto dashed = parse({"line", "--", "-data.csv"});
    ASSERT_TRUE(dashed.has_value()) << dashed.error().err;
    EXPECT_EQ(common_args(dashed->chart)->file, "-data.csv");
    auto r = parse({"line", "--title", "bar", "help"});
    ASSERT_TRUE(r.has_value()) << r.error().err;
    EXPECT_EQ(common_args(r->chart)->title, "bar");
    EXPECT_EQ(common_args(r->chart)->file, "help");
}

TEST(ParseCli, UsageErrors) {
    struct Case {
        Strings args;
        std::string needle;
    };
    const Case cases[] = {
        {{"line", "--x-range", "-5:5"}, "a value is required for '--x-range <X_RANGE>' but none was supplied"},
        {{"line", "--x-range", "-5:5"}, "tip: to pass '-5:5' as a value, use '--x-range=-5:5'"},
        {{"hist", "--bin-width", "-2"}, "use '--bin-width=-2'"},
        {{"line", "-w", "-3"}, "a value is required for '--width <WIDTH>'"},
        {{"line", "--title"}, "a value is required for '--title <TITLE>' but none was supplied"},
        {{"line", "--window", "50", "--last", "30s"},
         "the argument '--last <SPAN>' cannot be used with '--window <N>'"},
        {{"line", "--last", "30s", "--window", "50"},
         "the argument '--window <N>' cannot be used with '--last <SPAN>'"},
        {{"bar", "--stack", "--group"}, "the argument '--group' cannot be used with '--stack'"},
        // The pair that conflicts is named, whatever else was given between them.
        {{"bar", "--window", "5", "--stack", "--group"}, "the argument '--group' cannot be used with '--stack'"},
        {{"bar", "--stack", "--last", "1s", "--window", "5", "--group"},
         "the argument '--window <N>' cannot be used with '--last <SPAN>'"},
        {{"line", "--window", "abc"}, "invalid value 'abc' for '--window <N>'"},
        {{"line", "--window=-5"}, "invalid value '-5' for '--window <N>'"},
        {{"line", "-w", "70000"},
         "invalid value '70000' for '--width <WIDTH>': expected a whole number from 0 to 65535"},
        {{"line", "--size", "1x600"},
         "invalid value '1x600' for '--size <SIZE>': expected WxH (e.g. 1280x720), got '1x600'"},
        {{"line", "--last", "0"}, "invalid value '0' for '--last <SPAN>': a span must be positive, got '0'"},
        {{"line", "--last", "5M"},
         "invalid value '5M' for '--last <SPAN>': expected a span like 30s, 5m, 2h or a number, got '5M'"},
        {{"line", "--x-range", "0:1:2"},
         "invalid value '0:1:2' for '--x-range <X_RANGE>': expected LO:HI (e.g. 0:100), got '0:1:2'"},
        {{"line", "--y-range", "5"}, "expected LO:HI (e.g. 0:100), got '5'"},
        {{"hist", "--bins", "1.5"}, "invalid value '1.5' for '--bins <BINS>'"},
        {{"example", "--fps", "-1"}, "a value is required for '--fps <FPS>'"},
        {{"example", "--frames", "4294967296"}, "invalid value '4294967296' for '--frames <FRAMES>'"},
        {{"line", "--bogus"}, "unexpected argument '--bogus' found"},
        {{"line", "a.csv", "b.csv"}, "unexpected argument 'b.csv' found"},
        {{"line", "--stack"}, "unexpected argument '--stack' found"},
        {{"line", "--header=yes"}, "unexpected value 'yes' for '--header' found"},
        {{"line", "-V"}, "unexpected argument '-V' found"},
        {{"line", "-w", "1", "-w", "2"}, "the argument '--width <WIDTH>' cannot be used multiple times"},
        {{"plot"}, "unrecognized subcommand 'plot'"},
        {{"plot", "line"}, "unrecognized subcommand 'plot'"},
        {{"--title", "x", "line"}, "unexpected argument '--title' found"},
        {{"--bogus"}, "unexpected argument '--bogus' found"},
        {{"line", "--title", "bad\xff"}, "invalid UTF-8 was detected in one or more arguments"},
        {{"help", "nope"}, "unrecognized subcommand 'nope'"},
        {{"help", "line", "extra"}, "unrecognized subcommand 'extra'"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        expect_usage_error(c.args, c.needle);
    }
}

TEST(ParseCli, UsageErrorLayout) {
    auto r = parse({"line", "--size", "abc"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().err,
              "error: invalid value 'abc' for '--size <SIZE>': expected WxH (e.g. 1280x720), got 'abc'\n\n"
              "Usage: vexlor line [OPTIONS] [FILE]\n\n"
              "For more information, try '--help'.\n");
}

TEST(ParseCli, PathsKeepAnyBytes) {
    auto r = parse({"line", "caf\xe9.csv", "--out", "\xff.png"});
    ASSERT_TRUE(r.has_value()) << r.error().err;
    EXPECT_EQ(common_args(r->chart)->file, "caf\xe9.csv");
    EXPECT_EQ(common_args(r->chart)->out, "\xff.png");
}

TEST(ParseCli, EmptyCommandLinePrintsHelpToStderr) {
    auto r = parse({});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().status, 2);
    EXPECT_EQ(r.error().out, "");
    EXPECT_NE(r.error().err.find("Usage: vexlor <COMMAND>"), std::string::npos);
}

TEST(ParseCli, Version) {
    for (const char* flag : {"-V", "--version"}) {
        auto r = parse({flag});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().status, 0);
        EXPECT_EQ(r.error().out, std::string("vexlor ") + VEXLOR_VERSION + "\n");
        EXPECT_EQ(r.error().err, "");
    }
}

TEST(ParseCli, TopLevelHelp) {
    for (const Strings& args : {Strings{"--help"}, Strings{"help"}}) {
        auto r = parse(args);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().status, 0);
        EXPECT_EQ(r.error().err, "");
        EXPECT_EQ(r.error().out,
                  "Plot data from stdin or a file as real terminal pixels (Kitty graphics).\n"
                  "\n"
                  "Usage: vexlor <COMMAND>\n"
                  "\n"
                  "Commands:\n"
                  "  line     Line chart\n"
                  "  scatter  Scatter plot\n"
                  "  bar      Bar chart\n"
                  "  step     Step chart — the right-angle path between samples, for series that hold their "
                  "value (counters, states, prices)\n"
                  "  hist     Histogram of a column of numbers\n"
                  "  box      Box plot — one box per column, showing quartiles, whiskers and outliers\n"
                  "  dag      Directed graph from a DOT file — a pipeline, a DAG, a dependency tree\n"
                  "  example  Run a built-in example scene (no input data; lists them when run bare)\n"
                  "  help     Print this message or the help of the given subcommand(s)\n"
                  "\n"
                  "Options:\n"
                  "      --help     Print help\n"
                  "  -V, --version  Print version\n");
    }
}

TEST(ParseCli, SubcommandHelpShowsEveryOptionText) {
    auto r = parse({"line", "--help"});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().status, 0);
    const std::string& help = r.error().out;
    EXPECT_EQ(help.rfind("Line chart\n\nUsage: vexlor line [OPTIONS] [FILE]\n", 0), 0u) << help;
    const char* lines[] = {
        "  [FILE]  Input file; \"-\" or absent reads stdin\n",
        "  -d, --delimiter <DELIMITER>  Field delimiter: a single character, \"tab\", or \"space\" (default: "
        "auto-detect)\n",
        "  -H, --header                 Treat the first row as series names\n",
        "  -h, --height <HEIGHT>        Plot height in terminal cells (default: terminal height minus 2)\n",
        "  -f, --follow                 Keep reading rows as they arrive and append them live. Needs piped input "
        "and an interactive terminal: `tail -f app.log | vexlor line -f`\n",
        "      --window <N>             With --follow: keep the view on the last N samples.",
        "      --last <SPAN>            With --follow: keep the view on the last span of x — 30s, 5m, 2h, 1d, or a "
        "bare number in x units\n",
        "      --x-range <X_RANGE>      Pin the x extent, as LO:HI (e.g. -5:5). Zoom and pan still work from there; "
        "without it the axis fits the data\n",
        "      --out <OUT>              Export to a file instead of the terminal (.png; needs ffmpeg on PATH)\n",
        "      --size <SIZE>            Export frame size as WxH pixels (only with --out) [default: 1280x720]\n",
        "      --help                   Print help\n",
    };
    for (const char* line : lines) EXPECT_NE(help.find(line), std::string::npos) << line << "\n---\n" << help;
    EXPECT_EQ(help.find("-h, --help"), std::string::npos);
}

TEST(ParseCli, HelpSubcommandAndFlagAgree) {
    for (const char* name : {"bar", "hist", "dag", "example"}) {
        SCOPED_TRACE(name);
        auto via_flag = parse({name, "--help"});
        auto via_help = parse({"help", name});
        ASSERT_FALSE(via_flag.has_value());
        ASSERT_FALSE(via_help.has_value());
        EXPECT_EQ(via_help.error().status, 0);
        EXPECT_EQ(via_flag.error().out, via_help.error().out);
    }
    auto example = parse({"help", "example"});
    ASSERT_FALSE(example.has_value());
    EXPECT_NE(example.error().out.find("--frames <FRAMES>  Frames to record with --out (at --fps; 300 @ 30 fps ≈ 10 s) "
                                       "[default: 300]\n"),
              std::string::npos)
        << example.error().out;
    EXPECT_NE(example.error().out.find("[default: 30]\n"), std::string::npos);
    auto bar = parse({"help", "bar"});
    EXPECT_NE(bar.error().out.find("--group"), std::string::npos);
    EXPECT_NE(bar.error().out.find("Lay the bars along x instead of y (readable for long category labels)"),
              std::string::npos);
}

// The shape of every answer: a parsed line, help or version on stdout with
// status 0, or one error block on stderr with status 2 whose message is one
// line (the typed text escaped) and which ends with the usage. The empty
// line is the one exception: the help, on stderr, with 2.
void expect_one_of_three_shapes(const Strings& args, const std::expected<Cli, ParseExit>& r) {
    if (r.has_value()) return;
    const ParseExit& e = r.error();
    ASSERT_TRUE(e.status == 0 || e.status == 2) << e.status;
    if (e.status == 0) {
        EXPECT_FALSE(e.out.empty());
        EXPECT_TRUE(e.err.empty());
        return;
    }
    EXPECT_TRUE(e.out.empty());
    if (args.empty()) {
        EXPECT_EQ(e.err.rfind("Plot data from stdin", 0), 0u);
        return;
    }
    static const std::regex block(
        "error: [^\\n]+\\n\\n(  tip: [^\\n]+\\n\\n)?Usage: vexlor [^\\n]+\\n\\nFor more information, try '--help'.\\n");
    EXPECT_TRUE(std::regex_match(e.err, block)) << e.err;
}

// Random command lines built from the tree's own words and awkward values
// never crash or throw, and every answer has one of the three shapes.
TEST(ParseCli, SeededRandomCommandLines) {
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
                                           "--header=1",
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
    std::mt19937 rng(12345);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        Strings args;
        const int n = static_cast<int>(rng() % 7);
        for (int i = 0; i < n; ++i) args.push_back(pool[rng() % pool.size()]);
        SCOPED_TRACE(iteration);
        std::expected<Cli, ParseExit> r = std::unexpected(ParseExit{});
        ASSERT_NO_THROW(r = parse(args));
        expect_one_of_three_shapes(args, r);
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
    const std::vector<std::string> shorts = {"d", "H", "w", "h", "f", "V", "Z", "Hf", "fH", "Hw", "Hd", "H-", "H5"};
    const std::vector<std::string> values = {"5",       "0",   "65536", "+7",         "abc",  "",         "1.5",
                                             "nan",     "30s", "5M",    "0:1",        "5:1",  "-1:2",     "2x2",
                                             "1x1",     "lr",  "x.png", "4294967296", ";",    "\xff\xfe", "a\nb",
                                             "\x1b[2J", "-",   "--",    "-5",         "line", "help"};
    std::mt19937 rng(20260830);
    for (int iteration = 0; iteration < 5000; ++iteration) {
        Strings args{commands[rng() % commands.size()]};
        const int n = static_cast<int>(rng() % 7);
        for (int i = 0; i < n; ++i) {
            const std::string& value = values[rng() % values.size()];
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
        expect_one_of_three_shapes(args, r);
    }
}

}  // namespace
}  // namespace vexlor

// The program as a user meets it: the real `vexlor` binary run with a given
// command line, environment and standard streams; its status, stdout and
// stderr checked. Plus the entry's pure pieces (chart kind, axis options).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/run_binary.hpp"
#include "vexlor/app.hpp"
#include "vexlor/input.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_testing/kitty_reader.hpp"

namespace vexlor {
namespace {

using Strings = std::vector<std::string>;

using testing_support::run_vexlor;
using testing_support::Streams;
using Result = testing_support::RunResult;

const Strings NO_KITTY = {"TERM=xterm", "PATH=/usr/bin:/bin"};
const Strings KITTY = {"TERM=xterm-kitty", "PATH=/usr/bin:/bin"};

const std::string NOTICE =
    "Plotting requires a terminal that supports the Kitty graphics protocol.\n"
    "\n"
    "Supported terminals include Kitty, Ghostty, iTerm2 (3.5+), WezTerm, and Konsole.\n"
    "If yours does support it, force a path with VEXLOR_RENDER=placeholder|direct.\n";

// Every process draws its own image ids: outputs are compared apart from them.
bool same_apart_from_ids(std::string_view a, std::string_view b) {
    return kitty_reader::renumber_image_ids(a) == kitty_reader::renumber_image_ids(b);
}

class Program : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::filesystem::temp_directory_path() / ("vexlor_main_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "data.csv") << "1,2\n2,3\n3,5\n";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static std::string data() { return (dir_ / "data.csv").string(); }
    static std::string missing() { return (dir_ / "missing.csv").string(); }
    static inline std::filesystem::path dir_;
};

TEST_F(Program, VersionAndHelp) {
    auto v = run_vexlor({"--version"}, NO_KITTY);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("vexlor ") + VEXLOR_VERSION + "\n");
    EXPECT_EQ(v.err, "");

    auto bare = run_vexlor({}, NO_KITTY);
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err.rfind("Plot data from stdin or a file as real terminal pixels (Kitty graphics).\n", 0), 0u);

    auto help = run_vexlor({"line", "--help"}, NO_KITTY);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Plot height in terminal cells (default: terminal height minus 2)"), std::string::npos);

    auto help_bar = run_vexlor({"help", "bar"}, NO_KITTY);
    EXPECT_EQ(help_bar.status, 0);
    EXPECT_EQ(help_bar.out.rfind("Bar chart\n", 0), 0u);
}

// README's "Usage" block quotes the top-level help word for word, so a change
// to the parser's layout or texts shows up here rather than in a stale README.
TEST_F(Program, ReadmeUsageIsTheHelp) {
    const char* root = std::getenv("VEXLOR_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "VEXLOR_SOURCE_DIR is not set";
    std::ifstream in(std::filesystem::path(root) / "README.md");
    ASSERT_TRUE(in) << "README.md not found under " << root;
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string open = "## Usage\n\n```\n";
    const auto start = readme.find(open);
    ASSERT_NE(start, std::string::npos) << "README.md has no Usage block";
    const auto body = start + open.size();
    const auto end = readme.find("```\n", body);
    ASSERT_NE(end, std::string::npos);

    auto help = run_vexlor({"--help"}, NO_KITTY);
    EXPECT_EQ(help.status, 0);
    // The help ends in a blank line; the block ends at its last text line.
    while (help.out.ends_with("\n\n")) help.out.pop_back();
    EXPECT_EQ(readme.substr(body, end - body), help.out);
}

TEST_F(Program, ChecksInOrder) {
    // Each row: the command line, the one stderr line expected (status 2).
    // The missing file proves the checks run before any input is read.
    struct Case {
        Strings args;
        std::string err;
    };
    const Case cases[] = {
        {{"hist", "--bins", "10", "--bin-width", "2", "-f", missing()},
         "vexlor: give --bins or --bin-width, not both\n"},
        {{"hist", "--bins", "0", "--bin-width=-1", missing()}, "vexlor: give --bins or --bin-width, not both\n"},
        {{"hist", "--bins", "0", "-f", "--out", "x.png", missing()}, "vexlor: --bins must be at least 1\n"},
        {{"hist", "--bin-width=0", missing()}, "vexlor: --bin-width must be a positive number, got 0\n"},
        {{"hist", "--bin-width=-1", missing()}, "vexlor: --bin-width must be a positive number, got -1\n"},
        {{"hist", "--bin-width=-0.0", missing()}, "vexlor: --bin-width must be a positive number, got -0\n"},
        {{"hist", "--bin-width=-1e23", missing()},
         "vexlor: --bin-width must be a positive number, got -100000000000000000000000\n"},
        {{"hist", "--bin-width=nan", missing()}, "vexlor: --bin-width must be a positive number, got NaN\n"},
        {{"hist", "--bin-width", "inf", "-f", missing()}, "vexlor: --bin-width must be a positive number, got inf\n"},
        {{"line", "--window", "50", missing()}, "vexlor: --window and --last follow a live feed; add --follow\n"},
        {{"line", "--last", "5m", missing()}, "vexlor: --window and --last follow a live feed; add --follow\n"},
        {{"line", "-f", "--static", "--out", "x.png", missing()},
         "vexlor: --follow draws a live chart; --out writes one frame. Pick one\n"},
        {{"line", "-f", "--static", missing()},
         "vexlor: --follow and --static are opposites: one keeps reading, one draws once\n"},
        {{"box", "-f", "--window", "1", missing()},
         "vexlor: a box plot summarises a whole column at once, so it has nothing to follow; try line, scatter, "
         "step, bar or hist\n"},
        {{"scatter", "-f", "--window", "1", missing()}, "vexlor: --window needs at least 2 samples\n"},
        {{"hist", "-f", "--last", "30s", missing()},
         "vexlor: a histogram's x is its bins, not the order samples arrived, so there is nothing to slide "
         "along; drop --window/--last, or plot the series with line or scatter\n"},
        {{"line", "-f", "data.csv"},
         "vexlor: --follow reads a stream, not a file — pipe one in: tail -f data.csv | vexlor …\n"},
        {{"line", "-f", "da\xE2\x80\xAEta\xE2\x80\xA8.csv"},
         "vexlor: --follow reads a stream, not a file — pipe one in: tail -f da\\u{202e}ta\\u{2028}.csv | vexlor "
         "…\n"},
        {{"line", "-f", "-"}, "vexlor: --follow needs a terminal to draw into; stdout is redirected\n"},
        {{"hist", "-f"}, "vexlor: --follow needs a terminal to draw into; stdout is redirected\n"},
        {{"example", "aizawa", "--out", "a.gif", "--fps", "4294967295"}, "vexlor: --fps must be at most 1001000\n"},
        {{"line", "--out", "x.png", "--size", "65535x65535", missing()},
         "vexlor: --size 65535x65535 is too large; the largest frame is 16384 pixels a side and 67108864 pixels "
         "in all\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        auto r = run_vexlor(c.args, NO_KITTY);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Program, UsageErrorsExitWithTwo) {
    const Strings cases[] = {
        {"line", "--size", "1x5"},
        {"line", "--x-range", "-5:5"},
        {"line", "--window", "5", "--last", "1s"},
        {"bar", "--stack", "--group"},
        {"line", "--window", "many"},
        {"nope"},
        {"line", "-V"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1 % args.size()]);
        auto r = run_vexlor(args, NO_KITTY);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

TEST_F(Program, FollowNeedsAPipeOnStdin) {
    // stdout and stdin both a terminal: the stdin check speaks.
    auto r = run_vexlor({"line", "-f"}, KITTY, Streams{"", true, true});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vexlor: --follow reads its rows from a pipe, and stdin is a terminal\n");
}

TEST_F(Program, FollowOnATerminalWithoutGraphicsEndsWithTheNoticeAndZero) {
    auto r = run_vexlor({"line", "-f"}, NO_KITTY, Streams{"1,2\n", false, true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, NOTICE);
}

TEST_F(Program, StillOutputWithoutGraphicsShowsTheNotice) {
    auto r = run_vexlor({"line", data()}, NO_KITTY);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, NOTICE);
    EXPECT_EQ(r.out, "");
    // stdin as the data source, and a terminal on stdout, change nothing.
    auto piped = run_vexlor({"scatter", "--static"}, NO_KITTY, Streams{"1 2\n2 4\n", false, true});
    EXPECT_EQ(piped.status, 3) << piped.err;
    EXPECT_EQ(piped.err, NOTICE);
}

TEST_F(Program, FrameCapAppliesToStillFramesAfterTheTerminalCheck) {
    // Beyond the cap, but a terminal without graphics is told so first.
    auto no_graphics = run_vexlor({"line", data(), "-w", "2000"}, NO_KITTY);
    EXPECT_EQ(no_graphics.status, 3) << no_graphics.err;
    EXPECT_EQ(no_graphics.err, NOTICE);

    // A still frame of 2000 columns at the fallback 12 x 24 cells is refused.
    const Strings direct = {"VEXLOR_RENDER=direct", "PATH=/usr/bin:/bin"};
    struct Case {
        Strings args;
        std::string err;
    };
    const Case cases[] = {
        {{"-w", "2000"},
         "vexlor: --width 2000 at 12x24-pixel cells makes a frame 24000 pixels wide; the largest frame is 16384 "
         "pixels a side and 67108864 pixels in all\n"},
        {{"-w", "1000", "-h", "500", "--static"},
         "vexlor: --width 1000 and --height 500 at 12x24-pixel cells make a 12000x12000-pixel frame; the largest "
         "frame is 16384 pixels a side and 67108864 pixels in all\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        Strings args{"line", data()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run_vexlor(args, direct);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Within the cap the still frame is drawn.
    auto fits = run_vexlor({"line", data(), "-w", "20", "-h", "4"}, direct);
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_NE(fits.out.find(",c=20,r=4,C=1,m="), std::string::npos);
}

// What a still frame sends does not depend on the cores or threads that
// made it, and no value of VEXLOR_THREADS is an error: 1 (everything on one
// thread), a few, huge counts, 0 and words (automatic).
TEST_F(Program, StillFrameBytesDoNotDependOnTheThreadCount) {
    // 1200 x 960 pixels at the fallback 12 x 24 cells: deflated in strips.
    const Strings args = {"line", data(), "-w", "100", "-h", "40"};
    const Strings env = {"VEXLOR_RENDER=direct", "PATH=/usr/bin:/bin"};
    const Result automatic = run_vexlor(args, env);
    ASSERT_EQ(automatic.status, 0) << automatic.err;
    ASSERT_NE(automatic.out.find(",c=100,r=40,C=1,m="), std::string::npos);
    {
        // On a single core (the program inherits this thread's CPU mask).
        cpu_set_t before, one;
        ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
        CPU_ZERO(&one);
        for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        const Result r = run_vexlor(args, env);
        ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(same_apart_from_ids(r.out, automatic.out)) << "the frame differs on one core";
    }
    for (const char* threads : {"1", "2", "5", "64", "100000000000000000000", "0", "", "many", "-3"}) {
        SCOPED_TRACE(threads);
        Strings with = env;
        with.push_back(std::string("VEXLOR_THREADS=") + threads);
        const Result r = run_vexlor(args, with);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(same_apart_from_ids(r.out, automatic.out)) << "the frame differs";
    }
}

// Three commands print three still charts: each is an image of its own that
// no later command deletes or replaces, so all three stay on screen.
TEST_F(Program, StillChartsOfSeparateCommandsKeepEachOther) {
    struct Case {
        const char* name;
        Strings env;
    };
    const Case cases[] = {
        {"direct", {"VEXLOR_RENDER=direct", "PATH=/usr/bin:/bin"}},
        {"placeholder", {"VEXLOR_RENDER=placeholder", "PATH=/usr/bin:/bin"}},
        {"direct in tmux", {"VEXLOR_RENDER=direct", "TMUX=/tmp/tmux-0/default,1,0", "PATH=/usr/bin:/bin"}},
        {"direct, replace asked for", {"VEXLOR_RENDER=direct", "VEXLOR_KITTY_REPLACE=1", "PATH=/usr/bin:/bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> ids;
        for (const char* chart : {"line", "scatter", "hist"}) {
            const Result r = run_vexlor({chart, data(), "--static", "-w", "20", "-h", "5"}, c.env);
            ASSERT_EQ(r.status, 0) << r.err;
            std::set<std::uint32_t> named;
            for (const auto& command : kitty_reader::commands(r.out)) {
                EXPECT_EQ(command.control.find("a=d"), std::string::npos) << chart << " deleted an image";
                if (const auto i = command.control.find("i="); i != std::string::npos)
                    named.insert(static_cast<std::uint32_t>(std::stoul(command.control.substr(i + 2))));
            }
            ASSERT_EQ(named.size(), 1u) << chart;
            ids.push_back(*named.begin());
        }
        EXPECT_NE(ids[0], 0u);
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_NE(ids[1], ids[2]);
        EXPECT_NE(ids[0], ids[2]);
    }
}

TEST_F(Program, StillFrameToAClosedPipeIsAnIoError) {
    Streams closed;
    closed.stdout_closed = true;
    auto r = run_vexlor({"line", data()}, {"VEXLOR_RENDER=direct", "PATH=/usr/bin:/bin"}, closed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vexlor: Broken pipe (os error 32)\n");
}

TEST_F(Program, ExportNeedsNoGraphicsTerminal) {
    const std::string png = (dir_ / "chart.png").string();
    auto r = run_vexlor({"line", data(), "--out", png, "--size", "64x48", "--range-slider", "-w", "9999"}, NO_KITTY);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("wrote ", 0), 0u) << r.err;
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(r.out, "");

    // A chart is one frame: a video extension is the export's I/O error.
    const std::string mp4 = (dir_ / "chart.mp4").string();
    auto video = run_vexlor({"line", data(), "--out", mp4}, NO_KITTY);
    EXPECT_EQ(video.status, 1);
    EXPECT_EQ(video.err.rfind("vexlor: '" + mp4 + "' is a video format", 0), 0u) << video.err;
    EXPECT_EQ(std::count(video.err.begin(), video.err.end(), '\n'), 1);
}

TEST_F(Program, AxisOptionMessages) {
    struct Case {
        Strings extra;
        std::string err;
    };
    const Case cases[] = {
        {{"--x-range", "5:1"}, "vexlor: x range needs finite lo < hi, got (5, 1)\n"},
        {{"--log-y", "--y-range", "0:10"}, "vexlor: a log y axis needs a positive range, got (0, 10)\n"},
        {{"--y-range", "1e20:inf"}, "vexlor: y range needs finite lo < hi, got (100000000000000000000, inf)\n"},
        {{"--x-range", "NaN:1"}, "vexlor: x range needs finite lo < hi, got (NaN, 1)\n"},
        {{"--log-x", "--x-range=-0:1"}, "vexlor: a log x axis needs a positive range, got (-0, 1)\n"},
        // The x range is applied (and refused) before the y range is looked at.
        {{"--x-range", "2:2", "--y-range", "3:1"}, "vexlor: x range needs finite lo < hi, got (2, 2)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        Strings args{"line", data()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = run_vexlor(args, NO_KITTY);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
    // Accepted axis options reach the terminal check.
    auto ok = run_vexlor({"line", data(), "--log-y", "--y-range", "0.5:10", "--title", "", "--x-title", "t"}, NO_KITTY);
    EXPECT_EQ(ok.status, 3) << ok.err;
}

TEST_F(Program, InputErrorsAreOneLineWithTwo) {
    auto r = run_vexlor({"line", missing()}, NO_KITTY);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("vexlor: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("(os error 2)"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// True when `text` holds nothing a terminal would act on or hide: no C0
// control but the line feed, no DEL, no C1 control, no bidirectional control
// or byte-order mark, and only well-formed UTF-8.
bool inert(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b < 0x20 && b != '\n') || b == 0x7f || b == 0xff) return false;
        if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
        for (const char* hidden :
             {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069", "\uFEFF"})
            if (text.compare(i, 3, hidden) == 0) return false;
    }
    return true;
}

TEST_F(Program, TypedNamesAndValuesReachStderrEscaped) {
    // File names, --out paths and option values come back with their control
    // characters escaped: one line per message, no escape reaches the terminal.
    struct Case {
        const char* name;
        Strings args;
        int status;
        std::string err;
    };
    const std::string enoent = ": No such file or directory (os error 2)\n";
    const Case cases[] = {
        {"title and clear-screen escapes in a file name",
         {"line", "\x1b]0;pwned\a\x1b[2J.csv"},
         2,
         "vexlor: \\u{1b}]0;pwned\\u{7}\\u{1b}[2J.csv" + enoent},
        {"line feed, C1 and bidi override in a file name",
         {"line",
          "a\nb\xC2\x9B"
          "c\u202Ed.csv"},
         2,
         "vexlor: a\\nb\\u{9b}c\\u{202e}d.csv" + enoent},
        {"bytes that are not UTF-8 in a file name", {"line", "x\xff.csv"}, 2, "vexlor: x\\xff.csv" + enoent},
        {"--out with an unknown extension",
         {"line", data(), "--out", "a\nb.jpg"},
         1,
         "vexlor: can't tell the output format from 'a\\nb.jpg' (use .png)\n"},
        {"--out with a video extension",
         {"line", data(), "--out", "\x1b[2Jx.mp4"},
         1,
         "vexlor: '\\u{1b}[2Jx.mp4' is a video format; this plot is a single frame \u2014 use .png (animated "
         "examples can record video)\n"},
        {"--follow with a file",
         {"line", "-f", "a\rb\x7f"},
         2,
         "vexlor: --follow reads a stream, not a file \u2014 pipe one in: tail -f a\\rb\\u{7f} | vexlor \u2026\n"},
        {"a bad delimiter",
         {"line", "-d", "\x1b[", data()},
         2,
         "vexlor: unrecognized delimiter \"\\u{1b}[\" (use a single character, \"tab\", or \"space\")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_vexlor(c.args, NO_KITTY);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Program, ParserErrorEscapesWhatWasTyped) {
    // The parser's own message: every line inert, the typed text shown escaped.
    struct Case {
        const char* name;
        Strings args;
        std::string shown;  // a piece of the message that must appear
    };
    const Case cases[] = {
        {"value of a value parser", {"line", "--size", "\x1b[2J"}, "expected WxH (e.g. 1280x720), got '\\u{1b}[2J'\n"},
        {"number with a line feed", {"line", "-w", "1\n2"}, "'1\\n2'"},
        {"unknown option", {"line", "--bogus\x1b[31m"}, "--bogus\\u{1b}[31m\n"},
        {"unknown subcommand", {"\x1b]0;x\a"}, "'\\u{1b}]0;x\\u{7}' is not a command"},
        {"value that looks like an option", {"line", "--title", "-\x1b[2J"}, "-\\u{1b}[2J"},
        {"text that is not UTF-8", {"line", "--title", "\xff\u202Ex"}, "'\\xff\\u{202e}x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_vexlor(c.args, NO_KITTY);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(inert(r.err)) << r.err;
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    }
}

TEST_F(Program, TableMessagesNameTheCause) {
    // Dates to a fraction of a second are refused as such, in a still chart
    // and in follow mode; a field that does not read and holds ";" or "|"
    // points at -d.
    struct Case {
        const char* name;
        Strings args;
        Strings env;
        Streams streams;
        std::string err;
    };
    const std::string fraction = " is a date with fractional seconds, which are not supported\n";
    const std::string header = "; use -H if the first row is a header";
    const Case cases[] = {
        {"fractional seconds in the first row",
         {"line"},
         NO_KITTY,
         Streams{"2026-12-15T11:06:19.633,1\n2026-12-15T11:06:20.100,2\n"},
         "vexlor: line 1: \"2026-12-15T11:06:19.633\"" + fraction},
        {"fractional seconds after whole ones",
         {"step"},
         NO_KITTY,
         Streams{"2026-12-15T11:06:19,1\n\n2026-12-15T11:06:20.5Z,2\n"},
         "vexlor: line 3: \"2026-12-15T11:06:20.5Z\"" + fraction},
        {"fractional seconds under a header",
         {"scatter", "-H"},
         NO_KITTY,
         Streams{"t,v\n2026-12-15 11:06:19.633,1\n"},
         "vexlor: line 2: \"2026-12-15 11:06:19.633\"" + fraction},
        {"fractional seconds in follow mode",
         {"line", "-f"},
         KITTY,
         Streams{"2026-12-15T11:06:19.633,1\n", false, true},
         "vexlor: line 1: \"2026-12-15T11:06:19.633\"" + fraction},
        {"a dated value is no number, fraction or not",
         {"line"},
         NO_KITTY,
         Streams{"1,2026-12-15T11:06:19.633\n"},
         "vexlor: line 1: \"2026-12-15T11:06:19.633\" is not a number" + header + "\n"},
        {"fractional minutes are no date",
         {"line"},
         NO_KITTY,
         Streams{"2026-12-15T11:06,1\n2026-12-15T11:06.5,2\n"},
         "vexlor: line 2: \"2026-12-15T11:06.5\" is not an ISO-8601 date (mixed date and numeric x?)\n"},
        {"semicolons",
         {"line"},
         NO_KITTY,
         Streams{"1;2\n3;4\n"},
         "vexlor: line 1: \"1;2\" is not a number" + header + "; use -d ';' if ';' separates the fields\n"},
        {"bars under a header",
         {"bar", "-H"},
         NO_KITTY,
         Streams{"a|b\n1|2\n"},
         "vexlor: line 2: \"1|2\" is not a number; use -d '|' if '|' separates the fields\n"},
        {"semicolons in a dated table",
         {"line"},
         NO_KITTY,
         Streams{"2024-01-01,1\n2024-01-02;2,3\n"},
         "vexlor: line 2: \"2024-01-02;2\" is not an ISO-8601 date (mixed date and numeric x?); use -d ';' if ';' "
         "separates the fields\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_vexlor(c.args, c.env, c.streams);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Program, AStillFrameNamesTheOneFormatItWrites) {
    // A chart or a graph is one frame: a name that is no format is told .png, not the video formats.
    for (const char* command : {"line", "dag"}) {
        SCOPED_TRACE(command);
        auto r = run_vexlor({command, "--out", "x.txt"}, NO_KITTY,
                            Streams{std::string(command) == "dag" ? "digraph { a -> b }\n" : "1,2\n"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vexlor: can't tell the output format from 'x.txt' (use .png)\n");
    }
}

TEST_F(Program, AHugeBadFieldIsQuotedShort) {
    // A 5 MB field that is not a number (or not a date) is quoted with its
    // first 200 characters only: one short stderr line, not 5 MB.
    struct Case {
        const char* name;
        std::string input;
        std::string err;
    };
    const std::string huge(5'000'000, 'x');
    const std::string shown = "\"" + std::string(200, 'x') + "\u2026\"";
    const Case cases[] = {
        {"not a number", "1,2\n2," + huge + "\n", "vexlor: line 2: " + shown + " is not a number\n"},
        {"not a date", "2025-01-01,2\n" + huge + ",3\n",
         "vexlor: line 2: " + shown + " is not an ISO-8601 date (mixed date and numeric x?)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_vexlor({"line"}, NO_KITTY, Streams{c.input});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Program, QuotedTableValuesShowHiddenCharacters) {
    // A byte-order mark or a bidirectional control inside a value is shown
    // in the \u{...} form, like a control character.
    struct Case {
        const char* name;
        std::string input;
        std::string err;
    };
    const std::string hint = "; use -H if the first row is a header\n";
    const Case cases[] = {
        {"byte-order mark",
         "1,\xEF\xBB\xBF"
         "2\n",
         "vexlor: line 1: \"\\u{feff}2\" is not a number" + hint},
        {"right-to-left override",
         "1,\u202E"
         "2\n",
         "vexlor: line 1: \"\\u{202e}2\" is not a number" + hint},
        {"first strong isolate and its end",
         "1,\u2068"
         "2\u2069\n",
         "vexlor: line 1: \"\\u{2068}2\\u{2069}\" is not a number" + hint},
        {"combining mark and variation selector", "1,2\u0301\uFE0F\n",
         "vexlor: line 1: \"2\\u{301}\\u{fe0f}\" is not a number" + hint},
        {"unassigned, private use and no-break space",
         "1,\u0378\uE000\u00A0"
         "2\n",
         "vexlor: line 1: \"\\u{378}\\u{e000}\\u{a0}2\" is not a number" + hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_vexlor({"line"}, NO_KITTY, Streams{c.input});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Program, InputThatIsNotUtf8StopsAtTheFirstBadByte) {
    // An endless stream of random bytes ends at the first one that cannot be
    // UTF-8, with the usual message, instead of being read to its end.
    struct Case {
        const char* name;
        Strings args;
        std::string input;
        std::string err;
    };
    const Case cases[] = {
        {"endless random file",
         {"line", "--static", "/dev/urandom"},
         "",
         "vexlor: /dev/urandom: stream did not contain valid UTF-8\n"},
        {"bad byte after good rows on stdin",
         {"scatter"},
         "1,2\n3,4\n\xC0\x80" + std::string(1 << 20, '5'),
         "vexlor: stdin: stream did not contain valid UTF-8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_vexlor(c.args, NO_KITTY, Streams{c.input});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Program, ALineWithoutEndIsRefusedAtTheLimit) {
    // A line longer than a table line may be ends the read with its number
    // and status 2, however long the input goes on (NUL bytes are UTF-8, so
    // /dev/zero is one endless line); a line at the limit is read as a row.
    // Short lines holding NUL bytes read as before: a NUL is no number.
    // Standard input is head, `fill` copies of `fill_char`, then tail.
    struct Case {
        const char* name;
        Strings args;
        std::string head;
        std::size_t fill;
        char fill_char;
        std::string tail;
        int status;
        std::string err;
    };
    const std::string too_long = ": longer than a table line may be (at most 64 MiB)\n";
    const Case cases[] = {
        {"endless NUL bytes from a device",
         {"line", "--static", "/dev/zero"},
         "",
         0,
         0,
         "",
         2,
         "vexlor: line 1" + too_long},
        {"one byte over the limit on stdin, after a row and a blank line",
         {"scatter"},
         "1,2\n\n3,",
         input::MAX_LINE_BYTES - 1,
         '4',
         "\n5,6\n",
         2,
         "vexlor: line 3" + too_long},
        {"a row of exactly the limit", {"line"}, "1,2\n3,", input::MAX_LINE_BYTES - 3, '0', "4\n", 3, NOTICE},
        {"a short line with a NUL byte",
         {"line"},
         std::string("1,\0\n", 4),
         0,
         0,
         "",
         2,
         "vexlor: line 1: \"\\0\" is not a number; use -H if the first row is a header\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Streams streams;
        streams.input = c.head + std::string(c.fill, c.fill_char) + c.tail;
        auto r = run_vexlor(c.args, NO_KITTY, streams);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Program, TablesWiderThanAChartAreRefusedBeforeAnySeriesIsMade) {
    // One line naming the count and the limit, status 2; at the limit the
    // chart is built and reaches the terminal check (status 3 here).
    const auto row = [](std::size_t fields) {
        std::string r = "1";
        for (std::size_t i = 1; i < fields; ++i) r += ",2";
        return r + "\n";
    };
    const auto spaced = [](std::size_t fields) {
        std::string r = "1";
        for (std::size_t i = 1; i < fields; ++i) r += " \t 2";
        return r + "\n";
    };
    struct Case {
        const char* name;
        Strings args;
        std::string input;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"1000 value columns", {"bar"}, row(1001) + row(1001), 3, NOTICE},
        {"1001 value columns",
         {"line"},
         row(1002),
         2,
         "vexlor: line 1: 1001 value columns are more than a chart can show (at most 1000)\n"},
        {"one row of four million fields",
         {"hist"},
         row(4'000'000),
         2,
         "vexlor: line 1: 3999999 value columns are more than a chart can show (at most 1000)\n"},
        {"the data row counts, after a header and a blank line",
         {"scatter", "-H"},
         row(3) + "\n" + row(1500),
         2,
         "vexlor: line 3: 1499 value columns are more than a chart can show (at most 1000)\n"},
        {"a wide header over narrow data", {"line", "-H"}, row(200'000) + row(3), 3, NOTICE},
        {"whitespace-separated",
         {"step"},
         spaced(1002),
         2,
         "vexlor: line 1: 1001 value columns are more than a chart can show (at most 1000)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_vexlor(c.args, NO_KITTY, Streams{c.input});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Program, AnFfmpegThatStopsReadingNeverHoldsTheExport) {
    // A stand-in ffmpeg that closes its input without reading a byte (the
    // frame is larger than a pipe holds, so the write breaks) and then lingers,
    // exits or fails. It writes its pid first so the test can see it is gone.
    struct Case {
        const char* name;
        std::string after_close;  // shell command run with stdin closed
        std::string err;
    };
    const std::string png = (dir_ / "linger.png").string();
    const Case cases[] = {
        {"lingers", "exec sleep 3600", "vexlor: Broken pipe (os error 32)\n"},
        {"exits cleanly", "exit 0", "vexlor: Broken pipe (os error 32)\n"},
        {"fails", "exit 1", "vexlor: ffmpeg failed writing " + png + "\n"},
    };
    const std::filesystem::path bin = dir_ / "fake-ffmpeg";
    std::filesystem::create_directories(bin);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path pid_file = dir_ / "ffmpeg.pid";
        std::filesystem::remove(pid_file);
        {
            std::ofstream script(bin / "ffmpeg");
            script << "#!/bin/sh\necho $$ > '" << pid_file.string() << "'\nexec 0<&-\n" << c.after_close << "\n";
        }
        std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
        auto r = run_vexlor({"line", data(), "--out", png, "--size", "1280x720"},
                            {"TERM=xterm", "PATH=" + bin.string() + ":/usr/bin:/bin"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        pid_t pid = 0;
        std::ifstream(pid_file) >> pid;
        ASSERT_GT(pid, 0);
        // Killed and reaped by vexlor (or exited and reaped): no such process remains.
        EXPECT_EQ(kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST_F(Program, EveryMessageHasOnePrefixAndQuotesTypedTextShort) {
    // Each row: argv and the whole of stderr. Typed text (file names, example
    // names, paths, words) is quoted with its first 200 characters and "…",
    // whatever its length, and every error line begins with one "vexlor: ".
    const std::string long_name(5000, 'a');
    const std::string cut = std::string(200, 'a') + "\u2026";
    std::string escs_cut;
    for (int i = 0; i < 200; ++i) escs_cut += "\\u{1b}";
    escs_cut += "\u2026";
    const std::string too_long = ": File name too long (os error 36)\n";
    const std::string more = "\nRun with --help for more information.\n";
    const std::string commands = "the commands are line, scatter, bar, step, hist, box, dag, example and help";
    struct Case {
        const char* name;
        Strings args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"a 5,000-character FILE", {"line", "--static", long_name}, 2, "vexlor: " + cut + too_long},
        {"a 128 KiB FILE of ESC bytes",
         {"line", "--static", std::string(131071, '\x1b')},
         2,
         "vexlor: " + escs_cut + too_long},
        {"a 5,000-character DOT file", {"dag", "--static", long_name}, 2, "vexlor: " + cut + too_long},
        {"a 5,000-character example name",
         {"example", long_name},
         2,
         "vexlor: unknown example '" + cut + "' (run `vexlor example` to list them)\n"},
        {"a 5,000-character FILE to follow",
         {"line", "-f", long_name},
         2,
         "vexlor: --follow reads a stream, not a file \u2014 pipe one in: tail -f " + cut + " | vexlor \u2026\n"},
        {"a 5,000-character --out",
         {"line", data(), "--out", long_name + ".mp4"},
         1,
         "vexlor: '" + cut +
             "' is a video format; this plot is a single frame \u2014 use .png (animated examples can record "
             "video)\n"},
        {"a 5,000-character --out without an extension",
         {"line", data(), "--out", long_name},
         1,
         "vexlor: can't tell the output format from '" + cut + "' (use .png)\n"},
        // After "--" a second FILE is the extra argument, whatever came before.
        {"-- then two files",
         {"line", "--", "a.csv", "b.csv"},
         2,
         "vexlor: unexpected argument 'b.csv': line takes one FILE" + more},
        {"a word after FILE --",
         {"line", "--static", data(), "--", "x"},
         2,
         "vexlor: unexpected argument 'x': line takes one FILE" + more},
        // The parser's own messages carry the prefix too.
        {"a missing value", {"line", "--width"}, 2, "vexlor: --width needs a value" + more},
        {"an unknown option", {"line", "--bogus"}, 2, "vexlor: line has no option --bogus" + more},
        {"an unknown command", {"lien"}, 2, "vexlor: 'lien' is not a command; " + commands + more},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_vexlor(c.args, NO_KITTY);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Program, ExportConfirmationEscapesThePath) {
    const std::filesystem::path png = dir_ / "x\x01y\u202E.png";
    auto r = run_vexlor({"line", data(), "--out", png.string(), "--size", "64x48"}, NO_KITTY);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "wrote " + dir_.string() + "/x\\u{1}y\\u{202e}.png (64x48)\n");
    EXPECT_TRUE(std::filesystem::exists(png));  // the file itself has the name as given
}

// ---------------------------------------------------------------------------
// The entry's pure pieces

TEST(ChartKindOf, FromEachSubcommand) {
    auto kind = [](const Strings& args) {
        auto cli = parse_cli(args);
        EXPECT_TRUE(cli.has_value());
        return chart_kind_of(cli->chart);
    };
    EXPECT_TRUE(std::holds_alternative<build::kind::Line>(*kind({"line"})));
    EXPECT_TRUE(std::holds_alternative<build::kind::Scatter>(*kind({"scatter"})));
    EXPECT_TRUE(std::holds_alternative<build::kind::Step>(*kind({"step"})));
    EXPECT_TRUE(std::holds_alternative<build::kind::Box>(*kind({"box"})));
    struct BarCase {
        Strings args;
        bool horizontal;
        vexlor_core::BarMode mode;
    };
    const BarCase bars[] = {
        {{"bar"}, false, vexlor_core::BarMode::Overlay},
        {{"bar", "--stack", "--horizontal"}, true, vexlor_core::BarMode::Stack},
        {{"bar", "--group"}, false, vexlor_core::BarMode::Group},
    };
    for (const auto& c : bars) {
        auto bar = std::get<build::kind::Bar>(*kind(c.args));
        EXPECT_EQ(bar.horizontal, c.horizontal);
        EXPECT_EQ(bar.mode, c.mode);
    }
    auto hist = std::get<build::kind::Hist>(*kind({"hist", "--bins", "7"}));
    EXPECT_EQ(hist.bins, 7u);
    EXPECT_FALSE(hist.bin_width.has_value());
    EXPECT_FALSE(kind({"dag"}).has_value());
    EXPECT_FALSE(kind({"example"}).has_value());
}

TEST(ApplyAxes, AppliesEverythingInOrder) {
    Args args;
    args.log_x = true;
    args.log_y = true;
    args.title = "Load";
    args.x_title = "";
    args.y_title = "ms";
    args.x_range = {{1, 100}};
    args.y_range = {{0.5, 2}};
    vexlor_core::Plot plot;
    plot.x_title = "old";
    ASSERT_TRUE(apply_axes(plot, args).has_value());
    EXPECT_TRUE(plot.x_log && plot.y_log);
    EXPECT_EQ(plot.title, "Load");
    EXPECT_FALSE(plot.x_title.has_value());  // an empty title clears
    EXPECT_EQ(plot.y_title, "ms");
    EXPECT_EQ(plot.x_range, (std::pair<double, double>{1, 100}));
    EXPECT_EQ(plot.y_range, (std::pair<double, double>{0.5, 2}));
}

TEST(ApplyAxes, RangesAreCheckedAgainstTheLogFlagsJustSet) {
    Args args;
    args.log_y = true;
    args.title = "kept";
    args.x_range = {{0, 1}};
    args.y_range = {{0, 1}};
    vexlor_core::Plot plot;
    auto r = apply_axes(plot, args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "a log y axis needs a positive range, got (0, 1)");
    // What came before the failing step stays applied.
    EXPECT_EQ(plot.title, "kept");
    EXPECT_EQ(plot.x_range, (std::pair<double, double>{0, 1}));
    EXPECT_FALSE(plot.y_range.has_value());
}

TEST(FrameFits, Caps) {
    EXPECT_TRUE(frame_fits(7680, 4320));  // 8K video
    EXPECT_TRUE(frame_fits(16384, 4096));
    EXPECT_FALSE(frame_fits(16385, 2));
    EXPECT_FALSE(frame_fits(2, 16385));
    EXPECT_FALSE(frame_fits(16384, 16384));  // over the pixel total
    EXPECT_TRUE(frame_fits(8192, 8192));
}

TEST(IoErrorFromErrno, SystemTextAndNumber) {
    EXPECT_EQ(io_error_from_errno(EPIPE).message, "Broken pipe (os error 32)");
    EXPECT_EQ(io_error_from_errno(ENOENT).message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vexlor

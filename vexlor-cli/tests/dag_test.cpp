// The dag subcommand: the real binary given DOT text on a pipe or in a file
// (status and exact stderr), and its hover hook driven on a viewer state.

#include "vexlor/dag.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_binary.hpp"
#include "vexlor_tui/widget.hpp"

namespace vexlor {
namespace {

using vexlor_core::Element;
using vexlor_core::Rgb;
using vexlor_tui::PlotEvent;
using Strings = std::vector<std::string>;

using Result = testing_support::RunResult;

// Runs the binary's dag subcommand with `input` on a pipe as standard input
// and exactly `env`.
Result run_dag(const Strings& args, const std::string& input, const Strings& env) {
    // The subcommand name goes first, so each case's own arguments, and the `--static` the loops
    // append, follow it in order.
    Strings all{"dag"};
    all.insert(all.end(), args.begin(), args.end());
    return testing_support::run_vexlor(all, env, {.input = input, .limit = std::chrono::seconds(60)});
}

// Both environments set only TERM and PATH besides the render setting, so nothing from the
// caller's shell reaches the binary. STILL_ENV adds VEXLOR_RENDER=placeholder, under which the
// still-frame cases get placeholder output. NO_GRAPHICS_ENV leaves it out, and
// TerminalWithoutGraphicsAndExport gets status 3.
const Strings STILL_ENV = {"TERM=xterm", "VEXLOR_RENDER=placeholder", "PATH=/usr/bin:/bin"};
const Strings NO_GRAPHICS_ENV = {"TERM=xterm", "PATH=/usr/bin:/bin"};

// The process id keeps parallel test processes apart. It is joined to `name` with no separator, so
// pid 4242 and "bad.dot" give vexlor_dag_4242bad.dot in the temp directory. The stream is a
// temporary, so it is flushed and closed at the end of the statement, before the path is returned.
std::filesystem::path temp_file(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("vexlor_dag_" + std::to_string(getpid()) + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// `head` padded with spaces to `size` bytes.
std::string padded(std::string head, std::size_t size) {
    // resize also truncates, so a `head` longer than `size` would lose its tail. The callers pass
    // sizes around MAX_DOT_BYTES, far above their heads.
    head.resize(size, ' ');
    return head;
}

TEST(DagCommand, RefusalsAndReaderMessages) {
    // Holds a byte the file case expects to be refused as not UTF-8, so the encoding error is
    // reported against the file path rather than stdin.
    const auto bad_utf8 = temp_file("bad.dot", "digraph { \"\xff\" }");
    // Shared tail of both size messages; the source name, "/dev/zero" or "stdin", comes before it.
    const std::string too_large = ": larger than 16 MiB, the most this command reads";
    struct Case {
        std::string name;
        Strings args;
        std::string input;
        std::string err;
    };
    // The first case has an invalid byte on stdin yet reports the rankdir, so the flag is checked
    // before any reading. A flag value with a tab and a quote comes back escaped inside the
    // quotes. /dev/zero never ends, and still gets the size message, so reading stops at the
    // limit. The case over the limit with an early bad byte gets the encoding error, so that byte
    // wins over the size check.
    const Case cases[] = {
        {"rankdir checked before reading",
         {"--rankdir", "up"},
         "\xff",
         "unknown rankdir \"up\"; expected one of TB, LR"},
        {"rankdir quoted with escapes",
         {"--rankdir", "l\tr\""},
         "",
         "unknown rankdir \"l\\tr\\\"\"; expected one of TB, LR"},
        {"missing file",
         {"missing-dir/missing.dot"},
         "",
         "missing-dir/missing.dot: No such file or directory (os error 2)"},
        {"stdin not UTF-8", {}, "digraph { \xC3 }", "stdin: stream did not contain valid UTF-8"},
        {"file not UTF-8", {bad_utf8.string()}, "", bad_utf8.string() + ": stream did not contain valid UTF-8"},
        {"endless input from a device", {"/dev/zero"}, "", "/dev/zero" + too_large},
        {"one byte over the limit", {}, padded("digraph { a -> b }", dag::MAX_DOT_BYTES + 1), "stdin" + too_large},
        {"not UTF-8 within the limit comes first",
         {},
         padded("digraph { \xff", dag::MAX_DOT_BYTES + 1),
         "stdin: stream did not contain valid UTF-8"},
        {"empty input", {"-"}, "", "1:1: expected 'graph' or 'digraph'"},
        {"block comment", {}, "digraph {\n/* a", "2:1: unterminated /* comment"},
        {"string", {}, "digraph { a [label=\"x", "1:20: unterminated string"},
        {"html", {}, "digraph { a [label=<b>] }", "1:20: HTML labels (<...>) are not supported; use a quoted string"},
        {"port", {}, "digraph { a:p -> b }", "1:12: node ports (a:port) are not supported; drop the ':port'"},
        {"character", {}, "digraph { a } !", "1:15: unexpected character '!'"},
        {"kind", {}, "dag { }", "1:1: expected 'graph' or 'digraph'"},
        {"brace", {}, "digraph g [", "1:11: expected '{'"},
        {"name", {}, "digraph { a -> ; }", "1:16: expected a name"},
        {"operand block", {}, "digraph { a -> { b", "1:18: expected '}'"},
        {"list", {}, "digraph { a [label=b", "1:20: expected ']'"},
        {"-> in graph", {}, "graph { a -> b }", "1:11: '->' joins nodes in a digraph; a graph uses '--'"},
        {"-- in digraph", {}, "digraph { a -- b }", "1:13: '--' joins nodes in a graph; a digraph uses '->'"},
        {"shape",
         {},
         "digraph { a [shape=record] }",
         "1:14: unknown node shape \"record\"; expected one of rounded, box, ellipse, diamond"},
        {"rankdir attribute", {}, "digraph { rankdir=RL }", "1:11: unknown rankdir \"RL\"; expected one of TB, LR"},
        {"colour",
         {},
         "digraph {\r\n  a [color=\"#12345\"]\r\n}",
         "2:6: unknown color \"#12345\"; expected \"#rrggbb\" hex or one of black, blue, brown, cyan, gray, green, "
         "grey, lime, magenta, navy, orange, pink, purple, red, teal, violet, white, yellow"},
        {"multi-byte column",
         {},
         "digraph { \xE2\x86\x92 -> \xE2\x86\x90:p }",
         "1:17: node ports (a:port) are not supported; drop the ':port'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strings args = c.args;
        // Appended after each case's arguments, so a file path or flag pair keeps its place and
        // every run asks for a still frame.
        args.push_back("--static");
        const Result r = run_dag(args, c.input, STILL_ENV);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "vexlor: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
    }
    // The "file not UTF-8" case reads this file, so it is removed only after the loop. A failed
    // EXPECT does not stop the loop, so the removal still runs.
    std::filesystem::remove(bad_utf8);
}

TEST(DagCommand, DrawsStillFrames) {
    std::string big = "digraph big {\n";
    // Node i's parent is n((i-1)/3), so n0 feeds n1..n3, n1 feeds n4..n6 (i=4 gives 3/3=1), and so
    // on. That makes a tree of 10,000 nodes n0..n9999 joined by 9,999 edges.
    for (int i = 1; i < 10000; ++i) big += "n" + std::to_string((i - 1) / 3) + " -> n" + std::to_string(i) + ";\n";
    big += "}\n";
    struct Case {
        std::string name;
        Strings args;
        std::string input;
    };
    // The rankdir cases show the flag takes lower case "lr" and "TD", and that a flag may meet a
    // rankdir=LR attribute in the text. Unchecked graph, node and edge attributes are skipped. A
    // text of exactly MAX_DOT_BYTES passes, while one byte more is refused above.
    const Case cases[] = {
        {"rankdir lr", {"--rankdir", "lr"}, "digraph { a -> b }"},
        {"rankdir TD", {"--rankdir", "TD"}, "digraph { rankdir=LR; a -> b }"},
        {"CRLF lines and ignored attributes",
         {},
         "strict digraph \"g\" {\r\n  graph [size=\"7,5\", ratio=fill, fontname=x];\r\n  node [shape=box, "
         "style=\"rounded,filled\", fillcolor=\"#e0e0ff\"];\r\n  a -> b [label=\"uses\", weight=2];\r\n}\r\n"},
        {"empty graph", {}, "graph {}"},
        {"10,000 nodes", {}, big},
        {"a text of exactly the limit", {}, padded("digraph { a -> b }", dag::MAX_DOT_BYTES)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strings args = c.args;
        args.push_back("--static");
        const Result r = run_dag(args, c.input, STILL_ENV);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // One image transmission, then the placeholder cells.
        EXPECT_EQ(r.out.rfind("\x1b_Gq=2,i=", 0), 0u) << r.out.substr(0, 40);
        EXPECT_NE(r.out.find(",a=T,U=1,"), std::string::npos) << r.out.substr(0, 40);
    }
}

// A few kilobytes of DOT can ask for a million edges, or for long edges that
// need millions of waypoint nodes; they are refused with one line, at once.
TEST(DagCommand, GraphsPastTheLayoutLimitsAreRefused) {
    // group("b", 3) yields "{ b0 b1 b2 }"; an edge to or from the block joins each of its members.
    const auto group = [](const std::string& prefix, int k) {
        std::string s = "{";
        for (int i = 0; i < k; ++i) s += " " + prefix + std::to_string(i);
        return s + " }";
    };
    // Each u -> v crosses 2000 ranks beside the chain c0 .. c2001.
    std::string ladder = "digraph { c0";
    for (int i = 1; i <= 2001; ++i) ladder += " -> c" + std::to_string(i);
    // c0 -> u_i puts each u_i one rank below c0, and c2001 -> v_i puts each v_i past the end of
    // the chain. So each u_i -> v_i is long, and i = 0..1000 makes 1001 such edges.
    for (int i = 0; i <= 1000; ++i) ladder += fmt::format("; c0 -> u{0} -> v{0}; c2001 -> v{0}", i);
    ladder += " }";
    struct Case {
        std::string name;
        std::string input;
        std::string err;
    };
    // a to each of 1000 b nodes is 1000 edges, and each b to each of 1000 c nodes is 1,000,000
    // more: 1,001,000 in all. In the ladder, 1001 long edges times 2000 waypoints each is
    // 2,002,000, just over the 2,000,000 cap.
    const Case cases[] = {
        {"edges", "digraph { a -> " + group("b", 1000) + " -> " + group("c", 1000) + " }",
         "the graph has 1001000 edges; the layered layout takes at most 500000"},
        {"waypoint nodes", ladder,
         "the graph's long edges need 2002000 waypoint nodes; the layered layout takes at most 2000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run_dag({"--static"}, c.input, STILL_ENV);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "vexlor: " + c.err + "\n");
        // The refusal comes before any output, so stdout stays empty even though a still frame was
        // asked for.
        EXPECT_EQ(r.out, "");
    }
}

// Files as tools and people write them, kept in tests/dot.
TEST(DagCommand, FixtureFiles) {
    const char* root = std::getenv("VEXLOR_SOURCE_DIR");
    // Without the source root the fixture folder cannot be located, so the test is skipped rather
    // than failed.
    if (!root) GTEST_SKIP() << "VEXLOR_SOURCE_DIR not set";
    const std::filesystem::path dir = std::filesystem::path(root) / "vexlor-cli" / "tests" / "dot";
    struct Case {
        std::string file;
        int status;
        std::string err;  // stderr after "vexlor: ", or nothing
    };
    const Case cases[] = {
        {"cmake_targets.dot", 2, "9:39: unknown node shape \"egg\"; expected one of rounded, box, ellipse, diamond"},
        {"pipeline.dot", 0, ""},
        {"crlf.dot", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The fixture path is the input, so stdin is given nothing.
        const Result r = run_dag({(dir / c.file).string(), "--static"}, "", STILL_ENV);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err.empty() ? "" : "vexlor: " + c.err + "\n");
        // A frame is written exactly when the run succeeds: stdout is non-empty for status 0 and
        // empty for the refused fixture.
        EXPECT_EQ(r.out.empty(), c.status != 0);
    }
}

TEST(DagCommand, TerminalWithoutGraphicsAndExport) {
    // No `--static` and no render setting: the run ends with status 3 and a message that lacks the
    // "vexlor:" error prefix.
    const Result notice = run_dag({}, "digraph { a -> b }", NO_GRAPHICS_ENV);
    EXPECT_EQ(notice.status, 3);
    EXPECT_EQ(notice.err.find("vexlor:"), std::string::npos);

    const auto png = std::filesystem::temp_directory_path() / ("vexlor_dag_" + std::to_string(getpid()) + ".png");
    const Result exported =
        run_dag({"--out", png.string(), "--size", "320x200"}, "digraph { a -> b -> c }", NO_GRAPHICS_ENV);
    // A status-1 export whose stderr mentions ffmpeg is taken as the host lacking it, so the test
    // is skipped with that message instead of failing.
    if (exported.err.find("ffmpeg") != std::string::npos && exported.status == 1) GTEST_SKIP() << exported.err;
    EXPECT_EQ(exported.status, 0);
    // Success is reported on stderr, not stdout, with the path and the requested size.
    EXPECT_EQ(exported.err, "wrote " + png.string() + " (320x200)\n");
    EXPECT_GT(std::filesystem::file_size(png), 0u);
    std::filesystem::remove(png);
}

// A viewer state on a chart built from `text`, with the dag hooks.
struct Viewer {
    vexlor_bind::dot::DotPlot built;
    interactive::Hooks hooks;
    std::optional<vexlor_tui::state::PlotState> state;

    explicit Viewer(const std::string& text) {
        // has_value is only checked with EXPECT_TRUE, so every text given to Viewer must parse.
        // The options fix the image id, cell size in pixels and render mode, and route element
        // picking through the dag hooks' pick.
        auto b = vexlor_bind::dot::plot_from_dot(text, std::nullopt);
        EXPECT_TRUE(b.has_value());
        built = std::move(*b);
        hooks = dag::viewer_hooks(built);
        vexlor_tui::state::PlotStateOptions o;
        o.image_id = 1;
        o.cell_px = std::pair<std::uint16_t, std::uint16_t>{12, 24};
        o.mode = vexlor_term::RenderMode::Placeholder;
        o.pick_elements = hooks.pick;
        state.emplace(built.plot.clone(), o);
    }
    // Delivers one event straight to the hook, the way a viewer hands over plot events.
    void send(PlotEvent::Kind k) { hooks.on_event(*state, PlotEvent{std::move(k)}); }
    // The DOT chart is a single 2D graph trace at index 0; the tests read the colours the hooks
    // leave there.
    const vexlor_core::Graph2d& graph() const { return *state->plot().traces[0].as<vexlor_core::Graph2d>(); }
    // An empty overlay reads as "", which is how the tests see a cleared caption.
    std::string overlay() const { return state->overlay.empty() ? "" : state->overlay[0].text; }
};

TEST(DagHover, HighlightsTheUpstreamNodes) {
    // Nodes are indexed in order of first mention: a 0, b 1, c 2, d 3. Edges are a->b 0, b->c 1
    // and the red d->c 2. A hovered node and every node with a path into it keep their built
    // colour, and the rest are dimmed. An edge is lit only if both its ends are kept. The caption
    // counts the kept nodes other than the hovered one, so c waits on 3: a, b and d.
    const Rgb BASE{230, 60, 120};
    const Rgb DIM{85, 33, 58};  // 230 * 0.32 + 12, 60 * 0.32 + 14, 120 * 0.32 + 20, truncated
    const Rgb LIT{170, 175, 185}, DARK{40, 45, 60};
    const Rgb RED{255, 0, 0}, DEFAULT_EDGE{90, 96, 112};
    struct Case {
        std::string name;
        PlotEvent::Kind event;
        std::string overlay;
        std::vector<Rgb> nodes;
        std::optional<std::vector<Rgb>> edges;
    };
    // The DIM formula applied to red: 255 * 0.32 + 12 = 93.6, truncated to 93; 0 * 0.32 + 14 = 14;
    // 0 * 0.32 + 20 = 20.
    const Rgb DIM_RED{93, 14, 20};
    // Hovering an edge, nothing, or node 9 (past the four nodes) clears the highlight. Nodes
    // return to their built colours. Edges 0 and 1 return to the default, and edge 2 to the red
    // given in the DOT text.
    const Case cases[] = {
        {"onto c: everything waits",
         PlotEvent::HoverChanged{Element::node(2)},
         " c \u00b7 waits on 3 ",
         {BASE, BASE, BASE, RED},
         std::vector<Rgb>{LIT, LIT, LIT}},
        {"onto b",
         PlotEvent::HoverChanged{Element::node(1)},
         " b \u00b7 waits on 1 ",
         {BASE, BASE, DIM, DIM_RED},
         std::vector<Rgb>{LIT, DARK, DARK}},
        {"onto a: nothing upstream",
         PlotEvent::HoverChanged{Element::node(0)},
         " a \u00b7 waits on 0 ",
         {BASE, DIM, DIM, DIM_RED},
         std::vector<Rgb>{DARK, DARK, DARK}},
        {"onto d",
         PlotEvent::HoverChanged{Element::node(3)},
         " d label \u00b7 waits on 0 ",
         {DIM, DIM, DIM, RED},
         std::vector<Rgb>{DARK, DARK, DARK}},
        {"onto an edge: as built",
         PlotEvent::HoverChanged{Element::edge(0)},
         "",
         {BASE, BASE, BASE, RED},
         std::vector<Rgb>{DEFAULT_EDGE, DEFAULT_EDGE, RED}},
        {"onto nothing: as built",
         PlotEvent::HoverChanged{std::nullopt},
         "",
         {BASE, BASE, BASE, RED},
         std::vector<Rgb>{DEFAULT_EDGE, DEFAULT_EDGE, RED}},
        {"onto a node past the labels",
         PlotEvent::HoverChanged{Element::node(9)},
         "",
         {BASE, BASE, BASE, RED},
         std::vector<Rgb>{DEFAULT_EDGE, DEFAULT_EDGE, RED}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh viewer per case, so no case inherits an earlier highlight.
        Viewer v("digraph { a -> b -> c; d -> c [color=red]; d [label=\"d label\" color=red] }");
        // Starting from d's highlight means even the clearing cases must change the state, so the
        // generation has to rise when colours return to how they were built.
        v.send(PlotEvent::HoverChanged{Element::node(3)});  // start from some other highlight
        const auto before = v.state->generation();
        v.send(c.event);
        EXPECT_GT(v.state->generation(), before);
        EXPECT_EQ(v.overlay(), c.overlay);
        EXPECT_EQ(v.graph().node_colors, c.nodes);
        EXPECT_EQ(v.graph().edge_colors, c.edges);
        if (!c.overlay.empty()) {
            ASSERT_EQ(v.state->overlay.size(), 1u);
            const auto& span = v.state->overlay[0];
            // The caption is a single span at row 0, column 2, in a fixed light foreground with no
            // background or modifier.
            EXPECT_EQ((std::pair{span.row, span.col}), (std::pair<std::uint16_t, std::uint16_t>{0, 2}));
            EXPECT_EQ(span.style, (vexlor_tui::Style{Rgb{205, 210, 220}, std::nullopt, vexlor_tui::Modifier::None}));
        }
    }
}

TEST(DagHover, OtherEventsLeaveTheHighlight) {
    Viewer v("digraph { a -> b }");
    v.send(PlotEvent::HoverChanged{Element::node(0)});
    const auto gen = v.state->generation();
    const auto colors = v.graph().node_colors;
    // Clicks, a legend toggle and a NodeClicked with no node are ignored by the hook: generation,
    // colours and a's caption stay as the hover left them.
    for (const PlotEvent::Kind& k :
         {PlotEvent::Kind{PlotEvent::ElementClicked{Element::node(1)}},
          PlotEvent::Kind{PlotEvent::LegendToggled{0, false}}, PlotEvent::Kind{PlotEvent::NodeClicked{std::nullopt}}}) {
        v.send(k);
        EXPECT_EQ(v.state->generation(), gen);
        EXPECT_EQ(v.graph().node_colors, colors);
        EXPECT_EQ(v.overlay(), " a \u00b7 waits on 0 ");
    }
}

// Labels reach the screen only through the cell buffer, which shows
// controls as replacement characters.
TEST(DagHover, ControlCharactersInLabelsNeverReachTheTerminal) {
    // The label mixes control characters with printable text. After the hover, the overlay is
    // spliced into a 40x2 cell buffer and row 0 is read back cell by cell, so the checks see what
    // the screen would get, not the overlay string.
    Viewer v(
        "digraph { a [label=\"\x1b]0;pwn\x07 \xC2\x9b"
        "2J\"] }");
    v.send(PlotEvent::HoverChanged{Element::node(0)});
    vexlor_tui::Buffer buf(vexlor_tui::Rect{0, 0, 40, 2});
    vexlor_tui::widget::splice_overlay(v.state->overlay, buf.area(), buf);
    std::string row;
    for (std::uint16_t x = 0; x < 40; ++x) row += buf.cell(x, 0)->symbol();
    EXPECT_EQ(row.find('\x1b'), std::string::npos);
    EXPECT_EQ(row.find('\x07'), std::string::npos);
    EXPECT_EQ(row.find("\xC2\x9b"), std::string::npos);
    // Each control character, including the two-byte one, becomes a single U+FFFD (EF BF BD in
    // UTF-8), and the printable bytes between them pass through unchanged.
    EXPECT_NE(row.find("\xEF\xBF\xBD]0;pwn\xEF\xBF\xBD \xEF\xBF\xBD"
                       "2J \u00b7 waits on 0"),
              std::string::npos)
        << row;
}

// Invisible format characters and line separators in a label would reorder,
// hide or break the overlay line: they show as replacement characters too.
TEST(DagHover, FormatCharactersInLabelsShowAsReplacementCharacters) {
    struct Case {
        std::string name;
        std::string label;    // as written in the DOT file
        std::string visible;  // the overlay row from column 2 on
    };
    // U+FFFD in UTF-8, the symbol each rejected character becomes.
    const std::string R = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"bidi override",
         "ab\xE2\x80\xAE"
         "cd",
         " ab" + R + "cd \u00b7 waits on 0 "},
        {"isolates and marks", "\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8F", " " + R + "x" + R + R + " \u00b7 waits on 0 "},
        {"zero-width space and soft hyphen",
         "a\xE2\x80\x8B"
         "b\xC2\xAD",
         " a" + R + "b" + R + " \u00b7 waits on 0 "},
        {"line and paragraph separators",
         "1\xE2\x80\xA8"
         "2\xE2\x80\xA9",
         " 1" + R + "2" + R + " \u00b7 waits on 0 "},
        {"byte-order mark and tag", "\xEF\xBB\xBFz\xF3\xA0\x80\x81", " " + R + "z" + R + " \u00b7 waits on 0 "},
        {"printable text stays", "caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\xAF!",
         " caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\xAF! \u00b7 waits on 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer v("digraph { a [label=\"" + c.label + "\"] }");
        v.send(PlotEvent::HoverChanged{Element::node(0)});
        vexlor_tui::Buffer buf(vexlor_tui::Rect{0, 0, 40, 1});
        vexlor_tui::widget::splice_overlay(v.state->overlay, buf.area(), buf);
        std::string row;
        // Reading starts at column 2, where the overlay begins.
        for (std::uint16_t x = 2; x < 40; ++x) row += buf.cell(x, 0)->symbol();
        EXPECT_EQ(row.substr(0, c.visible.size()), c.visible);
        // npos means only spaces follow the expected text. A character that moved, hid or split
        // the line would break this check or the one above.
        EXPECT_EQ(row.find_first_not_of(' ', c.visible.size()), std::string::npos) << row;
    }
}

TEST(DagUpstream, FollowsEdgesBackwards) {
    using E = vexlor_core::EdgeIdx;
    // The four nodes 0..3 come with a self-loop 2->2, a cycle 0->1->0 and an edge from 7, which
    // lies outside them.
    const std::vector<E> edges{{0, 1}, {1, 2}, {3, 2}, {2, 2}, {7, 1}, {1, 0}};
    struct Case {
        std::size_t start;
        std::vector<bool> expected;
    };
    // From 2: 1, 3 and 2 itself lead in, and 0 leads into 1, so all four are marked. From 3,
    // nothing leads in. From 0: 1 leads in, and 1's other source, 7, is out of range. A start of 4
    // is out of range, and nothing is marked.
    const Case cases[] = {
        {2, {true, true, true, true}},
        {3, {false, false, false, true}},
        {0, {true, true, false, false}},
        {4, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(dag::upstream_of(4, edges, c.start), c.expected);
    }
}

}  // namespace
}  // namespace vexlor

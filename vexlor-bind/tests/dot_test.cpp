/*
 * Tests the DOT reader and the plot builder on top of it. parse_dot turns text into a DotGraph,
 * with nodes in first-mention order and edges as index pairs, or fails with a single "line:col:
 * message" error of kind Argument. Table-driven cases cover the lexer's tokens and positions,
 * error texts, edge-chain expansion, attribute scopes and precedence, the shape table, deep
 * nesting, random input and the edge limit. plot_from_dot is then checked for the single Graph2d
 * trace it builds, its default colours, the direction override and the layout-limit messages.
 */
#include "vexlor_bind/dot.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../src/dot_detail.hpp"

namespace {

using vexlor_bind::dot::DotEdge;
using vexlor_bind::dot::DotGraph;
using vexlor_bind::dot::parse_dot;
using vexlor_core::NodeShape;
using vexlor_core::Rgb;
using vexlor_core::layout::RankDir;

// Expected values for the DOT colour names red and blue used in the cases below.
const Rgb RED{255, 0, 0};
const Rgb BLUE{0, 0, 255};

// On failure this records a non-fatal failure carrying the reader's message and returns an empty
// DotGraph, so the caller's later comparisons still run and show what differs instead of the test
// stopping here.
DotGraph read_ok(const std::string& text) {
    auto g = parse_dot(text);
    EXPECT_TRUE(g.has_value()) << g.error().message;
    return g ? std::move(*g) : DotGraph{};
}

// Node ids in the graph's node order, which is first mention, so a whole graph compares against a
// plain list of names.
std::vector<std::string> ids(const DotGraph& g) {
    std::vector<std::string> out;
    for (const auto& n : g.nodes) out.push_back(n.id);
    return out;
}

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
// Each edge as (from, to) indices into g.nodes, in edge order; for example "a -> b" gives {(0,
// 1)}.
Pairs pairs(const DotGraph& g) {
    Pairs out;
    for (const auto& e : g.edges) out.emplace_back(e.from, e.to);
    return out;
}

TEST(DotRead, EveryMessageWithItsPosition) {
    // The colour error text comes from parse_color itself, so the DOT case checks only that the
    // reader prefixes it with the key's position, not the wording.
    const std::string color_msg = vexlor_bind::parse_color("Red").error().message;
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    // Positions are 1-based line:column, and a column counts characters, not bytes, with a tab
    // counting as one. When the tokens run out, the error is placed at the last token read:
    // "digraph { a -> " reports 1:13, the '->', and "  strict" reports 1:3. In the multi-byte case
    // the two two-byte characters take columns 12 and 13, which puts '@' at 21.
    const Case cases[] = {
        {"empty document", "", "1:1: expected 'graph' or 'digraph'"},
        {"only comments", "// a\n# b\n/* c\n */", "1:1: expected 'graph' or 'digraph'"},
        {"strict then a name", "strict x {}", "1:8: expected 'graph' or 'digraph'"},
        {"strict alone: the last token", "  strict", "1:3: expected 'graph' or 'digraph'"},
        {"quoted kind is no keyword", "\"digraph\" {}", "1:1: expected 'graph' or 'digraph'"},
        {"header without brace", "digraph x y", "1:11: expected '{'"},
        {"header ran out", "digraph", "1:1: expected '{'"},
        {"subgraph without brace", "digraph { subgraph s a }", "1:22: expected '{'"},
        {"operand subgraph without brace", "digraph { a -> subgraph b }", "1:27: expected '{'"},
        {"unterminated block comment", "digraph { a /* x\n y", "1:13: unterminated /* comment"},
        {"unterminated string", "digraph { a [label=\"x }", "1:20: unterminated string"},
        {"html label", "digraph { a [label=<b>] }", "1:20: HTML labels (<...>) are not supported; use a quoted string"},
        {"port", "digraph { a:p }", "1:12: node ports (a:port) are not supported; drop the ':port'"},
        {"lexed after the closing brace", "digraph { a } @", "1:15: unexpected character '@'"},
        {"single quote escaped", "digraph { a ' }", "1:13: unexpected character '\\''"},
        {"backslash escaped", "digraph { a \\ }", "1:13: unexpected character '\\\\'"},
        {"control character", std::string("digraph { a \x01 }"), "1:13: unexpected character '\\u{1}'"},
        {"lone slash", "digraph { a / b }", "1:13: unexpected character '/'"},
        {"statement starts with a comma", "digraph { , }", "1:11: expected a name"},
        {"statement starts with an operator", "digraph { -> a }", "1:11: expected a name"},
        {"leading brace is a block, not an operand", "digraph { {a b} -> c }", "1:17: expected a name"},
        {"operator then brace close", "digraph { a -> }", "1:16: expected a name"},
        {"operator then end", "digraph { a -> ", "1:13: expected a name"},
        {"operand block ran out", "digraph { a -> {b c", "1:19: expected '}'"},
        {"edge inside operand block", "digraph { a -> {b -> c} }", "1:19: expected a name"},
        {"block inside operand block", "digraph { a -> {b {c}} }", "1:19: expected a name"},
        {"list ran out after an entry", "digraph { a [label=x", "1:20: expected ']'"},
        {"list ran out after =", "digraph { a [label=", "1:19: expected a name"},
        {"list ran out after [", "digraph { a [", "1:13: expected a name"},
        {"list ran out after ,", "digraph { a [x=1,", "1:17: expected a name"},
        {"semicolon in a list", "digraph { a [x=1; y=2] }", "1:17: expected a name"},
        {"list without key", "digraph { a [=1] }", "1:14: expected a name"},
        {"ID = without value", "digraph { rankdir = }", "1:21: expected a name"},
        {"-> in a graph", "graph { a -> b }", "1:11: '->' joins nodes in a digraph; a graph uses '--'"},
        {"-- in a digraph", "digraph { a -- b }", "1:13: '--' joins nodes in a graph; a digraph uses '->'"},
        {"unknown shape", "digraph { a [shape=egg] }",
         "1:14: unknown node shape \"egg\"; expected one of rounded, box, ellipse, diamond"},
        {"shape quoted as written", "digraph { a [shape=\"Re\\\\cord\"] }",
         "1:14: unknown node shape \"Re\\\\cord\"; expected one of rounded, box, ellipse, diamond"},
        {"edge lists are node attributes", "digraph { a -> b [x=1 shape=egg] }",
         "1:23: unknown node shape \"egg\"; expected one of rounded, box, ellipse, diamond"},
        {"edge statement validates", "digraph { edge [shape=egg] }",
         "1:17: unknown node shape \"egg\"; expected one of rounded, box, ellipse, diamond"},
        {"unknown rankdir", "digraph { rankdir=BT }", "1:11: unknown rankdir \"BT\"; expected one of TB, LR"},
        {"unknown rankdir in graph list", "digraph { graph [a=b RankDir=up] }",
         "1:22: unknown rankdir \"up\"; expected one of TB, LR"},
        {"colour error at the key", "digraph { a [fillcolor=Red] }", "1:14: " + color_msg},
        {"second line, after a tab", "digraph {\n\ta:p }",
         "2:3: node ports (a:port) are not supported; drop the ':port'"},
        {"multi-byte characters count one column", "digraph { \"\xC3\xA9\xC3\xA9\" -> b @ }",
         "1:21: unexpected character '@'"},
        {"CRLF lines", "digraph {\r\n a\r\n @", "3:2: unexpected character '@'"},
        {"string spans lines", "digraph {\n a [label=\"x\ny\"] @ }", "3:5: unexpected character '@'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = parse_dot(c.text);
        // An unexpected success ends the test here, because calling error() on a value-holding
        // result would not be valid.
        ASSERT_FALSE(g.has_value());
        EXPECT_EQ(g.error().message, c.expected);
        // Every reading error, lexical or grammatical, has the Argument kind.
        EXPECT_EQ(g.error().kind, vexlor_bind::BindErrorKind::Argument);
    }
}

TEST(DotLex, TokenTexts) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> expected;  // text tokens as text, others as written
    };
    const Case cases[] = {
        {"a-b is three tokens", "a-b", {"a", "-", "b"}},
        {"1a is two", "1a", {"1", "a"}},
        {"numbers of digits and dots", "-1.2.3 .5 - 7", {"-1.2.3", ".5", "-", "7"}},
        {"operators", "a->b--c", {"a", "->", "b", "--", "c"}},
        {"punctuation", ",;=[]{}", {",", ";", "=", "[", "]", "{", "}"}},
        {"non-ASCII white space inside an identifier",
         "\xC2\xA0"
         "a\xC2\xA0"
         "b _x9",
         {"a\xC2\xA0"
          "b",
          "_x9"}},
        {"comments", "a # x -> y\nb // z\nc /* d\n e */ f", {"a", "b", "c", "f"}},
        {"escaped quote and backslash", R"("a\"b\\c")", {"a\"b\\c"}},
        {"other escapes stay", R"("x\ny\l")", {"x\\ny\\l"}},
        {"line continuation", "\"ab\\\ncd\"", {"abcd"}},
        {"line continuation before CR LF", "\"ab\\\r\ncd\"", {"abcd"}},
        {"line breaks kept", "\"a\r\nb\"", {"a\r\nb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto toks = vexlor_bind::dot::lex(c.text);
        ASSERT_TRUE(toks.has_value()) << toks.error().message;
        std::vector<std::string> got;
        // Text tokens, quoted or not, compare by their text; the two edge operators render as
        // written, and any other kind is a one-character punctuation token.
        for (const auto& t : toks->list) {
            using K = vexlor_bind::dot::Lexed::Kind;
            if (t.kind == K::Text)
                got.emplace_back(t.text);
            else if (t.kind == K::Directed)
                got.push_back("->");
            else if (t.kind == K::Undirected)
                got.push_back("--");
            else
                got.push_back(std::string(1, t.punct));
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DotLex, PositionsCountScalarValues) {
    // A three-byte em space puts x at column 2 and the tab takes column 3. The quoted string
    // starts at column 4 despite the four-byte emoji inside it, and CR LF counts as one break, so
    // y lands at 2:3.
    auto toks = vexlor_bind::dot::lex("\xE2\x80\x83x\t\"\xF0\x9F\x98\x80\"\r\n  y");
    ASSERT_TRUE(toks.has_value());
    // White space and line breaks yield no tokens, leaving x, the string and y.
    ASSERT_EQ(toks->list.size(), 3u);
    EXPECT_EQ((std::pair{toks->list[0].line, toks->list[0].col}), (std::pair<std::size_t, std::size_t>{1, 2}));
    EXPECT_EQ((std::pair{toks->list[1].line, toks->list[1].col}), (std::pair<std::size_t, std::size_t>{1, 4}));
    // A string token's position is that of its opening quote, and it is marked as quoted.
    EXPECT_TRUE(toks->list[1].quoted);
    EXPECT_EQ((std::pair{toks->list[2].line, toks->list[2].col}), (std::pair<std::size_t, std::size_t>{2, 3}));
}

TEST(DotRead, StatementsAndEdgeChains) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> ids;
        Pairs edges;
    };
    // A chain links each operand to the next, expanding sets on either side to every pair, so "a
    // -> {b c} -> d" gives a-b, a-c, b-d and c-d. Self-loops and duplicates stay, strict changes
    // nothing, and quoting does not make a separate id. A keyword in an operand or operand-block
    // position reads as a node name. Blocks used as statements add nodes but no edges, and text
    // after the closing brace is lexed but not read.
    const Case cases[] = {
        {"operand blocks", "digraph { a -> {b c} -> d }", {"a", "b", "c", "d"}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}},
        {"self-loop and duplicates kept; strict changes nothing",
         "strict digraph { a -> a; a -> b; a -> b }",
         {"a", "b"},
         {{0, 0}, {0, 1}, {0, 1}}},
        {"quoted and unquoted name one node; case matters", "graph { \"a\" -- a -- A }", {"a", "A"}, {{0, 0}, {0, 1}}},
        {"a-b without blanks", "digraph { a-b }", {"a", "-", "b"}, {}},
        {"keywords as plain ids",
         "digraph { \"node\" [color=red]; node; edge -> graph; strict }",
         {"node", "edge", "graph", "strict"},
         {{1, 2}}},
        {"keywords are ids inside operand blocks",
         "digraph { a -> {node, subgraph; edge} }",
         {"a", "node", "subgraph", "edge"},
         {{0, 1}, {0, 2}, {0, 3}}},
        {"subgraph operand", "digraph { a -> subgraph s {b c}; subgraph {d} }", {"a", "b", "c", "d"}, {{0, 1}, {0, 2}}},
        {"an id listed twice stands twice", "digraph { {a} ; x -> {b b} }", {"a", "x", "b"}, {{1, 2}, {1, 2}}},
        {"first mention order", "digraph { c -> a; b; a -> d }", {"c", "a", "b", "d"}, {{0, 1}, {1, 3}}},
        {"missing final brace accepted", "digraph { a -> b", {"a", "b"}, {{0, 1}}},
        {"tokens after the closing brace ignored", "digraph { a } b -> c", {"a"}, {}},
        {"a later '}' closes only its block", "digraph { { a } b }", {"a", "b"}, {}},
        {"ignored attributes and ID = ID",
         "digraph { size=\"7,5\"; ratio=fill; a [fontname=x]; a -> b [label=e] }",
         {"a", "b"},
         {{0, 1}}},
        {"bare keys and trailing comma", "digraph { a [filled bold,]; }", {"a"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DotGraph g = read_ok(c.text);
        EXPECT_EQ(ids(g), c.ids);
        EXPECT_EQ(pairs(g), c.edges);
    }
}

TEST(DotRead, HeaderNameKindAndDirection) {
    struct Case {
        std::string text;
        std::optional<std::string> name;
        bool directed;
        RankDir rankdir;
    };
    // Keywords and rankdir values are case-insensitive, and a graph name may be quoted or numeric.
    // A later rankdir wins whatever block it is in: the inner LR is replaced by td, which reads as
    // TB, and a rankdir inside a subgraph applies to the whole graph.
    const Case cases[] = {
        {"digraph {}", std::nullopt, true, RankDir::TB},
        {"GRAPH \"my deps\" {}", "my deps", false, RankDir::TB},
        {"Strict DiGraph 12 { rankdir=LR }", "12", true, RankDir::LR},
        {"digraph { graph [RANKDIR=lr] }", std::nullopt, true, RankDir::LR},
        {"digraph { { rankdir=LR } rankdir=td }", std::nullopt, true, RankDir::TB},
        {"digraph { subgraph { rankdir=LR } }", std::nullopt, true, RankDir::LR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DotGraph g = read_ok(c.text);
        EXPECT_EQ(g.name, c.name);
        EXPECT_EQ(g.directed, c.directed);
        EXPECT_EQ(g.rankdir, c.rankdir);
    }
}

// Scopes and the order in which attribute sources win.
TEST(DotRead, ScopesAndMergeOrder) {
    struct NodeWant {
        std::string label;
        std::optional<Rgb> color;
    };
    struct Case {
        std::string name;
        std::string text;
        std::vector<NodeWant> nodes;
        std::vector<std::optional<Rgb>> edge_colors;
    };
    // Defaults from node [...] reach nodes named by a node statement, including one inside an
    // operand block, but not bare chain operands. A node's own earlier attributes beat defaults
    // met later, a later list beats earlier own attributes, and within a list the last of color or
    // fillcolor sets the colour. Node and edge defaults both end when their block closes.
    const Case cases[] = {
        {"defaults reach node statements only",
         "digraph { node [color=red]; a; b -> c }",
         {{"a", RED}, {"b", {}}, {"c", {}}},
         {std::nullopt}},
        {"own attributes accumulate", "digraph { a [label=x]; a [color=blue] }", {{"x", BLUE}}, {}},
        {"own attributes beat later defaults", "digraph { a [color=blue]; node [color=red]; a }", {{"a", BLUE}}, {}},
        {"lists beat own attributes", "digraph { a [color=blue]; a [color=red] }", {{"a", RED}}, {}},
        {"later entry wins, color and fillcolor alike", "digraph { a [color=red, fillcolor=blue] }", {{"a", BLUE}}, {}},
        {"defaults end with their block",
         "digraph { { node [color=red, label=L]; a } b }",
         {{"L", RED}, {"b", {}}},
         {}},
        {"defaults merge", "digraph { node [color=red]; node [label=L]; a }", {{"L", RED}}, {}},
        {"operand blocks apply defaults",
         "digraph { node [color=red]; x -> {y [label=Y]} }",
         {{"x", {}}, {"Y", RED}},
         {std::nullopt}},
        {"edge default and list",
         "digraph { edge [color=red]; a -> b; a -> b [color=blue]; { edge [label=x]; b -> a } }",
         {{"a", {}}, {"b", {}}},
         {RED, BLUE, RED}},
        {"edge default ends with its block",
         "digraph { subgraph { edge [color=red] } a -> b }",
         {{"a", {}}, {"b", {}}},
         {std::nullopt}},
        {"edge colour is not a node colour", "digraph { a -> b [color=red label=e] }", {{"a", {}}, {"b", {}}}, {RED}},
        {"label as written", R"(digraph { a [label="x\ny"] })", {{"x\\ny", {}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DotGraph g = read_ok(c.text);
        // The size is asserted before indexing so that a short node list cannot be read past its
        // end.
        ASSERT_EQ(g.nodes.size(), c.nodes.size());
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            EXPECT_EQ(g.nodes[i].label, c.nodes[i].label) << i;
            EXPECT_EQ(g.nodes[i].color, c.nodes[i].color) << i;
        }
        std::vector<std::optional<Rgb>> edge_colors;
        // One optional colour per edge, in edge order, with nullopt where no colour reached the
        // edge.
        for (const DotEdge& e : g.edges) edge_colors.push_back(e.color);
        EXPECT_EQ(edge_colors, c.edge_colors);
    }
}

TEST(DotRead, ShapeTable) {
    struct Case {
        std::string attrs;
        NodeShape expected;
    };
    // With no shape the result is Rounded, and a style without rounded, even an empty one, turns
    // that into Box. A box-like shape in any case (box, square, rect or rectangle) becomes Rounded
    // when the style includes rounded, matched case-insensitively and trimmed of white space,
    // including the ideographic space. Ellipse and diamond shapes ignore style, and a second style
    // entry replaces the first.
    const Case cases[] = {
        {"", NodeShape::Rounded},
        {"shape=rounded", NodeShape::Rounded},
        {"shape=rounded style=filled", NodeShape::Box},
        {"style=rounded", NodeShape::Rounded},
        {"style=filled", NodeShape::Box},
        {"style=\"\"", NodeShape::Box},
        {"shape=box", NodeShape::Box},
        {"shape=Box", NodeShape::Box},
        {"shape=square style=\"filled, bold\"", NodeShape::Box},
        {"shape=RECT style=\"filled, rounded\"", NodeShape::Rounded},
        {"shape=rectangle style=\" ROUNDED\xE3\x80\x80\"", NodeShape::Rounded},
        {"shape=circle", NodeShape::Ellipse},
        {"shape=oval style=rounded", NodeShape::Ellipse},
        {"shape=ellipse style=filled", NodeShape::Ellipse},
        {"shape=diamond style=rounded", NodeShape::Diamond},
        {"shape=DIAMOND style=filled", NodeShape::Diamond},
        {"style=rounded shape=box style=filled", NodeShape::Box},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrs);
        // Each attribute string is placed in the list of a single node a.
        const DotGraph g = read_ok("digraph { a [" + c.attrs + "] }");
        ASSERT_EQ(g.nodes.size(), 1u);
        EXPECT_EQ(g.nodes[0].shape, c.expected);
    }
    // Style and shape may come from different sources.
    const DotGraph g = read_ok("digraph { node [style=filled]; a [shape=box]; b; c [style=rounded] }");
    ASSERT_EQ(g.nodes.size(), 3u);
    // a combines the filled default with its own box to give Box, b has only the filled default,
    // which turns the default Rounded into Box, and c's own rounded style replaces the default.
    EXPECT_EQ(g.nodes[0].shape, NodeShape::Box);
    EXPECT_EQ(g.nodes[1].shape, NodeShape::Box);
    EXPECT_EQ(g.nodes[2].shape, NodeShape::Rounded);
}

// A million nested blocks read without recursion.
TEST(DotRead, DeepNesting) {
    constexpr std::size_t DEPTH = 1'000'000;
    struct Case {
        std::string name;
        std::string text;
        std::size_t nodes;
    };
    // A million braces nest the single node a a million blocks deep.
    std::string braces = "digraph {" + std::string(DEPTH, '{') + "a" + std::string(DEPTH, '}') + "}";
    std::string subgraphs = "digraph {";
    // Subgraphs are left open to the end of the text, which the reader accepts just like a missing
    // final brace.
    for (std::size_t i = 0; i < DEPTH; ++i) subgraphs += "subgraph{";
    subgraphs += "a -> b";
    std::string unclosed = "digraph {";
    // A hundred thousand unclosed blocks each redefine node and edge defaults, so every level
    // holds its own scope of defaults.
    for (std::size_t i = 0; i < DEPTH / 10; ++i) unclosed += "{node[color=red]edge[color=red]";
    unclosed += "a -> b";
    const Case cases[] = {
        {"braces", std::move(braces), 1},
        {"unclosed subgraphs", std::move(subgraphs), 2},
        {"changed defaults at every level", std::move(unclosed), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_ok(c.text).nodes.size(), c.nodes);
    }
    // "digraph {" takes columns 1 to 9 and the braces take 10 to 1,000,009, so "->" sits at column
    // 1,000,010. A statement cannot start with an operator, and the error is placed there.
    auto deep_error = parse_dot("digraph {" + std::string(DEPTH, '{') + "->");
    ASSERT_FALSE(deep_error.has_value());
    EXPECT_EQ(deep_error.error().message, "1:1000010: expected a name");
}

// Seeded random documents built from DOT's own pieces: reading either
// succeeds with edges that name existing nodes, or fails with one message
// whose position lies inside the text.
TEST(DotRead, RandomDocumentsReadOrFailWithAPosition) {
    // The pieces mix keywords, punctuation and names with line breaks, multi-byte text, comments,
    // a lone quote and characters the reader rejects, such as a control character, so random joins
    // reach both success and every kind of error.
    const char* const PIECES[] = {
        "digraph", "graph",  "strict", "subgraph", "node",    "edge", "{",       "}",    "[",     "]",     "=",
        ",",       ";",      "->",     "--",       "a",       "b",    "\"q r\"", "-1.5", "label", "color", "red",
        "shape",   "box",    "style",  "rounded",  "rankdir", "LR",   "\n",      " ",    "\t",    "\r\n",  "\xC3\xA9",
        "/*c*/",   "// c\n", "#",      "\"",       "<",       ":",    "'",       "/",    "\\",    "\x1b"};
    // The fixed seed makes the same 3000 documents on every run, so a failure can be reproduced
    // from its SCOPED_TRACE text.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(PIECES) - 1), len(0, 40);
    for (int round = 0; round < 3000; ++round) {
        // Half the rounds start with a valid header so the statement grammar is reached; the rest
        // mostly fail in the header.
        std::string text = round % 2 == 0 ? "digraph { " : "";
        for (std::size_t i = len(rng); i > 0; --i) text += PIECES[piece(rng)];
        SCOPED_TRACE(text);
        // Lines are one more than the number of LF bytes, so CR LF counts once and a lone CR adds
        // no line.
        const std::size_t lines = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        auto g = parse_dot(text);
        if (g) {
            for (const auto& e : g->edges) {
                EXPECT_LT(e.from, g->nodes.size());
                EXPECT_LT(e.to, g->nodes.size());
            }
            continue;
        }
        std::size_t line = 0, col = 0;
        // A failure message must begin with two numbers in the form line:column.
        ASSERT_EQ(std::sscanf(g.error().message.c_str(), "%zu:%zu: ", &line, &col), 2) << g.error().message;
        EXPECT_GE(line, 1u);
        EXPECT_LE(line, lines);
        EXPECT_GE(col, 1u);
        // Columns count characters, which never outnumber bytes, and the bound leaves room for a
        // position one past the last character.
        EXPECT_LE(col, text.size() + 1);
    }
}

// "x -> {p0 .. p(k-1)}" with the given prefix and count of members.
std::string fan(const std::string& prefix, std::size_t k) {
    // Only the braced set is built, and callers write the '->' around it; fan("b", 2) gives "{ b0
    // b1 }".
    std::string s = "{";
    for (std::size_t i = 0; i < k; ++i) s += " " + prefix + std::to_string(i);
    return s + " }";
}

// Two groups of a thousand are a few kilobytes of text and a million edges.
// They are counted as statements expand, never held, and the document is
// still read to its end: the total is named, and a later reading error wins.
TEST(DotRead, EdgesPastTheLayoutLimitAreCountedNotHeld) {
    // This is the first limit case ending in "; d -> }" instead, so the edge count passes the
    // limit before the reader meets the missing name.
    const std::string past_then_error = "digraph { a -> " + fan("b", 1000) + " -> " + fan("c", 1000) + "; d -> }";
    struct Case {
        std::string name;
        std::string text;
        std::string error;  // empty: reads
        std::size_t edges;
    };
    // a -> 1000 b's gives 1000 edges, and 1000 b's -> 1000 c's gives 1,000,000, for 1,001,000 in
    // all. With 500 c's the total is 1000 + 500,000 plus d->e and e->f, which is 501,002. 500 +
    // 500 × 999 is exactly 500,000, which is accepted.
    const Case cases[] = {
        {"two fans of a thousand", "digraph { a -> " + fan("b", 1000) + " -> " + fan("c", 1000) + " }",
         "the graph has 1001000 edges; the layered layout takes at most 500000", 0},
        {"later statements still count",
         "digraph { a -> " + fan("b", 1000) + " -> " + fan("c", 500) + "; d -> e -> f }",
         "the graph has 501002 edges; the layered layout takes at most 500000", 0},
        // the "}" that ends the text is where a name was expected
        {"a reading error after the limit wins", past_then_error,
         "1:" + std::to_string(past_then_error.size()) + ": expected a name", 0},
        {"exactly the limit", "digraph { a -> " + fan("b", 500) + " -> " + fan("c", 999) + " }", "", 500'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = parse_dot(c.text);
        // An empty error means the text must read, and only then is the edge count compared.
        if (c.error.empty()) {
            ASSERT_TRUE(g.has_value()) << g.error().message;
            EXPECT_EQ(g->edges.size(), c.edges);
        } else {
            ASSERT_FALSE(g.has_value());
            EXPECT_EQ(g.error().message, c.error);
        }
    }
}

TEST(PlotFromDot, BuildsOneGraphTrace) {
    // With nullopt as the direction, the document's own rankdir is used.
    auto r = vexlor_bind::dot::plot_from_dot("digraph deps { a -> b }", std::nullopt);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->handle, 0u);
    ASSERT_EQ(r->plot.traces.size(), 1u);
    const auto* g = r->plot.traces[0].as<vexlor_core::Graph2d>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->labels, (std::vector<std::string>{"a", "b"}));
    // Nodes without a colour all get the same default colour.
    EXPECT_EQ(g->node_colors, (std::vector<Rgb>{{230, 60, 120}, {230, 60, 120}}));
    EXPECT_TRUE(g->directed);
    // No edge had a colour, so no per-edge colour list is built.
    EXPECT_FALSE(g->edge_colors.has_value());
    ASSERT_TRUE(g->node_shapes.has_value());
    // Shapes are given per node even when the text set none.
    EXPECT_EQ(g->node_shapes->size(), 2u);
    EXPECT_EQ(g->name, std::optional<std::string>("deps"));
    EXPECT_EQ(g->positions.size(), 2u);
    // One route start per edge, so the single edge a -> b gives one.
    EXPECT_EQ(g->route_starts.size(), 1u);
    // The parsed graph is returned alongside the plot.
    EXPECT_EQ(r->graph.nodes.size(), 2u);
}

TEST(PlotFromDot, ColoursShapesAndEmptyGraph) {
    auto r = vexlor_bind::dot::plot_from_dot(
        "graph { a [color=blue shape=diamond]; a -- b; b -- c [color=red]; c -- a }", std::nullopt);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    const auto* g = r->plot.traces[0].as<vexlor_core::Graph2d>();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->directed);
    EXPECT_FALSE(g->name.has_value());
    // Only a's colour was set; b and c take the default node colour.
    EXPECT_EQ(g->node_colors, (std::vector<Rgb>{BLUE, {230, 60, 120}, {230, 60, 120}}));
    EXPECT_EQ(g->node_shapes, (std::vector<NodeShape>{NodeShape::Diamond, NodeShape::Rounded, NodeShape::Rounded}));
    // Because one edge is coloured, a list is built for all three, and the uncoloured edges take a
    // default edge colour.
    EXPECT_EQ(g->edge_colors, (std::vector<Rgb>{{90, 96, 112}, RED, {90, 96, 112}}));

    // An empty graph still yields one Graph2d trace, with no positions.
    auto empty = vexlor_bind::dot::plot_from_dot("digraph {}", std::nullopt);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->handle, 0u);
    const auto* e = empty->plot.traces.at(0).as<vexlor_core::Graph2d>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->positions.empty());
}

TEST(PlotFromDot, DirectionOverride) {
    const auto positions = [](const std::string& text, std::optional<RankDir> dir) {
        auto r = vexlor_bind::dot::plot_from_dot(text, dir);
        EXPECT_TRUE(r.has_value());
        return r->plot.traces[0].as<vexlor_core::Graph2d>()->positions;
    };
    const auto lr = positions("digraph { rankdir=LR; a -> b -> c }", std::nullopt);
    const auto tb = positions("digraph { a -> b -> c }", std::nullopt);
    // The same chain lays out differently under LR and TB.
    EXPECT_NE(lr, tb);
    // The direction argument overrides the rankdir in the text, both ways.
    EXPECT_EQ(positions("digraph { rankdir=TB; a -> b -> c }", RankDir::LR), lr);
    EXPECT_EQ(positions("digraph { rankdir=LR; a -> b -> c }", RankDir::TB), tb);
}

// A chain c0 -> .. -> c2001 and 1001 paths c0 -> u -> v with every v under
// c2001: each u -> v crosses 2000 ranks on a trunk of its own.
TEST(PlotFromDot, GraphsPastALayoutLimitGiveTheLayoutsMessage) {
    std::string ladder = "digraph { c0";
    for (int i = 1; i <= 2001; ++i) ladder += " -> c" + std::to_string(i);
    // Each round adds c0 -> u -> v and c2001 -> v, and every u -> v spans 2000 ranks. The 1001
    // such edges therefore need 1001 × 2000 = 2,002,000 waypoints, just past the 2,000,000 limit.
    for (int i = 0; i <= 1000; ++i) ladder += fmt::format("; c0 -> u{0} -> v{0}; c2001 -> v{0}", i);
    ladder += " }";
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"waypoint nodes", ladder,
         "the graph's long edges need 2002000 waypoint nodes; the layered layout takes at most 2000000"},
        {"edges", "digraph { a -> " + fan("b", 1000) + " -> " + fan("c", 1000) + " }",
         "the graph has 1001000 edges; the layered layout takes at most 500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = vexlor_bind::dot::plot_from_dot(c.text, std::nullopt);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, c.error);
        EXPECT_EQ(r.error().kind, vexlor_bind::BindErrorKind::Argument);
    }
}

TEST(PlotFromDot, ReadingErrorUnchanged) {
    auto r = vexlor_bind::dot::plot_from_dot("digraph {\n a [label=\"x]\n}", std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "2:11: unterminated string");
}

}  // namespace

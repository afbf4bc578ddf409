// The DOT parser: statements read straight into node and edge lists, no
// syntax tree. Blocks ({ ... } and subgraphs) nest on an explicit stack of
// levels rather than the call stack, so a crafted file a million braces deep
// costs memory, never a stack overflow.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dot_detail.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/graph2d.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_bind::dot {

NodeAttrs NodeAttrs::merge(const NodeAttrs& base, const NodeAttrs& overlay) {
    return NodeAttrs{overlay.label ? overlay.label : base.label, overlay.color ? overlay.color : base.color,
                     overlay.rounded ? overlay.rounded : base.rounded, overlay.shape ? overlay.shape : base.shape};
}

vexlor_core::NodeShape final_shape(std::optional<vexlor_core::NodeShape> shape, std::optional<bool> rounded) {
    using vexlor_core::NodeShape;
    const NodeShape s = shape.value_or(NodeShape::Rounded);
    if (s == NodeShape::Ellipse || s == NodeShape::Diamond) return s;
    if (rounded) return *rounded ? NodeShape::Rounded : NodeShape::Box;
    return s;  // no style: Rounded for none or rounded, Box for the box words
}

namespace {

using vexlor_core::Rgb;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// `s` without leading and trailing White_Space.
std::string_view trim_white(std::string_view s) {
    const auto decoded_ws_at_front = [](std::string_view t, std::size_t& len) {
        std::size_t pos = 0;
        const char32_t c = vexlor_core::next_scalar(t, pos);
        len = pos;
        return is_white_space(c);
    };
    std::size_t len = 0;
    while (!s.empty() && decoded_ws_at_front(s, len)) s.remove_prefix(len);
    while (!s.empty()) {
        // Step back over continuation bytes to the start of the last character.
        std::size_t start = s.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        if (!decoded_ws_at_front(s.substr(start), len) || start + len != s.size()) break;
        s.remove_suffix(len);
    }
    return s;
}

// Lets the id table be searched with a string_view.
struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// One key = value entry of an attribute list; the key token gives the position.
struct Entry {
    const Lexed* key;
    std::string_view value;
};

// The defaults that apply to the statements of one block.
struct Scope {
    NodeAttrs node;
    std::optional<Rgb> edge_color;
};

// One open block: the scope it reads from, and whether that scope is its
// own copy (made on its first change) or still its parent's.
struct Level {
    std::size_t scope = 0;
    bool owns = false;
};

class Parser {
public:
    // `open_braces`: the "{" tokens among them, which bound the blocks open at once.
    Parser(const std::vector<Lexed>& tokens, std::size_t open_braces) : tokens_(tokens) {
        // Sized up front, on huge pages: a crafted file a million braces
        // deep keeps a level per brace, megabytes that would otherwise be
        // copied on every growth and fault in 4 KiB at a time.
        vexlor_core::reserve_big(levels_, open_braces + 1);
    }

    std::expected<DotGraph, BindError> run() {
        if (auto ok = header(); !ok) return std::unexpected(ok.error());
        if (auto ok = body(); !ok) return std::unexpected(ok.error());
        if (edge_count_ > vexlor_core::layout::MAX_LAYOUT_EDGES) {
            return std::unexpected(BindError::argument(vexlor_core::layout::message(
                {vexlor_core::layout::LayoutError::Size::Edges, edge_count_, vexlor_core::layout::MAX_LAYOUT_EDGES})));
        }
        DotGraph g;
        g.nodes.reserve(ids_.size());
        for (std::size_t i = 0; i < node_ids_.size(); ++i) {
            NodeAttrs& a = attrs_[i];
            DotNode n;
            n.label = a.label ? std::move(*a.label) : node_ids_[i];
            n.id = std::move(node_ids_[i]);
            n.color = a.color;
            n.shape = final_shape(a.shape, a.rounded);
            g.nodes.push_back(std::move(n));
        }
        g.edges = std::move(edges_);
        g.name = std::move(name_);
        g.directed = directed_;
        g.rankdir = rankdir_;
        return g;
    }

private:
    using Fail = std::unexpected<BindError>;
    using Step = std::expected<void, BindError>;

    bool at_end() const { return pos_ >= tokens_.size(); }
    const Lexed& peek() const { return tokens_[pos_]; }
    bool peek_punct(char c) const { return !at_end() && peek().is_punct(c); }
    bool peek_text() const { return !at_end() && peek().is_text(); }

    // An error at the current token; at the last one when they ran out; at
    // 1:1 when there never was one.
    Fail fail(std::string_view text) const {
        if (!at_end()) return Fail(at(peek().line, peek().col, text));
        if (tokens_.empty()) return Fail(at(1, 1, text));
        return Fail(at(tokens_.back().line, tokens_.back().col, text));
    }

    Step header() {
        if (!at_end() && peek().is_keyword("strict")) ++pos_;
        if (!at_end() && peek().is_keyword("graph")) {
            directed_ = false;
        } else if (!at_end() && peek().is_keyword("digraph")) {
            directed_ = true;
        } else {
            return fail("expected 'graph' or 'digraph'");
        }
        ++pos_;
        if (peek_text()) name_ = std::string(tokens_[pos_++].text);
        if (!peek_punct('{')) return fail("expected '{'");
        ++pos_;
        return {};
    }

    // The statements of the top-level block and of every block inside it.
    // The end of the tokens ends every open block without error; text after
    // the top-level "}" is never looked at.
    Step body() {
        scopes_.assign(1, Scope{});
        levels_.assign(1, Level{0, true});
        while (!at_end()) {
            const Lexed& t = peek();
            if (t.is_punct(';')) {
                ++pos_;
            } else if (t.is_punct('}')) {
                ++pos_;
                if (levels_.back().owns) scopes_.pop_back();
                levels_.pop_back();
                if (levels_.empty()) return {};
            } else if (t.is_punct('{')) {
                ++pos_;
                open_block();
            } else if (t.is_keyword("subgraph")) {
                ++pos_;
                if (auto ok = subgraph_brace(); !ok) return ok;
                open_block();
            } else if ((t.is_keyword("node") || t.is_keyword("edge") || t.is_keyword("graph")) &&
                       pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].is_punct('[')) {
                if (auto ok = attribute_statement(); !ok) return ok;
            } else if (!t.is_text()) {
                return fail("expected a name");
            } else if (auto ok = id_statement(); !ok) {
                return ok;
            }
        }
        return {};
    }

    void open_block() { levels_.push_back(Level{levels_.back().scope, false}); }

    // The scope of the innermost block, copied first if it is still its parent's.
    Scope& scope_for_change() {
        Level& l = levels_.back();
        if (!l.owns) {
            scopes_.push_back(scopes_[l.scope]);
            l.scope = scopes_.size() - 1;
            l.owns = true;
        }
        return scopes_[l.scope];
    }
    const Scope& scope() const { return scopes_[levels_.back().scope]; }

    // After "subgraph": an optional name, then the "{" (consumed).
    Step subgraph_brace() {
        if (peek_text()) ++pos_;
        if (!peek_punct('{')) return fail("expected '{'");
        ++pos_;
        return {};
    }

    Step attribute_statement() {
        const Lexed& word = tokens_[pos_++];
        auto entries = attribute_lists();
        if (!entries) return Fail(entries.error());
        if (word.is_keyword("graph")) {
            for (const Entry& e : *entries)
                if (auto ok = graph_attribute(*e.key, e.value); !ok) return ok;
            return {};
        }
        auto attrs = node_attributes(*entries);
        if (!attrs) return Fail(attrs.error());
        if (word.is_keyword("node")) {
            Scope& s = scope_for_change();
            s.node = NodeAttrs::merge(s.node, *attrs);
        } else if (attrs->color) {
            scope_for_change().edge_color = attrs->color;
        }
        return {};
    }

    // A statement that starts with a text token: ID = ID, a node statement
    // or an edge chain.
    Step id_statement() {
        const Lexed& first = tokens_[pos_++];
        if (peek_punct('=')) {
            ++pos_;
            if (!peek_text()) return fail("expected a name");
            return graph_attribute(first, tokens_[pos_++].text);
        }

        // The chain's groups, flat: group k is members_[starts[k] .. starts[k + 1]).
        group_members_.clear();
        group_starts_.clear();
        group_starts_.push_back(0);
        group_members_.push_back(resolve(first.text));
        while (!at_end() && (peek().kind == Lexed::Kind::Directed || peek().kind == Lexed::Kind::Undirected)) {
            if (peek().kind == Lexed::Kind::Directed && !directed_)
                return fail("'->' joins nodes in a digraph; a graph uses '--'");
            if (peek().kind == Lexed::Kind::Undirected && directed_)
                return fail("'--' joins nodes in a graph; a digraph uses '->'");
            ++pos_;
            group_starts_.push_back(group_members_.size());
            if (peek_punct('{')) {
                ++pos_;
                if (auto ok = operand_block(); !ok) return ok;
            } else if (!at_end() && peek().is_keyword("subgraph")) {
                ++pos_;
                if (auto ok = subgraph_brace(); !ok) return ok;
                if (auto ok = operand_block(); !ok) return ok;
            } else if (peek_text()) {
                group_members_.push_back(resolve(tokens_[pos_++].text));
            } else {
                return fail("expected a name");
            }
        }
        group_starts_.push_back(group_members_.size());

        auto entries = attribute_lists();
        if (!entries) return Fail(entries.error());
        auto attrs = node_attributes(*entries);
        if (!attrs) return Fail(attrs.error());

        if (group_starts_.size() == 2) {
            const std::uint32_t n = group_members_[0];
            attrs_[n] = NodeAttrs::merge(NodeAttrs::merge(scope().node, attrs_[n]), *attrs);
            return {};
        }
        // Every member of a group joins every member of the next: two groups
        // of a thousand make a million edges. Once the document has more than
        // the layout takes they are only counted, so that the refusal can
        // name the total without them ever being held.
        std::uint64_t added = 0;
        for (std::size_t k = 0; k + 2 < group_starts_.size(); ++k) {
            const std::uint64_t left = group_starts_[k + 1] - group_starts_[k];
            const std::uint64_t right = group_starts_[k + 2] - group_starts_[k + 1];
            added = saturating_add(added, right == 0 || left <= UINT64_MAX / right ? left * right : UINT64_MAX);
        }
        edge_count_ = saturating_add(edge_count_, added);
        if (edge_count_ > vexlor_core::layout::MAX_LAYOUT_EDGES) {
            edges_ = {};
            return {};
        }
        const std::optional<Rgb> color = attrs->color ? attrs->color : scope().edge_color;
        for (std::size_t k = 0; k + 2 < group_starts_.size(); ++k)
            for (std::size_t i = group_starts_[k]; i < group_starts_[k + 1]; ++i)
                for (std::size_t j = group_starts_[k + 1]; j < group_starts_[k + 2]; ++j)
                    edges_.push_back(DotEdge{color, group_members_[i], group_members_[j]});
        return {};
    }

    // After the "{" of an edge operand: node ids with optional attribute
    // lists, up to "}"; keywords are plain ids here.
    Step operand_block() {
        for (;;) {
            if (at_end()) return fail("expected '}'");
            const Lexed& t = peek();
            if (t.is_punct('}')) {
                ++pos_;
                return {};
            }
            if (t.is_punct(',') || t.is_punct(';')) {
                ++pos_;
                continue;
            }
            if (!t.is_text()) return fail("expected a name");
            ++pos_;
            const std::uint32_t n = resolve(t.text);
            auto entries = attribute_lists();
            if (!entries) return Fail(entries.error());
            auto attrs = node_attributes(*entries);
            if (!attrs) return Fail(attrs.error());
            attrs_[n] = NodeAttrs::merge(NodeAttrs::merge(scope().node, attrs_[n]), *attrs);
            group_members_.push_back(n);
        }
    }

    // Zero or more bracketed lists in a row, their entries in order.
    std::expected<std::vector<Entry>, BindError> attribute_lists() {
        std::vector<Entry> entries;
        while (peek_punct('[')) {
            ++pos_;
            bool after_entry = false;
            for (;;) {
                if (at_end()) return fail(after_entry ? "expected ']'" : "expected a name");
                const Lexed& t = peek();
                if (t.is_punct(']')) {
                    ++pos_;
                    break;
                }
                if (t.is_punct(',') && after_entry) {
                    ++pos_;
                    after_entry = false;
                    continue;
                }
                if (!t.is_text()) return fail("expected a name");
                ++pos_;
                std::string_view value = t.text;
                if (peek_punct('=')) {
                    ++pos_;
                    if (!peek_text()) return fail("expected a name");
                    value = tokens_[pos_++].text;
                }
                entries.push_back(Entry{&t, value});
                after_entry = true;
            }
        }
        return entries;
    }

    // The node attributes of one run of lists; a later entry wins.
    static std::expected<NodeAttrs, BindError> node_attributes(const std::vector<Entry>& entries) {
        NodeAttrs a;
        for (const Entry& e : entries) {
            const std::string_view key = e.key->text;
            if (equals_ascii_ci(key, "label")) {
                a.label = std::string(e.value);
            } else if (equals_ascii_ci(key, "color") || equals_ascii_ci(key, "fillcolor")) {
                auto rgb = parse_color(e.value);
                if (!rgb) return std::unexpected(at(e.key->line, e.key->col, rgb.error().message));
                a.color = *rgb;
            } else if (equals_ascii_ci(key, "shape")) {
                const auto shape = vexlor_core::parse_node_shape(lower_ascii(e.value));
                if (!shape)
                    return std::unexpected(at(e.key->line, e.key->col,
                                              fmt::format("unknown node shape {}; expected one of {}", quote(e.value),
                                                          "rounded, box, ellipse, diamond")));
                a.shape = *shape;
            } else if (equals_ascii_ci(key, "style")) {
                bool rounded = false;
                std::string_view rest = e.value;
                while (!rounded) {
                    const std::size_t comma = rest.find(',');
                    rounded = equals_ascii_ci(trim_white(rest.substr(0, comma)), "rounded");
                    if (comma == std::string_view::npos) break;
                    rest.remove_prefix(comma + 1);
                }
                a.rounded = rounded;
            }
        }
        return a;
    }

    Step graph_attribute(const Lexed& key, std::string_view value) {
        if (!equals_ascii_ci(key.text, "rankdir")) return {};
        const auto dir = vexlor_core::layout::parse_rank_dir(value);
        if (!dir)
            return Fail(
                at(key.line, key.col, fmt::format("unknown rankdir {}; expected one of {}", quote(value), "TB, LR")));
        rankdir_ = *dir;
        return {};
    }

    // The node named `id`, created (label = id, no attributes) when new.
    std::uint32_t resolve(std::string_view id) {
        if (const auto it = ids_.find(id); it != ids_.end()) return it->second;
        const auto index = static_cast<std::uint32_t>(node_ids_.size());
        ids_.emplace(std::string(id), index);
        node_ids_.emplace_back(id);
        attrs_.emplace_back();
        return index;
    }

    const std::vector<Lexed>& tokens_;
    std::size_t pos_ = 0;

    std::vector<std::string> node_ids_;
    std::vector<NodeAttrs> attrs_;
    std::unordered_map<std::string, std::uint32_t, IdHash, std::equal_to<>> ids_;
    std::vector<DotEdge> edges_;
    std::uint64_t edge_count_ = 0;  // edges written, also those past the layout's limit (saturating)
    std::optional<std::string> name_;
    bool directed_ = false;
    vexlor_core::layout::RankDir rankdir_ = vexlor_core::layout::RankDir::TB;

    std::vector<Scope> scopes_;  // scopes owned by open levels, outermost first
    std::vector<Level> levels_;  // open blocks, innermost last

    // The groups of the edge chain being read (reused between statements).
    std::vector<std::uint32_t> group_members_;
    std::vector<std::size_t> group_starts_;
};

}  // namespace

std::expected<DotGraph, BindError> parse_dot(std::string_view text) {
    auto tokens = lex(text);
    if (!tokens) return std::unexpected(tokens.error());
    return Parser(tokens->list, tokens->open_braces).run();
}

}  // namespace vexlor_bind::dot

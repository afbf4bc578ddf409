#include "vexlor_tui/diff.hpp"

#include <algorithm>
#include <charconv>

namespace vexlor_tui {

namespace {

void append_number(std::string& out, unsigned value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

struct Pen {
    std::optional<vexlor_core::Rgb> fg;
    std::optional<vexlor_core::Rgb> bg;
    Modifier modifiers = Modifier::None;
    bool operator==(const Pen&) const = default;
};

// One SGR sequence that sets exactly `pen`, starting from a reset.
void append_sgr(std::string& out, const Pen& pen) {
    out += "\x1b[0";
    if (has_modifier(pen.modifiers, Modifier::Bold)) out += ";1";
    if (has_modifier(pen.modifiers, Modifier::Dim)) out += ";2";
    const auto colour = [&](const char* intro, const vexlor_core::Rgb& c) {
        out += intro;
        append_number(out, c.r);
        out += ';';
        append_number(out, c.g);
        out += ';';
        append_number(out, c.b);
    };
    if (pen.fg) colour(";38;2;", *pen.fg);
    if (pen.bg) colour(";48;2;", *pen.bg);
    out += 'm';
}

}  // namespace

std::vector<CellUpdate> diff(const Buffer& prev, const Buffer& next) {
    if (prev.area() != next.area()) return full_redraw(next);
    std::vector<CellUpdate> updates;
    const Rect area = next.area();
    const std::span<const Cell> before = prev.content();
    const std::span<const Cell> after = next.content();
    // A wide character in either buffer makes the cells under its right half
    // part of it: they are skipped when the new one is wide (to_skip) and
    // rewritten when the old one was (invalidated).
    unsigned invalidated = 0;
    unsigned to_skip = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Cell& now = after[i];
        const Cell& was = before[i];
        if (i % area.width == 0) invalidated = to_skip = 0;
        if (to_skip == 0 && (invalidated > 0 || !(now == was))) {
            updates.push_back({static_cast<std::uint16_t>(area.x + i % area.width),
                               static_cast<std::uint16_t>(area.y + i / area.width), &now});
        }
        const unsigned w_now = now.width();
        to_skip = to_skip > 0 ? to_skip - 1 : (w_now > 0 ? w_now - 1 : 0);
        const unsigned affected = std::max({w_now, unsigned{was.width()}, invalidated});
        invalidated = affected > 0 ? affected - 1 : 0;
    }
    return updates;
}

std::vector<CellUpdate> full_redraw(const Buffer& next) {
    std::vector<CellUpdate> updates;
    const Rect area = next.area();
    const std::span<const Cell> after = next.content();
    updates.reserve(after.size());
    unsigned to_skip = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i % area.width == 0) to_skip = 0;
        if (to_skip == 0) {
            updates.push_back({static_cast<std::uint16_t>(area.x + i % area.width),
                               static_cast<std::uint16_t>(area.y + i / area.width), &after[i]});
            to_skip = after[i].width() > 0 ? after[i].width() - 1u : 0u;
        } else {
            --to_skip;
        }
    }
    return updates;
}

void encode_updates(std::span<const CellUpdate> updates, std::string& out) {
    if (updates.empty()) return;
    Pen pen;              // what the terminal draws with now (a reset pen at first)
    bool styled = false;  // a style was set and must be reset at the end
    bool cursor_known = false;
    std::uint16_t cx = 0, cy = 0;
    for (const CellUpdate& u : updates) {
        if (!cursor_known || cx != u.x || cy != u.y) {
            out += "\x1b[";
            append_number(out, unsigned{u.y} + 1);
            out += ';';
            append_number(out, unsigned{u.x} + 1);
            out += 'H';
        }
        const Pen want{u.cell->fg, u.cell->bg, u.cell->modifiers};
        if (!styled ? !(want == Pen{}) : !(want == pen)) {
            append_sgr(out, want);
            pen = want;
            styled = true;
        }
        // A cell always takes at least one column: text that would take none
        // (empty, or a lone combining mark) is followed by a space.
        const unsigned width = u.cell->width();
        out += u.cell->symbol();
        if (width == 0) out += ' ';
        const unsigned advance = std::max(1u, width);
        cx = static_cast<std::uint16_t>(u.x + advance);
        cy = u.y;
        cursor_known = true;
    }
    if (styled) out += "\x1b[0m";
}

}  // namespace vexlor_tui

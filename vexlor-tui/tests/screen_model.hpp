// A tiny terminal for the tests: applies the bytes the cell buffer's redraw
// writes (cursor moves, SGR, text, screen clear, cursor visibility, graphics
// escapes) to a grid, the way xterm-like terminals do, so a diffed redraw
// can be checked against a full one by what ends up on screen. Graphics
// escapes are only collected (kitty_images.hpp gives them a meaning).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/utf8.hpp"
#include "vexlor_tui/buffer.hpp"

namespace vexlor_tui::testing {

struct ScreenCell {
    std::string text = " ";  // "" under the right half of a wide character
    std::optional<vexlor_core::Rgb> fg, bg;
    Modifier modifiers = Modifier::None;
    bool operator==(const ScreenCell&) const = default;
};

class ScreenModel {
public:
    ScreenModel(std::uint16_t cols, std::uint16_t rows) : cols_(cols), rows_(rows), cells_(std::size_t{cols} * rows) {}

    const ScreenCell& at(std::uint16_t x, std::uint16_t y) const { return cells_[std::size_t{y} * cols_ + x]; }
    // Graphics escapes (ESC _ ... ESC \) seen, with the cursor cell at the time.
    struct Graphics {
        std::string escape;
        std::uint16_t x, y;
    };
    std::vector<Graphics> graphics;
    bool cursor_visible = true;
    // Called after every escape and every character applied, so a test can
    // look at the screen as it stands between any two of them.
    std::function<void()> after_each_step;

    void apply(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (bytes[i] == '\x1b') {
                i = escape(bytes, i);
            } else {
                std::size_t pos = i;
                const char32_t c = vexlor_core::next_scalar(bytes, pos);
                std::string glyph(bytes.substr(i, pos - i));
                i = pos;
                put(c, glyph);
            }
            if (after_each_step) after_each_step();
        }
    }

    // True when the screen shows exactly what `b` holds (text without raw
    // prefixes, colours, modifiers).
    bool shows(const Buffer& b, std::string* why = nullptr) const {
        for (std::uint16_t y = b.area().y; y < b.area().bottom(); ++y) {
            for (std::uint16_t x = b.area().x; x < b.area().right(); ++x) {
                const Cell& c = *b.cell(x, y);
                ScreenCell want{c.symbol().substr(c.raw_prefix_len()), c.fg, c.bg, c.modifiers};
                // The cell under a wide character's right half shows that
                // character: only its emptiness matters.
                const bool same = want.text.empty() ? at(x, y).text.empty() : at(x, y) == want;
                if (!same) {
                    if (why)
                        *why = "cell " + std::to_string(x) + "," + std::to_string(y) + ": screen '" + at(x, y).text +
                               "' buffer '" + want.text + "'";
                    return false;
                }
            }
        }
        return true;
    }

private:
    std::uint16_t cols_, rows_;
    std::vector<ScreenCell> cells_;
    std::uint16_t cx_ = 0, cy_ = 0;
    ScreenCell pen_;

    ScreenCell* cell(int x, int y) {
        if (x < 0 || y < 0 || x >= cols_ || y >= rows_) return nullptr;
        return &cells_[std::size_t(y) * cols_ + std::size_t(x)];
    }

    // Writing over either half of a wide character erases all of it.
    void break_wide(int x, int y) {
        ScreenCell* c = cell(x, y);
        if (!c) return;
        if (c->text.empty()) {
            if (ScreenCell* left = cell(x - 1, y)) left->text = " ";
        } else if (ScreenCell* right = cell(x + 1, y); right && right->text.empty()) {
            right->text = " ";
        }
    }

    void put(char32_t c, const std::string& glyph) {
        const int w = scalar_width(c);
        if (w == 0) {
            if (ScreenCell* prev = cell(cx_ - 1, cy_)) prev->text += glyph;
            return;
        }
        if (cx_ + w > cols_) return;  // the tests never wrap
        break_wide(cx_, cy_);
        if (w == 2) break_wide(cx_ + 1, cy_);
        ScreenCell* target = cell(cx_, cy_);
        *target = pen_;
        target->text = glyph;
        if (w == 2) {
            *cell(cx_ + 1, cy_) = pen_;
            cell(cx_ + 1, cy_)->text = "";
        }
        cx_ = static_cast<std::uint16_t>(cx_ + w);
    }

    std::size_t escape(std::string_view b, std::size_t i) {
        if (i + 1 >= b.size()) return b.size();
        if (b[i + 1] == '_') {
            const std::size_t end = b.find("\x1b\\", i);
            const std::size_t stop = end == std::string_view::npos ? b.size() : end + 2;
            graphics.push_back({std::string(b.substr(i, stop - i)), cx_, cy_});
            return stop;
        }
        if (b[i + 1] == 'P') {
            // tmux passthrough: ESC P ... ESC \, with every inner ESC doubled.
            std::size_t j = i + 2;
            while (j + 1 < b.size() && !(b[j] == '\x1b' && b[j + 1] == '\\')) j += b[j] == '\x1b' ? 2u : 1u;
            const std::size_t stop = std::min(j + 2, b.size());
            graphics.push_back({std::string(b.substr(i, stop - i)), cx_, cy_});
            return stop;
        }
        if (b[i + 1] != '[') return i + 2;
        std::size_t j = i + 2;
        while (j < b.size() && !(b[j] >= 0x40 && b[j] <= 0x7E)) ++j;
        const std::string params(b.substr(i + 2, j - i - 2));
        const char final_byte = j < b.size() ? b[j] : '\0';
        std::vector<int> p;
        int v = 0;
        for (char ch : params) {
            if (ch == ';') {
                p.push_back(v);
                v = 0;
            } else if (ch >= '0' && ch <= '9') {
                v = v * 10 + (ch - '0');
            }
        }
        p.push_back(v);
        if (final_byte == 'H') {
            cy_ = static_cast<std::uint16_t>(p[0] - 1);
            cx_ = static_cast<std::uint16_t>(p.size() > 1 ? p[1] - 1 : 0);
        } else if (final_byte == 'J' && params == "2") {
            for (auto& c : cells_) c = ScreenCell{};
        } else if (final_byte == 'l' && params == "?25") {
            cursor_visible = false;
        } else if (final_byte == 'h' && params == "?25") {
            cursor_visible = true;
        } else if (final_byte == 'm') {
            for (std::size_t k = 0; k < p.size(); ++k) {
                if (p[k] == 0)
                    pen_ = ScreenCell{};
                else if (p[k] == 1)
                    pen_.modifiers = pen_.modifiers | Modifier::Bold;
                else if (p[k] == 2)
                    pen_.modifiers = pen_.modifiers | Modifier::Dim;
                else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                    const vexlor_core::Rgb c{static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                                             static_cast<std::uint8_t>(p[k + 4])};
                    (p[k] == 38 ? pen_.fg : pen_.bg) = c;
                    k += 4;
                }
            }
        }
        return j + 1;
    }
};

}  // namespace vexlor_tui::testing

#include "vexlor_tui/buffer.hpp"

#include <algorithm>
#include <array>

#include "buffer_width_detail.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_tui {

namespace {

template <std::size_t N>
bool in_ranges(const detail::WidthRange (&ranges)[N], char32_t c) {
    const detail::WidthRange* it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                                    [](char32_t v, const detail::WidthRange& r) { return v < r.lo; });
    return it != std::begin(ranges) && c <= (it - 1)->hi;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::uint8_t measure(std::string_view symbol) {
    int width = 0;
    for (std::size_t pos = 0; pos < symbol.size();) width += scalar_width(vexlor_core::next_scalar(symbol, pos));
    return static_cast<std::uint8_t>(std::min(width, 2));
}

}  // namespace

namespace {

// Widths of the Basic Multilingual Plane, two bits each, from the range
// tables: every cell the widget writes (placeholders and their diacritics)
// is measured on every pass, so this must not be a search.
class BmpWidths {
public:
    BmpWidths() {
        for (const auto& r : detail::ZERO_WIDTH) fill(r, 0);
        for (const auto& r : detail::WIDE) fill(r, 2);
    }
    int operator()(char32_t c) const { return (bits_[c >> 2] >> ((c & 3) * 2)) & 3; }

private:
    void fill(const detail::WidthRange& r, unsigned width) {
        for (char32_t c = r.lo; c <= r.hi && c < 0x10000; ++c) {
            const unsigned shift = (c & 3) * 2;
            bits_[c >> 2] = static_cast<std::uint8_t>((bits_[c >> 2] & ~(3u << shift)) | (width << shift));
        }
    }
    // 1 (binary 01) in every slot to start with.
    std::array<std::uint8_t, 0x10000 / 4> bits_ = [] {
        std::array<std::uint8_t, 0x10000 / 4> a{};
        a.fill(0x55);
        return a;
    }();
};

}  // namespace

int scalar_width(char32_t c) {
    if (c < 0x300) return 1;
    if (c < 0x10000) {
        static const BmpWidths bmp;
        return bmp(c);
    }
    // Past the ideographic planes only the tag and variation-selector block
    // (plane 14) has anything but width 1; the placeholder U+10EEEE lives here.
    if (c >= 0x40000 && (c < 0xE0000 || c > 0xE0FFF)) return 1;
    if (in_ranges(detail::ZERO_WIDTH, c)) return 0;
    return in_ranges(detail::WIDE, c) ? 2 : 1;
}

Cell& Cell::set_symbol(std::string_view symbol) {
    symbol_.assign(symbol);
    raw_len_ = 0;
    width_ = measure(symbol);
    return *this;
}

Cell& Cell::set_symbol(std::string_view symbol, std::uint8_t width) {
    symbol_.assign(symbol);
    raw_len_ = 0;
    width_ = width;
    return *this;
}

Cell& Cell::prefix_raw(std::string_view bytes) {
    symbol_.insert(0, bytes);
    raw_len_ += bytes.size();
    return *this;
}

Cell& Cell::set_style(const Style& style) {
    if (style.fg) fg = style.fg;
    if (style.bg) bg = style.bg;
    modifiers = modifiers | style.modifiers;
    return *this;
}

void Cell::reset() {
    // Keeps the symbol's storage: the cell that carried a frame escape is
    // reused for the next one without reallocating.
    symbol_.assign(1, ' ');
    raw_len_ = 0;
    width_ = 1;
    fg.reset();
    bg.reset();
    modifiers = Modifier::None;
}

Buffer::Buffer(Rect area) : area_(area), content_(area.area()) {}

Cell* Buffer::cell(std::uint16_t x, std::uint16_t y) {
    if (!area_.contains(x, y)) return nullptr;
    return &content_[std::size_t{static_cast<std::uint16_t>(y - area_.y)} * area_.width + (x - area_.x)];
}

const Cell* Buffer::cell(std::uint16_t x, std::uint16_t y) const { return const_cast<Buffer*>(this)->cell(x, y); }

void Buffer::reset() {
    for (Cell& c : content_) c.reset();
}

void Buffer::resize(Rect area) {
    area_ = area;
    content_.assign(area.area(), Cell());
}

void Buffer::break_wide(std::uint16_t x, std::uint16_t y) {
    Cell* c = cell(x, y);
    if (!c) return;
    // Over the right half of a wide character: its left half goes blank.
    if (c->width() == 0 && c->symbol().empty() && x > area_.x) {
        if (Cell* left = cell(static_cast<std::uint16_t>(x - 1), y); left && left->width() == 2) left->set_symbol(" ");
    }
    // Over the left half: the right half becomes a blank of its own.
    if (c->width() == 2) {
        if (Cell* right = cell(static_cast<std::uint16_t>(x + 1), y); right && right->symbol().empty())
            right->set_symbol(" ");
    }
}

std::pair<std::uint16_t, std::uint16_t> Buffer::set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text,
                                                            std::size_t max_width, const Style& style) {
    if (!area_.contains(x, y)) return {x, y};
    const std::size_t room = std::min<std::size_t>(max_width, area_.right() - x);
    std::size_t used = 0;
    Cell* last = nullptr;  // the cell combining marks attach to
    std::string glyph;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = vexlor_core::next_scalar(text, pos);
        if (is_control(c)) c = CONTROL_REPLACEMENT;
        const int w = scalar_width(c);
        glyph.clear();
        vexlor_core::append_utf8(glyph, c);
        if (w == 0) {
            if (last) {
                std::string joined = last->symbol() + glyph;
                last->set_symbol(joined);
            }
            continue;
        }
        if (used + static_cast<std::size_t>(w) > room) break;
        const auto col = static_cast<std::uint16_t>(x + used);
        for (int i = 0; i < w; ++i) break_wide(static_cast<std::uint16_t>(col + i), y);
        last = cell(col, y);
        last->set_symbol(glyph).set_style(style);
        // The cell under the right half of a wide character shows nothing of its own.
        for (int i = 1; i < w; ++i) cell(static_cast<std::uint16_t>(col + i), y)->set_symbol("").set_style(style);
        used += static_cast<std::size_t>(w);
    }
    return {static_cast<std::uint16_t>(x + used), y};
}

}  // namespace vexlor_tui

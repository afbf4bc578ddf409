// The terminal cell buffer: a flat vector of cells plus the rectangle of the
// screen they cover. Widgets draw into it; the diff (diff.hpp) turns two
// buffers into the bytes that change the screen from one to the other.
// Coordinates are terminal cells, (0, 0) the top-left cell of the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexlor_core/color.hpp"

namespace vexlor_tui {

// A rectangle of cells. Right and bottom edges saturate at 65535.
struct Rect {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    // One past the last column and row, saturating at 65535.
    constexpr std::uint16_t right() const { return saturating_sum(x, width); }
    constexpr std::uint16_t bottom() const { return saturating_sum(y, height); }
    // True when the cell (col, row) lies inside.
    constexpr bool contains(std::uint16_t col, std::uint16_t row) const {
        return col >= x && col < right() && row >= y && row < bottom();
    }
    std::size_t area() const { return std::size_t{width} * height; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;

private:
    static constexpr std::uint16_t saturating_sum(std::uint16_t a, std::uint16_t b) {
        return static_cast<std::uint16_t>(unsigned{a} + b > 65535u ? 65535u : unsigned{a} + b);
    }
};

// Text attributes, as a set of bits.
enum class Modifier : std::uint8_t { None = 0, Bold = 1 << 0, Dim = 1 << 1 };
constexpr Modifier operator|(Modifier a, Modifier b) {
    return static_cast<Modifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has_modifier(Modifier set, Modifier m) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(m)) != 0;
}

// How text is drawn: a colour left unset keeps the cell's colour when the
// style is applied to it; modifiers are added to the cell's.
struct Style {
    std::optional<vexlor_core::Rgb> fg;  // 24-bit foreground; none: terminal default / unchanged
    std::optional<vexlor_core::Rgb> bg;  // 24-bit background
    Modifier modifiers = Modifier::None;
    friend bool operator==(const Style&, const Style&) = default;
};

// Stands in for a control character in text written to the buffer, so that
// text from files can never reach the terminal as an escape.
inline constexpr char32_t CONTROL_REPLACEMENT = 0xFFFD;

// Columns a Unicode scalar takes on a terminal: 0 for combining marks and
// zero-width characters, 2 for East Asian wide and most emoji, else 1.
int scalar_width(char32_t c);

// One screen cell.
class Cell {
public:
    // Its bytes: raw bytes put in front (an escape), if any, then its text,
    // usually one character plus combining marks; the text is empty for the
    // cell hidden under the right half of a wide character.
    const std::string& symbol() const { return symbol_; }
    // Columns the cell takes on screen, measured on its text alone: raw
    // bytes in front of it take none.
    std::uint8_t width() const { return width_; }
    // Bytes at the front of symbol() that are raw terminal output.
    std::size_t raw_prefix_len() const { return raw_len_; }

    std::optional<vexlor_core::Rgb> fg;
    std::optional<vexlor_core::Rgb> bg;
    Modifier modifiers = Modifier::None;

    // Replaces the symbol (no raw prefix) and measures it.
    Cell& set_symbol(std::string_view symbol);
    // Replaces the symbol with text the caller knows to take `width` columns
    // (a Kitty placeholder cell is one column by construction), unmeasured.
    Cell& set_symbol(std::string_view symbol, std::uint8_t width);
    // Puts raw bytes (an escape) in front of the symbol. They count as no
    // column, so the cell stays exactly as wide as its text.
    Cell& prefix_raw(std::string_view bytes);
    // Applies a style: set colours replace the cell's, modifiers are added.
    Cell& set_style(const Style& style);
    // Back to a blank: one space, no colours, no modifiers.
    void reset();

    friend bool operator==(const Cell&, const Cell&) = default;

private:
    std::string symbol_ = " ";
    std::size_t raw_len_ = 0;
    std::uint8_t width_ = 1;
};

// A rectangle of cells stored row by row.
class Buffer {
public:
    Buffer() = default;
    // A buffer of blank cells over `area`.
    explicit Buffer(Rect area);

    const Rect& area() const { return area_; }
    std::span<const Cell> content() const { return content_; }
    // The cell at (x, y) in screen cells, or nullptr outside the area.
    Cell* cell(std::uint16_t x, std::uint16_t y);
    const Cell* cell(std::uint16_t x, std::uint16_t y) const;

    // Every cell blank again.
    void reset();
    // Takes a new area, every cell blank.
    void resize(Rect area);

    // Writes `text` from (x, y) along the row with `style`, at most
    // `max_width` columns and never past the area's right edge. C0 and C1
    // controls and DEL show as CONTROL_REPLACEMENT; malformed UTF-8 as
    // U+FFFD; combining marks join the previous character; a wide character
    // that does not fit ends the text. Returns the cell after the last one
    // written (x unchanged when nothing was written, or (x, y) is outside).
    std::pair<std::uint16_t, std::uint16_t> set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text,
                                                        std::size_t max_width, const Style& style);

private:
    // Writing over either half of a wide character erases the whole of it,
    // as a terminal does.
    void break_wide(std::uint16_t x, std::uint16_t y);

    Rect area_;
    std::vector<Cell> content_;
};

}  // namespace vexlor_tui

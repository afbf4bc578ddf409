/*
 * Tests how the cell buffer handles text: display widths of single scalars, how `set_stringn` lays
 * text into cells and where it reports stopping, style patching on an offset area, and raw
 * prefixes that ride on a cell without taking a column. Rows are compared as whole strings built
 * by `row_text`.
 */
#include "vexlor_tui/buffer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexlor_core/utf8.hpp"
#include "vexlor_protocol/diacritics.hpp"
#include "vexlor_protocol/kitty.hpp"

namespace vexlor_tui {
namespace {

// The row as text, one symbol per cell ("" cells shown as "_").
std::string row_text(const Buffer& b, std::uint16_t y) {
    std::string out;
    // Walks the buffer's own area, so it works for areas not starting at column 0; a wide
    // character's trailing cell has an empty symbol and shows as "_".
    for (std::uint16_t x = b.area().x; x < b.area().right(); ++x) {
        const std::string& s = b.cell(x, y)->symbol();
        out += s.empty() ? "_" : s;
    }
    return out;
}

TEST(ScalarWidth, Table) {
    struct Case {
        const char* name;
        char32_t c;
        int width;
    };
    const Case cases[] = {
        {"ASCII", U'a', 1},
        {"Latin-1", U'\u00e9', 1},
        {"combining acute", U'\u0301', 0},
        {"zero width joiner", U'\u200d', 0},
        {"variation selector", U'\ufe0f', 0},
        {"CJK", U'\u4e2d', 2},
        {"Hangul", U'\uac00', 2},
        {"fullwidth A", U'\uff21', 2},
        {"emoji", U'\U0001F600', 2},
        {"box drawing", U'\u2500', 1},
        {"placeholder", U'\U0010EEEE', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scalar_width(c.c), c.width);
    }
}

// Checks that every entry of the diacritics table measures zero width, then builds a placeholder
// followed by three of them and checks it still measures one column.
TEST(ScalarWidth, EveryPlaceholderDiacriticIsZeroWidth) {
    // A placeholder cell must count as exactly one column or the diff would
    // skip the cells after it.
    for (std::uint32_t d : vexlor_protocol::diacritics::DIACRITICS) {
        SCOPED_TRACE(d);
        EXPECT_EQ(scalar_width(static_cast<char32_t>(d)), 0);
    }
    std::string cell = "\U0010EEEE";
    vexlor_core::append_utf8(cell, vexlor_protocol::diacritics::DIACRITICS[296]);
    vexlor_core::append_utf8(cell, vexlor_protocol::diacritics::DIACRITICS[200]);
    vexlor_core::append_utf8(cell, vexlor_protocol::diacritics::DIACRITICS[1]);
    Cell c;
    c.set_symbol(cell);
    EXPECT_EQ(c.width(), 1);
}

// Each case writes into a fresh 8 x 2 buffer, and end.first is the column after the last cell
// written. In "cut at the right edge" the text starts at 6 and only "ab" fits before column 8, so
// end is 8. In "wide character that does not fit" the character would need columns 7 and 8, so
// only "x" is written and end is 7.
TEST(Buffer, SetStringn) {
    const Style bold{std::nullopt, std::nullopt, Modifier::Bold};
    struct Case {
        const char* name;
        std::uint16_t x;
        std::string text;
        std::size_t max_width;
        std::string row;
        std::uint16_t end_x;
    };
    const Case cases[] = {
        {"plain", 1, "abc", 10, " abc    ", 4},
        {"cut at max width", 0, "abcdef", 3, "abc     ", 3},
        {"cut at the right edge", 6, "abcdef", 10, "      ab", 8},
        {"empty text", 2, "", 10, "        ", 2},
        {"controls become visible", 0, "a\x1b[2Jb\x7f\xc2\x9b", 10, "a\xef\xbf\xbd[2Jb\xef\xbf\xbd\xef\xbf\xbd", 8},
        {"newline and tab", 0, "a\nb\tc", 10,
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"
         "c   ",
         5},
        {"malformed UTF-8", 0, "a\xffz", 10, "a\xef\xbf\xbdz     ", 3},
        {"wide character", 0,
         "\xe4\xb8\xad"
         "x",
         10, "\xe4\xb8\xad_x     ", 3},
        {"wide character that does not fit", 6, "x\xe4\xb8\xad", 10, "      x ", 7},
        {"combining mark joins", 0, "e\xcc\x81x", 10, "e\xcc\x81x      ", 2},
        {"leading combining mark dropped", 0, "\xcc\x81x", 10, "x       ", 1},
        {"outside the area", 8, "abc", 10, "        ", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b(Rect{0, 0, 8, 2});
        const auto end = b.set_stringn(c.x, 0, c.text, c.max_width, bold);
        EXPECT_EQ(row_text(b, 0), c.row);
        EXPECT_EQ(end.first, c.end_x);
        EXPECT_EQ(end.second, 0);
        // Row 1 must stay blank: writing never wraps onto the next row.
        EXPECT_EQ(row_text(b, 1), "        ");
    }
}

TEST(Buffer, OffsetAreaAndStylePatch) {
    Buffer b(Rect{10, 5, 4, 1});
    // The area covers x 10 to 13, so cells 9 and 14 come back null.
    EXPECT_EQ(b.cell(9, 5), nullptr);
    EXPECT_EQ(b.cell(14, 5), nullptr);
    ASSERT_NE(b.cell(10, 5), nullptr);
    b.cell(10, 5)->fg = vexlor_core::Rgb{1, 2, 3};
    // Unset colours keep the cell's; modifiers add up.
    b.set_stringn(10, 5, "ab", 4, Style{std::nullopt, vexlor_core::Rgb{9, 9, 9}, Modifier::Dim});
    b.set_stringn(10, 5, "a", 4, Style{std::nullopt, std::nullopt, Modifier::Bold});
    const Cell& c = *b.cell(10, 5);
    EXPECT_EQ(c.fg, (vexlor_core::Rgb{1, 2, 3}));
    EXPECT_EQ(c.bg, (vexlor_core::Rgb{9, 9, 9}));
    EXPECT_EQ(c.modifiers, Modifier::Bold | Modifier::Dim);
    // `reset` returns each cell to a default Cell.
    b.reset();
    EXPECT_EQ(*b.cell(10, 5), Cell());
}

// The prefix is stored ahead of the symbol and counted by `raw_prefix_len`. Width stays the
// symbol's own, even for a two-column character. Equality compares the prefix too.
TEST(Cell, RawPrefixTakesNoColumn) {
    Cell c;
    c.set_symbol("x");
    const std::string escape = vexlor_protocol::kitty_cleanup_with_id(4242);
    c.prefix_raw(escape);
    EXPECT_EQ(c.symbol(), escape + "x");
    EXPECT_EQ(c.width(), 1);
    EXPECT_EQ(c.raw_prefix_len(), escape.size());
    Cell wide;
    wide.set_symbol("\xe4\xb8\xad").prefix_raw("\x1b_Gx\x1b\\");
    EXPECT_EQ(wide.width(), 2);
    // Different escapes make different cells (the diff sends the new one).
    Cell other;
    other.set_symbol("x");
    other.prefix_raw(vexlor_protocol::kitty_cleanup_with_id(4243));
    EXPECT_NE(c, other);
}

}  // namespace
}  // namespace vexlor_tui

// The row/column diacritics of the Kitty Unicode-placeholder scheme: entry k
// stands for the number k (a row, a column or the image id's top byte) and is
// written after U+10EEEE as a combining mark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexlor_protocol::diacritics {

inline constexpr std::size_t DIACRITICS_LEN = 297;

// The 297 code points in protocol order: U+0305, U+030D, U+030E, ... U+1D244.
extern const std::array<std::uint32_t, DIACRITICS_LEN> DIACRITICS;

// Index bounds of the UTF-8 encoding lengths: entries [0, 108) take two bytes,
// [108, 283) three and [283, 297) four (the table is sorted by code point).
inline constexpr std::size_t FIRST_THREE_BYTE = 108;
inline constexpr std::size_t FIRST_FOUR_BYTE = 283;

// UTF-8 length of DIACRITICS[index], from the index alone; index < 297.
constexpr std::size_t diacritic_utf8_len(std::size_t index) {
    return index < FIRST_THREE_BYTE ? 2 : index < FIRST_FOUR_BYTE ? 3 : 4;
}

// Writes the UTF-8 encoding of DIACRITICS[index] at `out` and returns the
// position after it; index < 297, `out` has room for diacritic_utf8_len(index).
char* write_diacritic(char* out, std::size_t index);

}  // namespace vexlor_protocol::diacritics

// Kitty graphics-protocol escapes for one rendered frame: the direct
// transmit-and-place escape, the Unicode-placeholder transmission with its
// cell strings, and the deletion of an image. Every encoder is a pure
// function returning newly built text; cols, rows and ids are written as given.
//
// Compressing fails only when memory runs out, which throws std::bad_alloc
// (any other compressor failure is a broken invariant: vexlor_core::fatal),
// so no escape or placeholder text is ever returned for an image that was
// not transmitted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/framebuffer.hpp"

namespace vexlor_protocol {

// The image id used by the encoders that take none.
inline constexpr std::uint32_t DEFAULT_IMAGE_ID = 4242;

// The foreground colour that names an image in its placeholder cells:
// (id >> 16 & 0xFF, id >> 8 & 0xFF, id & 0xFF); 4242 gives (0, 16, 146).
vexlor_core::Rgb id_color(std::uint32_t image_id);

// The placeholder transmission: its escape, the id colour and the id's top byte.
struct PlaceholderTransmit {
    std::string escape;
    vexlor_core::Rgb color;
    std::uint8_t top_byte = 0;
};

// A placeholder frame with one string per cell: cells[row][col].
struct PlaceholderCells {
    std::string transmit;
    vexlor_core::Rgb color;
    std::vector<std::vector<std::string>> cells;
};

// A placeholder frame with one string per row (the first cell carries the
// diacritics, the rest of the row is bare U+10EEEE).
struct PlaceholderRows {
    std::string transmit;
    vexlor_core::Rgb color;
    std::vector<std::string> rows;
};

// The direct-placement escape: ESC "[s", the deletion of `image_id` when
// `delete_first`, the chunks that transmit the frame and place it over
// cols x rows cells at the cursor beneath the text without moving the
// cursor (C=1; image id repeated on every chunk when `repeat_id`), the
// deletion of `retired_id` when given, ESC "[u". Both deletions carry q=2.
std::string kitty_with_framing(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                               bool repeat_id, bool delete_first, std::uint32_t image_id,
                               std::optional<std::uint32_t> retired_id);
// kitty_with_framing with the id on every chunk and nothing retired.
std::string kitty_compat_with_id(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                                 bool delete_first, std::uint32_t image_id);
// Double buffering: transmits and places `image_id` (id on every chunk, no
// deletion first), then deletes the placement of `retire_id`.
std::string kitty_compat_swap(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                              std::uint32_t image_id, std::uint32_t retire_id);
// The protocol's own framing (id on the first chunk only) for image 4242,
// deleting the old image 4242 first.
std::string kitty(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows);

// The transmit escape of a virtual placement over cols x rows cells (no
// cursor movement, no deletion; later chunks carry only m), the id colour and
// the id's top byte.
PlaceholderTransmit placeholder_transmit(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                                         std::uint32_t image_id);
// placeholder_transmit plus rows x cols cell strings: U+10EEEE, the row's and
// the column's diacritic (numbers taken modulo 297) and, only when the id's
// top byte is not 0, that byte's diacritic.
PlaceholderCells kitty_placeholder_cells_with_id(const vexlor_core::Framebuffer& frame, std::uint16_t cols,
                                                 std::uint16_t rows, std::uint32_t image_id);
// placeholder_transmit plus one string per row: U+10EEEE, the row's
// diacritic, the diacritic of column 0, the top byte's diacritic (always,
// even for 0), then cols - 1 bare U+10EEEE. rows = 0 gives no strings.
PlaceholderRows kitty_placeholder_with_id(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows,
                                          std::uint32_t image_id);
// kitty_placeholder_with_id for image 4242.
PlaceholderRows kitty_placeholder(const vexlor_core::Framebuffer& frame, std::uint16_t cols, std::uint16_t rows);

// ESC "_Ga=d,d=i,i=<id>" ESC "\": deletes the image's placements (no q=2).
std::string kitty_cleanup_with_id(std::uint32_t image_id);
// kitty_cleanup_with_id(4242).
std::string kitty_cleanup();

}  // namespace vexlor_protocol

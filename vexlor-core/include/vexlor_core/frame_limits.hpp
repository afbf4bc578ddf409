// The largest frame any front end allocates: every real terminal and video
// size (8K included) fits; a larger request is refused before allocation.
#pragma once

#include <cstdint>

namespace vexlor_core {

inline constexpr std::uint64_t MAX_FRAME_SIDE = 16384;
inline constexpr std::uint64_t MAX_FRAME_PIXELS = 8192ull * 8192ull;

// True when a width x height pixel frame is within both caps.
constexpr bool frame_fits(std::uint64_t width, std::uint64_t height) {
    return width <= MAX_FRAME_SIDE && height <= MAX_FRAME_SIDE && width * height <= MAX_FRAME_PIXELS;
}

}  // namespace vexlor_core

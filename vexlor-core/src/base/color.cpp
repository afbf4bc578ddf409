/*
 * Maps a position in [0, 1] to a color between the five stops of a colormap, and copies out the
 * default colorway.
 */
#include "vexlor_core/color.hpp"

#include <cmath>

#include "vexlor_core/numeric.hpp"

namespace vexlor_core {

namespace {
constexpr std::array<Rgb, 5> VIRIDIS = {{{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}}};
constexpr std::array<Rgb, 5> PLASMA = {{{13, 8, 135}, {126, 3, 168}, {204, 71, 120}, {248, 149, 64}, {240, 249, 33}}};
}  // namespace

std::vector<Rgb> default_colorway() { return {DEFAULT_COLORWAY.begin(), DEFAULT_COLORWAY.end()}; }

// Any value but Plasma gets the VIRIDIS stops.
const std::array<Rgb, 5>& colormap_stops(Colormap cm) { return cm == Colormap::Plasma ? PLASMA : VIRIDIS; }

Rgb colormap_eval(Colormap cm, float t) {
    const auto& stops = colormap_stops(cm);
    // Clamp to [0, 1]; NaN counts as 0.
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const float u = 4.0f * t;
    int i = static_cast<int>(u);  // u >= 0, so truncation is the floor
    // Only t = 1 reaches u = 4: capping i at 3 gives f = 1, the last stop exactly, not a read past
    // the array. t = 0.6 gives i = 2, f = 0.4.
    if (i > 3) i = 3;
    const float f = u - static_cast<float>(i);
    const Rgb a = stops[static_cast<std::size_t>(i)];
    const Rgb b = stops[static_cast<std::size_t>(i) + 1];
    auto lerp = [f](std::uint8_t x, std::uint8_t y) {
        return round_channel(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * f);
    };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

}  // namespace vexlor_core

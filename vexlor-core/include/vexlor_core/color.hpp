// Colours: the engine's one colour type, the default colorway and the two
// five-stop colour ramps.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vexlor_core {

// A colour as three bytes; the only colour representation of the engine.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Colour ramps, one byte each; the value is the position in the list.
enum class Colormap : std::uint8_t { Viridis, Plasma };

// The default colorway ("vexlor"), in order.
inline constexpr std::array<Rgb, 8> DEFAULT_COLORWAY = {{
    {230, 60, 120},
    {69, 200, 209},
    {240, 161, 60},
    {144, 133, 233},
    {25, 158, 112},
    {201, 133, 0},
    {57, 135, 229},
    {230, 103, 103},
}};

std::vector<Rgb> default_colorway();

// The five stops of a colour ramp.
const std::array<Rgb, 5>& colormap_stops(Colormap cm);

// Evaluates a ramp at t (f32 throughout): t clamped to [0, 1] (NaN counts as
// 0), linear between the two neighbouring stops, channels rounded half away
// from zero. t = 0 gives stop 0, t = 1 stop 4, t = 0.5 stop 2.
Rgb colormap_eval(Colormap cm, float t);

}  // namespace vexlor_core

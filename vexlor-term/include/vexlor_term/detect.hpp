// What the terminal can do: its render path (from the environment) and its
// cell size in device pixels (from the window-size query). Nothing here fails: unset, empty or non-UTF-8 variables
// select later rules or defaults, failed queries fall back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexlor_term {

// The terminal's graphics path.
enum class RenderMode : std::uint8_t {
    Placeholder = 0,  // virtual placement shown through Unicode placeholder cells (kitty, Ghostty)
    Direct = 1,       // a transmit-and-place escape at the cursor per frame (iTerm2 3.5+, WezTerm, Konsole, ...)
    Unsupported = 2,  // no Kitty graphics: no image is produced
};

}  // namespace vexlor_term

namespace vexlor_term::detect {

// An environment: the value of a variable by name, or nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The render path chosen from `env`: the VEXLOR_RENDER override (trimmed,
// lower-cased: "placeholder"/"kitty", "direct"), then the variables of
// kitty, Ghostty, iTerm2 (3.5 or later, else Unsupported and no further
// rules), WezTerm, Konsole, Warp, Rio and VS Code, else Unsupported. A value
// that is empty or not valid UTF-8 counts as unset.
RenderMode detect_render_mode_from(const EnvLookup& env);

// Which rule chose the render path: the VEXLOR_RENDER override, kitty's own
// variables (KITTY_WINDOW_ID, a TERM containing "kitty"), or any other.
enum class DecidedBy : std::uint8_t { Override, Kitty, Other };

// The render path with the rule that chose it.
struct Detection {
    RenderMode mode = RenderMode::Unsupported;
    DecidedBy by = DecidedBy::Other;
    friend constexpr bool operator==(Detection, Detection) = default;
};

// detect_render_mode_from(env) together with the rule that decided it.
Detection detect_from(const EnvLookup& env);
// detect_render_mode_from over the process environment.
RenderMode detect_render_mode();

// True when `version` ("major[.minor[.anything]]", each part an optional "+"
// and decimal digits fitting u32; a missing minor counts as 0) is at least
// major.minor. Anything unparsable gives false.
bool version_at_least(std::string_view version, std::uint32_t major, std::uint32_t minor);

// A terminal cell's size in device pixels, each at least 1. The default is
// the size assumed when the terminal reports none (FALLBACK_CELL_PX).
struct CellPx {
    std::uint16_t width = 12;
    std::uint16_t height = 24;
    friend constexpr bool operator==(CellPx, CellPx) = default;
};

// The cell size taken when the terminal reports none.
inline constexpr CellPx FALLBACK_CELL_PX{};

// Cell size from one window-size report: nothing when any field is 0, else
// (max(1, xpix / cols), max(1, ypix / rows)) with truncating division.
std::optional<CellPx> cell_px_from_winsize(std::uint16_t rows, std::uint16_t cols, std::uint16_t xpix,
                                           std::uint16_t ypix);
// Cell size from the window-size query on fds 1, 2, then 0 (the first report
// that gives one wins), else (fallback_w, fallback_h).
CellPx detect_cell_px(std::uint16_t fallback_w, std::uint16_t fallback_h);

}  // namespace vexlor_term::detect

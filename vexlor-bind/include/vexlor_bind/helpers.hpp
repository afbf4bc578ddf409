// Argument-checking helpers that both front ends share, so that the program
// and the Python module accept the same words and report the same messages:
// the colour parser and the axis setters, plus the error type of vexlor_bind.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vexlor_core/color.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_bind {

// What went wrong, for the Python boundary's mapping; never shown.
enum class BindErrorKind : std::uint8_t {
    Argument = 0,      // an argument is invalid
    UnknownTrace = 1,  // a trace handle names no trace
    Trace = 2,         // a trace operation refused (message is the trace error's text)
};

// The error of every vexlor_bind operation: one complete message (the only
// thing ever shown, unchanged) and its kind.
struct BindError {
    std::string message;
    BindErrorKind kind = BindErrorKind::Argument;

    // Argument error with this message.
    static BindError argument(std::string message) { return {std::move(message), BindErrorKind::Argument}; }
    // The message, unchanged (what displaying the error writes).
    const std::string& fmt() const { return message; }
};

// `text` in the quoted form of messages (vexlor_core::quote): in double
// quotes, with quotes, backslashes, control characters and malformed bytes
// escaped.
inline std::string quote(std::string_view text) { return vexlor_core::quote(text); }

// The eighteen colour names, in the order the error message lists them.
struct NamedColor {
    std::string_view name;
    vexlor_core::Rgb rgb;
};
extern const NamedColor NAMED_COLORS[18];

// An exact (case-sensitive, untrimmed) colour name, or "#rrggbb" / "rrggbb"
// hex (one leading "#" dropped). Else: unknown color "{text}"; expected
// "#rrggbb" hex or one of black, blue, ... (text quoted and escaped).
std::expected<vexlor_core::Rgb, BindError> parse_color(std::string_view text);

// Sets x_log ("x") or y_log ("y"); true when the flag changed. Does not
// re-check a pinned range. Any other axis word is an error.
std::expected<bool, BindError> set_log(vexlor_core::Plot& plot, std::string_view axis, bool on);

// Pins ("x" / "y") or clears (none) an axis extent; a pair must be finite with
// lo < hi, and positive on a log axis. True when the stored range changed.
// The plot is unchanged on error.
std::expected<bool, BindError> set_range(vexlor_core::Plot& plot, std::string_view axis,
                                         std::optional<std::pair<double, double>> range);

// Sets the chart ("title"), x-axis ("x") or primary y-axis ("y") title; an
// empty text clears it. True when the stored title changed.
std::expected<bool, BindError> set_title(vexlor_core::Plot& plot, std::string_view which,
                                         std::optional<std::string> text);

}  // namespace vexlor_bind

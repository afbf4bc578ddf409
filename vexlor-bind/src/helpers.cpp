/*
 * Parses colors and sets axis options on a Plot. A color resolves first by exact name from the
 * 18-entry table, then as six hex digits with an optional leading '#'. The log, range and title
 * setters pick their field from an axis word and validate before writing, so a rejected call
 * leaves the plot untouched. Each setter returns whether the stored value differs from before.
 */
#include "vexlor_bind/helpers.hpp"

#include <fmt/format.h>

#include <cmath>

#include "vexlor_core/numeric.hpp"

namespace vexlor_bind {

// Names are in alphabetical order, and "gray" and "grey" give the same color. Lookup is a linear
// scan, so the order only shapes the list in error messages.
const NamedColor NAMED_COLORS[18] = {
    {"black", {0, 0, 0}},       {"blue", {0, 0, 255}},     {"brown", {165, 42, 42}},  {"cyan", {0, 255, 255}},
    {"gray", {128, 128, 128}},  {"green", {0, 128, 0}},    {"grey", {128, 128, 128}}, {"lime", {0, 255, 0}},
    {"magenta", {255, 0, 255}}, {"navy", {0, 0, 128}},     {"orange", {255, 165, 0}}, {"pink", {255, 192, 203}},
    {"purple", {128, 0, 128}},  {"red", {255, 0, 0}},      {"teal", {0, 128, 128}},   {"violet", {238, 130, 238}},
    {"white", {255, 255, 255}}, {"yellow", {255, 255, 0}},
};

namespace {

// Returns -1 for any character that is not a hex digit, in either case.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const std::string& color_names_list() {
    // Never destroyed: a thread still reading a DOT document while the
    // process exits may need it after static destructors have run.
    static const std::string& list = *new std::string([] {
        std::string s;
        for (const auto& named : NAMED_COLORS) {
            if (!s.empty()) s += ", ";
            s += named.name;
        }
        return s;
    }());
    return list;
}

// The stored optional field of an axis word, or none for another word.
std::optional<std::pair<double, double>>* range_field(vexlor_core::Plot& plot, std::string_view axis) {
    // Only the exact lowercase words "x" and "y" match.
    if (axis == "x") return &plot.x_range;
    if (axis == "y") return &plot.y_range;
    return nullptr;
}

}  // namespace

std::expected<vexlor_core::Rgb, BindError> parse_color(std::string_view text) {
    // Name matching is exact and case-sensitive: "Red" misses the table, fails as hex, and ends in
    // the error.
    for (const auto& named : NAMED_COLORS)
        if (named.name == text) return named.rgb;
    std::string_view hex = text;
    // At most one leading '#' is dropped, so "#ff8000" and "ff8000" are the same. Exactly six
    // digits are required, so "#fff" is refused.
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() == 6) {
        int digits[6];
        bool ok = true;
        for (std::size_t i = 0; i < 6 && ok; ++i) ok = (digits[i] = hex_value(hex[i])) >= 0;
        if (ok) {
            // Each channel is the high digit times 16 plus the low one: "ff8000" gives (255, 128,
            // 0).
            return vexlor_core::Rgb{static_cast<std::uint8_t>(digits[0] * 16 + digits[1]),
                                    static_cast<std::uint8_t>(digits[2] * 16 + digits[3]),
                                    static_cast<std::uint8_t>(digits[4] * 16 + digits[5])};
        }
    }
    return std::unexpected(BindError::argument(
        fmt::format("unknown color {}; expected \"#rrggbb\" hex or one of {}", quote(text), color_names_list())));
}

std::expected<bool, BindError> set_log(vexlor_core::Plot& plot, std::string_view axis, bool on) {
    bool* flag = axis == "x" ? &plot.x_log : axis == "y" ? &plot.y_log : nullptr;
    if (flag == nullptr)
        return std::unexpected(BindError::argument(fmt::format("log axis must be \"x\" or \"y\", got '{}'", axis)));
    // The change is read before the write.
    const bool changed = *flag != on;
    *flag = on;
    return changed;
}

std::expected<bool, BindError> set_range(vexlor_core::Plot& plot, std::string_view axis,
                                         std::optional<std::pair<double, double>> range) {
    auto* field = range_field(plot, axis);
    if (field == nullptr)
        return std::unexpected(BindError::argument(fmt::format("range axis must be \"x\" or \"y\", got '{}'", axis)));
    if (range) {
        const auto [lo, hi] = *range;
        using vexlor_core::plain_number;
        // A NaN end fails the finite test, and equal ends fail lo < hi, so (2, 2) is refused.
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi))
            return std::unexpected(BindError::argument(
                fmt::format("{} range needs finite lo < hi, got ({}, {})", axis, plain_number(lo), plain_number(hi))));
        // The range is checked against the current log flag. Turning log on with set_log does not
        // look at an existing range, so when both are set, setting log first lets this check
        // apply.
        const bool log = axis == "x" ? plot.x_log : plot.y_log;
        // Only lo is tested, because hi > lo already holds; (-1, 10) is refused on a log axis.
        if (log && lo <= 0.0)
            return std::unexpected(BindError::argument(fmt::format("a log {} axis needs a positive range, got ({}, {})",
                                                                   axis, plain_number(lo), plain_number(hi))));
    }
    bool changed;
    // Setting a range reports a change when none was stored or either end differs. Clearing a
    // range reports a change only if one was stored.
    if (range)
        changed = !(*field && (*field)->first == range->first && (*field)->second == range->second);
    else
        changed = field->has_value();
    *field = range;
    return changed;
}

std::expected<bool, BindError> set_title(vexlor_core::Plot& plot, std::string_view which,
                                         std::optional<std::string> text) {
    std::optional<std::string>* field = which == "title" ? &plot.title
                                        : which == "x"   ? &plot.x_title
                                        : which == "y"   ? &plot.y_title
                                                         : nullptr;
    if (field == nullptr)
        return std::unexpected(
            BindError::argument(fmt::format("title must be \"title\", \"x\" or \"y\", got '{}'", which)));
    // An empty title counts as no title, so setting "" on an unset title reports no change.
    if (text && text->empty()) text.reset();
    const bool changed = *field != text;
    *field = std::move(text);
    return changed;
}

}  // namespace vexlor_bind

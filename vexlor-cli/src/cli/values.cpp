#include "vexlor/values.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "vexlor_core/utf8.hpp"

namespace vexlor {

namespace {

// A typed text as a message quotes it (inside single quotes).
std::string shown(std::string_view typed) { return vexlor_core::quote(typed, vexlor_core::QuoteStyle::Typed); }

// "Surrounding whitespace" of a value is Unicode White_Space, which is what
// people type or paste around arguments.
std::string_view trim(std::string_view s) { return vexlor_core::trim_white_space(s); }

// Unsigned decimal: one optional leading "+", then at least one digit; no
// whitespace; none when the value exceeds `max`.
std::optional<std::uint64_t> parse_unsigned(std::string_view s, std::uint64_t max) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// The standard decimal float syntax: optional sign, then "inf", "infinity" or
// "nan" in any case, or digits with an optional fraction (at least one digit
// overall) and an optional exponent. Out-of-range values round to inf or 0.
std::optional<double> parse_f64(std::string_view s) {
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (vexlor_core::equals_ascii_ci(body, "inf") || vexlor_core::equals_ascii_ci(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (vexlor_core::equals_ascii_ci(body, "nan"))
        return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    std::size_t i = 0, digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;
    // The text is now plain decimal, which strtod reads with correct rounding
    // (the program never changes the C locale, so "." is the decimal point).
    const std::string text(s);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// The three value parsers of the program's own.

std::expected<std::pair<std::uint16_t, std::uint16_t>, std::string> parse_size(std::string_view text) {
    auto fail = [&] {
        return std::unexpected(fmt::format("expected WxH (e.g. {}), got '{}'", DEFAULT_EXPORT_SIZE_TEXT, shown(text)));
    };
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return fail();
    const auto w = parse_unsigned(trim(text.substr(0, x)), 65535);
    const auto h = parse_unsigned(trim(text.substr(x + 1)), 65535);
    if (!w || !h || *w < 2 || *h < 2) return fail();
    return std::pair{static_cast<std::uint16_t>(*w), static_cast<std::uint16_t>(*h)};
}

std::expected<double, std::string> parse_span(std::string_view text) {
    // The lower-case unit suffixes and the seconds in each.
    constexpr std::pair<char, double> UNITS[] = {{'s', 1.0}, {'m', 60.0}, {'h', 3600.0}, {'d', 86400.0}};
    std::string_view s = trim(text);
    double multiplier = 1.0;
    for (const auto& [suffix, seconds] : UNITS) {
        if (s.empty() || s.back() != suffix) continue;
        multiplier = seconds;
        s.remove_suffix(1);
        break;
    }
    const auto value = parse_f64(trim(s));
    if (!value)
        return std::unexpected(fmt::format("expected a span like 30s, 5m, 2h or a number, got '{}'", shown(text)));
    if (!std::isfinite(*value) || !(*value > 0.0))
        return std::unexpected(fmt::format("a span must be positive, got '{}'", shown(text)));
    return *value * multiplier;
}

std::expected<std::pair<double, double>, std::string> parse_range(std::string_view text) {
    auto fail = [&] { return std::unexpected(fmt::format("expected LO:HI (e.g. 0:100), got '{}'", shown(text))); };
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return fail();
    const auto lo = parse_f64(trim(text.substr(0, colon)));
    const auto hi = parse_f64(trim(text.substr(colon + 1)));
    if (!lo || !hi) return fail();
    return std::pair{*lo, *hi};
}

// ---------------------------------------------------------------------------
// The readers the command-line table binds its options with.

namespace values {

Read<std::string> text(const std::string& typed) {
    if (!vexlor_core::is_valid_utf8(typed))
        return std::unexpected(fmt::format("'{}' is not valid UTF-8", shown(typed)));
    return typed;
}

Read<std::string> path(const std::string& typed) { return typed; }

Read<std::uint64_t> whole_number(const std::string& typed, std::uint64_t max) {
    if (const auto v = parse_unsigned(typed, max)) return *v;
    if (max == std::numeric_limits<std::uint64_t>::max())
        return std::unexpected(fmt::format("expected a whole number, got '{}'", shown(typed)));
    return std::unexpected(fmt::format("expected a whole number from 0 to {}, got '{}'", max, shown(typed)));
}

namespace {

// A value the program parses itself, which must be UTF-8 first.
template <auto parse>
auto parsed(const std::string& typed) -> decltype(parse(typed)) {
    if (auto t = text(typed); !t) return std::unexpected(std::move(t.error()));
    return parse(typed);
}

Read<double> decimal_number(std::string_view typed) {
    if (const auto v = parse_f64(typed)) return *v;
    return std::unexpected(fmt::format("expected a number, got '{}'", shown(typed)));
}

}  // namespace

Read<double> number(const std::string& typed) { return parsed<decimal_number>(typed); }
Read<std::pair<std::uint16_t, std::uint16_t>> size(const std::string& typed) { return parsed<parse_size>(typed); }
Read<double> span(const std::string& typed) { return parsed<parse_span>(typed); }
Read<std::pair<double, double>> range(const std::string& typed) { return parsed<parse_range>(typed); }

}  // namespace values

}  // namespace vexlor

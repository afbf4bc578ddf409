/*
 * Decides how images reach the terminal from environment variables alone, and finds the pixel size
 * of one cell from the window size. detect_from reads each variable through an EnvLookup and
 * checks them in a fixed order: first the VEXLOR_RENDER override, then kitty and ghostty marks,
 * then iTerm2 by its version, then a list of terminals that place images directly. Anything else
 * is Unsupported. version_at_least parses the "major.minor" prefix of a version string.
 * detect_cell_px asks the standard descriptors for the window size in turn.
 */
#include "vexlor_term/detect.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "env_detail.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_term::detect {

namespace {

// Full Unicode lower-casing of `s` compared with an ASCII lower-case word.
// Only one non-ASCII character lower-cases into ASCII, the Kelvin sign (to
// "k"); every other non-ASCII character stays non-ASCII and cannot match.
bool lower_equals(std::string_view s, std::string_view word) {
    // i counts the scalars of s matched so far. Word is ASCII and each matching scalar equals one
    // of its bytes, so i also indexes word.
    std::size_t pos = 0, i = 0;
    while (pos < s.size()) {
        char32_t c = vexlor_core::next_scalar(s, pos);
        if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
        if (c == 0x212A) c = U'k';
        // word[i] is widened as unsigned, so any scalar above 0x7F can never equal it.
        if (i >= word.size() || c != static_cast<unsigned char>(word[i])) return false;
        ++i;
    }
    // Rejects an s that is only a prefix of word: "kit" against "kitty" stops with i = 3, not 5.
    return i == word.size();
}

// One part of a version: an optional "+", then one or more ASCII digits
// whose value fits u32.
std::optional<std::uint32_t> parse_part(std::string_view s) {
    // "+3" reads as 3, but "+" alone and "++3" fail; the second '+' is not a digit.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(ch - '0');
        // Checked after every digit, so v stays far below the u64 limit; "4294967296" fails on its
        // last digit.
        if (v > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

}  // namespace

Detection detect_from(const EnvLookup& env) {
    using enum DecidedBy;
    // Unset, empty and non-UTF-8 values all read as "".
    const auto get = [&](std::string_view name) -> std::string {
        std::optional<std::string> v = env(name);
        return v && vexlor_core::is_valid_utf8(*v) ? std::move(*v) : std::string();
    };

    // Checked first, so the override beats every terminal mark. White space and case are ignored,
    // so " Direct " selects Direct. An unknown value falls through to normal detection.
    const std::string forced = get("VEXLOR_RENDER");
    const std::string_view want = vexlor_core::trim_white_space(forced);
    if (lower_equals(want, "placeholder") || lower_equals(want, "kitty")) return {RenderMode::Placeholder, Override};
    if (lower_equals(want, "direct")) return {RenderMode::Direct, Override};

    // Only kitty's own marks yield DecidedBy Kitty, and the probe refines only those results.
    if (!get("KITTY_WINDOW_ID").empty()) return {RenderMode::Placeholder, Kitty};
    const std::string term = get("TERM");
    // This substring test on TERM is case-sensitive, unlike the lower_equals tests on
    // TERM_PROGRAM.
    if (term.find("kitty") != std::string::npos) return {RenderMode::Placeholder, Kitty};
    if (term.find("ghostty") != std::string::npos) return {RenderMode::Placeholder, Other};
    const std::string program = get("TERM_PROGRAM");
    if (lower_equals(program, "ghostty")) return {RenderMode::Placeholder, Other};
    if (!get("GHOSTTY_RESOURCES_DIR").empty()) return {RenderMode::Placeholder, Other};

    // iTerm2 decides alone: versions before 3.5 cannot show these images,
    // whatever other variables say.
    if (program == "iTerm.app" || get("LC_TERMINAL") == "iTerm2") {
        std::string version = get("TERM_PROGRAM_VERSION");
        if (version.empty()) version = get("LC_TERMINAL_VERSION");
        // Example: "3.4.19" gives Unsupported and "3.5" gives Direct. A missing or unparsable
        // version also gives Unsupported, because version_at_least returns false.
        return {version_at_least(version, 3, 5) ? RenderMode::Direct : RenderMode::Unsupported, Other};
    }

    if (program == "WezTerm") return {RenderMode::Direct, Other};
    if (!get("WEZTERM_EXECUTABLE").empty()) return {RenderMode::Direct, Other};
    if (!get("KONSOLE_VERSION").empty()) return {RenderMode::Direct, Other};
    if (program == "WarpTerminal") return {RenderMode::Direct, Other};
    if (lower_equals(program, "rio")) return {RenderMode::Direct, Other};
    // A prefix test: any TERM beginning with "rio" matches.
    if (term.starts_with("rio")) return {RenderMode::Direct, Other};
    if (program == "vscode") return {RenderMode::Direct, Other};
    // No known mark matched.
    return {RenderMode::Unsupported, Other};
}

RenderMode detect_render_mode_from(const EnvLookup& env) { return detect_from(env).mode; }

RenderMode detect_render_mode() { return detect_render_mode_from(detail::env_var); }

bool version_at_least(std::string_view version, std::uint32_t major, std::uint32_t minor) {
    // With no dot, substr(0, npos) is the whole string, and the minor counts as 0.
    const std::size_t dot = version.find('.');
    const std::optional<std::uint32_t> have_major = parse_part(version.substr(0, dot));
    if (!have_major) return false;
    std::uint32_t have_minor = 0;
    if (dot != std::string_view::npos) {
        const std::string_view rest = version.substr(dot + 1);
        // Only the text up to the next dot is parsed. "3.5.0beta" gives minor 5, while "3.x" and
        // "3." fail outright.
        const std::optional<std::uint32_t> m = parse_part(rest.substr(0, rest.find('.')));
        if (!m) return false;
        have_minor = *m;
    }
    // Example: "0.28" against (0, 28) holds, "1.0" holds, and "0.27.9" does not.
    return *have_major > major || (*have_major == major && have_minor >= minor);
}

std::optional<CellPx> cell_px_from_winsize(std::uint16_t rows, std::uint16_t cols, std::uint16_t xpix,
                                           std::uint16_t ypix) {
    // A zero in any field means the size is unknown; this also keeps the divisions below from
    // dividing by zero.
    if (rows == 0 || cols == 0 || xpix == 0 || ypix == 0) return std::nullopt;
    // Division floors, and max keeps each side at least 1. For example, 1920 pixels over 200
    // columns gives 9.
    return CellPx{static_cast<std::uint16_t>(std::max(1, xpix / cols)),
                  static_cast<std::uint16_t>(std::max(1, ypix / rows))};
}

CellPx detect_cell_px(std::uint16_t fallback_w, std::uint16_t fallback_h) {
    // The first descriptor that reports all four fields non-zero wins. A redirected stdout still
    // leaves stderr or stdin to ask.
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
        winsize ws{};
        // A descriptor that is not a terminal fails the ioctl and is skipped.
        if (ioctl(fd, TIOCGWINSZ, &ws) != 0) continue;
        if (const auto px = cell_px_from_winsize(ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel)) return *px;
    }
    return {fallback_w, fallback_h};
}

}  // namespace vexlor_term::detect

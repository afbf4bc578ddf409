#include "vexlor/cli.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "vexlor_core/utf8.hpp"

namespace vexlor {

const Args* common_args(const Chart& chart) {
    return std::visit(
        [](const auto& c) -> const Args* {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, chart::Bar> || std::is_same_v<T, chart::Hist>)
                return &c.args.args;
            else if constexpr (std::is_same_v<T, chart::Dag> || std::is_same_v<T, chart::Example>)
                return nullptr;
            else
                return &c.args;
        },
        chart);
}

Args* common_args(Chart& chart) { return const_cast<Args*>(common_args(std::as_const(chart))); }

namespace {

// ---------------------------------------------------------------------------
// Number and whitespace syntax shared by the value parsers.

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
        return std::unexpected(fmt::format("expected WxH (e.g. {}), got '{}'", DEFAULT_EXPORT_SIZE_TEXT, text));
    };
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return fail();
    const auto w = parse_unsigned(trim(text.substr(0, x)), 65535);
    const auto h = parse_unsigned(trim(text.substr(x + 1)), 65535);
    if (!w || !h || *w < 2 || *h < 2) return fail();
    return std::pair{static_cast<std::uint16_t>(*w), static_cast<std::uint16_t>(*h)};
}

std::expected<double, std::string> parse_span(std::string_view text) {
    std::string_view s = trim(text);
    double multiplier = 1.0;
    if (!s.empty()) {
        switch (s.back()) {
            case 's':
                multiplier = 1.0;
                s.remove_suffix(1);
                break;
            case 'm':
                multiplier = 60.0;
                s.remove_suffix(1);
                break;
            case 'h':
                multiplier = 3600.0;
                s.remove_suffix(1);
                break;
            case 'd':
                multiplier = 86400.0;
                s.remove_suffix(1);
                break;
            default:
                break;
        }
    }
    const auto value = parse_f64(trim(s));
    if (!value) return std::unexpected(fmt::format("expected a span like 30s, 5m, 2h or a number, got '{}'", text));
    if (!std::isfinite(*value) || !(*value > 0.0))
        return std::unexpected(fmt::format("a span must be positive, got '{}'", text));
    return *value * multiplier;
}

std::expected<std::pair<double, double>, std::string> parse_range(std::string_view text) {
    auto fail = [&] { return std::unexpected(fmt::format("expected LO:HI (e.g. 0:100), got '{}'", text)); };
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return fail();
    const auto lo = parse_f64(trim(text.substr(0, colon)));
    const auto hi = parse_f64(trim(text.substr(colon + 1)));
    if (!lo || !hi) return fail();
    return std::pair{*lo, *hi};
}

namespace {

// ---------------------------------------------------------------------------
// The command tree as data: every option once, with what the parser, the
// help text and the value conversion need.

enum class Kind : std::uint8_t {
    Flag,   // switch without a value
    Path,   // any bytes, kept as typed
    Text,   // valid UTF-8
    U16,    // 0..65535
    USize,  // 0..2^64-1
    U32,    // 0..2^32-1
    F64,    // decimal float
    Size,   // parse_size
    Span,   // parse_span
    Range,  // parse_range
};

struct OptionDef {
    std::string_view id;
    char short_name;              // 0: none
    std::string_view long_name;   // empty: positional
    std::string_view value_name;  // empty for flags
    Kind kind;
    std::string_view default_text;
    std::string_view help;
};

constexpr std::string_view WIDTH_HELP = "Plot width in terminal cells (default: terminal width)";
constexpr std::string_view HEIGHT_HELP = "Plot height in terminal cells (default: terminal height minus 2)";
constexpr std::string_view STATIC_HELP = "Render one frame and exit (default when stdout is not a terminal)";
constexpr std::string_view OUT_HELP = "Export to a file instead of the terminal (.png; needs ffmpeg on PATH)";
constexpr std::string_view SIZE_HELP = "Export frame size as WxH pixels (only with --out)";

constexpr OptionDef COMMON_OPTIONS[] = {
    {"file", 0, "", "FILE", Kind::Path, "", "Input file; \"-\" or absent reads stdin"},
    {"delimiter", 'd', "delimiter", "DELIMITER", Kind::Text, "",
     "Field delimiter: a single character, \"tab\", or \"space\" (default: auto-detect)"},
    {"header", 'H', "header", "", Kind::Flag, "", "Treat the first row as series names"},
    {"width", 'w', "width", "WIDTH", Kind::U16, "", WIDTH_HELP},
    {"height", 'h', "height", "HEIGHT", Kind::U16, "", HEIGHT_HELP},
    {"static_mode", 0, "static", "", Kind::Flag, "", STATIC_HELP},
    {"range_slider", 0, "range-slider", "", Kind::Flag, "",
     "Show a range slider under the chart (drag its handles/window to zoom the x axis)"},
    {"follow", 'f', "follow", "", Kind::Flag, "",
     "Keep reading rows as they arrive and append them live. Needs piped input and an interactive terminal: "
     "`tail -f app.log | vexlor line -f`"},
    {"window", 0, "window", "N", Kind::USize, "",
     "With --follow: keep the view on the last N samples. Press f to go live again after dragging the range "
     "slider back"},
    {"last", 0, "last", "SPAN", Kind::Span, "",
     "With --follow: keep the view on the last span of x — 30s, 5m, 2h, 1d, or a bare number in x units"},
    {"title", 0, "title", "TITLE", Kind::Text, "", "Chart title, drawn above the plot"},
    {"x_title", 0, "x-title", "X_TITLE", Kind::Text, "", "x axis title, drawn under its tick labels"},
    {"y_title", 0, "y-title", "Y_TITLE", Kind::Text, "", "y axis title, drawn rotated in the left margin"},
    {"x_range", 0, "x-range", "X_RANGE", Kind::Range, "",
     "Pin the x extent, as LO:HI (e.g. -5:5). Zoom and pan still work from there; without it the axis fits the "
     "data"},
    {"y_range", 0, "y-range", "Y_RANGE", Kind::Range, "", "Pin the y extent, as LO:HI"},
    {"log_x", 0, "log-x", "", Kind::Flag, "", "Scale the x axis by log10 (ignored on a categorical axis)"},
    {"log_y", 0, "log-y", "", Kind::Flag, "", "Scale the y axis by log10"},
    {"out", 0, "out", "OUT", Kind::Path, "", OUT_HELP},
    {"size", 0, "size", "SIZE", Kind::Size, DEFAULT_EXPORT_SIZE_TEXT, SIZE_HELP},
};

constexpr OptionDef BAR_OPTIONS[] = {
    {"horizontal", 0, "horizontal", "", Kind::Flag, "",
     "Lay the bars along x instead of y (readable for long category labels)"},
    {"stack", 0, "stack", "", Kind::Flag, "", "Stack the series on top of one another"},
    {"group", 0, "group", "", Kind::Flag, "", "Draw the series side by side within each position"},
};

constexpr OptionDef HIST_OPTIONS[] = {
    {"bins", 0, "bins", "BINS", Kind::USize, "", "Number of bins (default: chosen from the data's spread)"},
    {"bin_width", 0, "bin-width", "BIN_WIDTH", Kind::F64, "", "Bin width (default: chosen from the data's spread)"},
};

constexpr OptionDef DAG_OPTIONS[] = {
    {"file", 0, "", "FILE", Kind::Path, "", "DOT file; \"-\" or absent reads stdin"},
    {"rankdir", 0, "rankdir", "RANKDIR", Kind::Text, "",
     "Flow direction: \"tb\" (top to bottom) or \"lr\" (left to right); default: whatever the file's rankdir "
     "says, else tb"},
    {"width", 'w', "width", "WIDTH", Kind::U16, "", WIDTH_HELP},
    {"height", 'h', "height", "HEIGHT", Kind::U16, "", HEIGHT_HELP},
    {"static_mode", 0, "static", "", Kind::Flag, "", STATIC_HELP},
    {"out", 0, "out", "OUT", Kind::Path, "", OUT_HELP},
    {"size", 0, "size", "SIZE", Kind::Size, DEFAULT_EXPORT_SIZE_TEXT, SIZE_HELP},
};

constexpr OptionDef EXAMPLE_OPTIONS[] = {
    {"name", 0, "", "NAME", Kind::Text, "", "Example name; omit to list the available examples"},
    {"list", 0, "list", "", Kind::Flag, "", "List the available examples"},
    {"width", 'w', "width", "WIDTH", Kind::U16, "", WIDTH_HELP},
    {"height", 'h', "height", "HEIGHT", Kind::U16, "", HEIGHT_HELP},
    {"static_mode", 0, "static", "", Kind::Flag, "", STATIC_HELP},
    {"out", 0, "out", "OUT", Kind::Path, "",
     "Export to a file instead of the terminal: .mp4/.gif/.webm records the animation, .png takes one frame "
     "(needs ffmpeg on PATH)"},
    {"size", 0, "size", "SIZE", Kind::Size, DEFAULT_EXPORT_SIZE_TEXT, SIZE_HELP},
    {"frames", 0, "frames", "FRAMES", Kind::U32, "300", "Frames to record with --out (at --fps; 300 @ 30 fps ≈ 10 s)"},
    {"fps", 0, "fps", "FPS", Kind::U32, "30", "Frame rate for --out recordings"},
};

constexpr OptionDef HELP_FLAG = {"help", 0, "help", "", Kind::Flag, "", "Print help"};
constexpr OptionDef VERSION_FLAG = {"version", 'V', "version", "", Kind::Flag, "", "Print version"};
constexpr OptionDef HELP_COMMANDS = {"commands", 0, "", "COMMAND", Kind::Text, "", "Print help for the subcommand(s)"};

// Which structure a subcommand's options are read into.
enum class CommandId : std::uint8_t { Line, Scatter, Bar, Step, Hist, Box, Dag, Example };

struct CommandDef {
    CommandId id;
    std::string_view name;
    std::string_view about;
    std::span<const OptionDef> common;  // the shared chart options, or this command's own
    std::span<const OptionDef> extra;   // options after the common ones
};

constexpr std::string_view HELP_ABOUT = "Print this message or the help of the given subcommand(s)";

const CommandDef COMMANDS[] = {
    {CommandId::Line, "line", "Line chart", COMMON_OPTIONS, {}},
    {CommandId::Scatter, "scatter", "Scatter plot", COMMON_OPTIONS, {}},
    {CommandId::Bar, "bar", "Bar chart", COMMON_OPTIONS, BAR_OPTIONS},
    {CommandId::Step,
     "step",
     "Step chart — the right-angle path between samples, for series that hold their value (counters, states, "
     "prices)",
     COMMON_OPTIONS,
     {}},
    {CommandId::Hist, "hist", "Histogram of a column of numbers", COMMON_OPTIONS, HIST_OPTIONS},
    {CommandId::Box,
     "box",
     "Box plot — one box per column, showing quartiles, whiskers and outliers",
     COMMON_OPTIONS,
     {}},
    {CommandId::Dag, "dag", "Directed graph from a DOT file — a pipeline, a DAG, a dependency tree", DAG_OPTIONS, {}},
    {CommandId::Example,
     "example",
     "Run a built-in example scene (no input data; lists them when run bare)",
     EXAMPLE_OPTIONS,
     {}},
};

constexpr std::string_view ABOUT = "Plot data from stdin or a file as real terminal pixels (Kitty graphics).";

const CommandDef* find_command(std::string_view name) {
    for (const auto& c : COMMANDS)
        if (c.name == name) return &c;
    return nullptr;
}

template <class F>
void for_each_option(const CommandDef& cmd, F&& f) {
    for (const auto& o : cmd.common) f(o);
    for (const auto& o : cmd.extra) f(o);
}

// "--size <SIZE>", "-H, --header" style name of an option in messages.
std::string display_name(const OptionDef& o) {
    if (o.long_name.empty()) return fmt::format("[{}]", o.value_name);
    if (o.value_name.empty()) return fmt::format("--{}", o.long_name);
    return fmt::format("--{} <{}>", o.long_name, o.value_name);
}

// ---------------------------------------------------------------------------
// Help and usage texts.

std::string usage_of(const CommandDef* cmd) {
    if (cmd == nullptr) return "vexlor <COMMAND>";
    std::string positional;
    for_each_option(*cmd, [&](const OptionDef& o) {
        if (o.long_name.empty()) positional = fmt::format(" [{}]", o.value_name);
    });
    return fmt::format("vexlor {} [OPTIONS]{}", cmd->name, positional);
}

constexpr std::string_view HELP_USAGE = "vexlor help [COMMAND]...";

std::string option_left(const OptionDef& o) {
    std::string left = o.short_name ? fmt::format("-{}, ", o.short_name) : std::string("    ");
    left += fmt::format("--{}", o.long_name);
    if (!o.value_name.empty()) left += fmt::format(" <{}>", o.value_name);
    return left;
}

void append_rows(std::string& out, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::size_t width = 0;
    for (const auto& [left, right] : rows) width = std::max(width, vexlor_core::count_scalars(left));
    for (const auto& [left, right] : rows) {
        out += "  ";
        out += left;
        out.append(width - vexlor_core::count_scalars(left) + 2, ' ');
        out += right;
        out += '\n';
    }
}

std::string top_help() {
    std::string out = fmt::format("{}\n\nUsage: {}\n\nCommands:\n", ABOUT, usage_of(nullptr));
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& c : COMMANDS) rows.emplace_back(std::string(c.name), std::string(c.about));
    rows.emplace_back("help", std::string(HELP_ABOUT));
    append_rows(out, rows);
    out += "\nOptions:\n";
    append_rows(out, {{option_left(HELP_FLAG), std::string(HELP_FLAG.help)},
                      {option_left(VERSION_FLAG), std::string(VERSION_FLAG.help)}});
    return out;
}

std::string command_help(const CommandDef& cmd) {
    std::string out = fmt::format("{}\n\nUsage: {}\n", cmd.about, usage_of(&cmd));
    std::vector<std::pair<std::string, std::string>> args, opts;
    for_each_option(cmd, [&](const OptionDef& o) {
        if (o.long_name.empty()) {
            args.emplace_back(fmt::format("[{}]", o.value_name), std::string(o.help));
        } else {
            std::string right(o.help);
            if (!o.default_text.empty()) right += fmt::format(" [default: {}]", o.default_text);
            opts.emplace_back(option_left(o), std::move(right));
        }
    });
    opts.emplace_back(option_left(HELP_FLAG), std::string(HELP_FLAG.help));
    if (!args.empty()) {
        out += "\nArguments:\n";
        append_rows(out, args);
    }
    out += "\nOptions:\n";
    append_rows(out, opts);
    return out;
}

std::string help_command_help() {
    std::string out = fmt::format("{}\n\nUsage: {}\n\nArguments:\n", HELP_ABOUT, HELP_USAGE);
    append_rows(out, {{fmt::format("[{}]...", HELP_COMMANDS.value_name), std::string(HELP_COMMANDS.help)}});
    return out;
}

// The help of the (sub)command CLI11 is asked to describe.
class HelpFormatter : public CLI::FormatterBase {
public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        if (app->get_parent() == nullptr) return top_help();
        if (app->get_name() == "help") return help_command_help();
        if (const auto* cmd = find_command(app->get_name())) return command_help(*cmd);
        return top_help();
    }
};

// The parser's error block. The message and the tip quote what was typed,
// so their control characters are escaped: an argument can neither send
// escapes to the terminal nor split the block's lines.
std::string usage_error(std::string_view message, std::string_view usage, std::string_view tip = {}) {
    using vexlor_core::QuoteStyle;
    std::string out = fmt::format("error: {}\n\n", vexlor_core::quote(message, QuoteStyle::Bare));
    if (!tip.empty()) out += fmt::format("  tip: {}\n\n", vexlor_core::quote(tip, QuoteStyle::Bare));
    out += fmt::format("Usage: {}\n\nFor more information, try '--help'.\n", usage);
    return out;
}

constexpr std::string_view INVALID_UTF8 = "invalid UTF-8 was detected in one or more arguments";

// The cause of a refused value, or none when `value` is valid for `kind`.
std::optional<std::string> check_value(Kind kind, const std::string& value) {
    switch (kind) {
        case Kind::Flag:
        case Kind::Path:
            return std::nullopt;
        default:
            break;
    }
    if (!vexlor_core::is_valid_utf8(value)) return std::string(INVALID_UTF8);
    switch (kind) {
        case Kind::U16:
            if (!parse_unsigned(value, 65535)) return std::string("expected a whole number from 0 to 65535");
            break;
        case Kind::U32:
            if (!parse_unsigned(value, 4294967295u)) return std::string("expected a whole number from 0 to 4294967295");
            break;
        case Kind::USize:
            if (!parse_unsigned(value, UINT64_MAX)) return std::string("expected a whole number from 0 upwards");
            break;
        case Kind::F64:
            if (!parse_f64(value)) return std::string("expected a number");
            break;
        case Kind::Size:
            if (auto r = parse_size(value); !r) return r.error();
            break;
        case Kind::Span:
            if (auto r = parse_span(value); !r) return r.error();
            break;
        case Kind::Range:
            if (auto r = parse_range(value); !r) return r.error();
            break;
        default:
            break;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Checks CLI11 cannot express, made on the raw arguments before it runs.

struct Prescan {
    std::optional<std::string> error;  // a usage error to report instead of parsing
    bool help = false;                 // --help appears as an option (not as a value)
    std::vector<std::string> args;     // the arguments, "-w=80" written as "-w80", "-d=" as "-d" ""
};

// A value-taking option written without "=" must be followed by its value,
// and that value must not begin with "-" (it would read as an option; attach
// it instead: --x-range=-5:5). Flags take no "=value". A short option's
// attached value may start with "=" ("-w=80"), which is dropped.
Prescan prescan(const CommandDef& cmd, std::span<const std::string> raw) {
    Prescan result{std::nullopt, false, std::vector<std::string>(raw.begin(), raw.end())};
    auto& args = result.args;
    auto find_long = [&](std::string_view name) -> const OptionDef* {
        const OptionDef* found = nullptr;
        for_each_option(cmd, [&](const OptionDef& o) {
            if (!o.long_name.empty() && o.long_name == name) found = &o;
        });
        return found;
    };
    auto find_short = [&](char c) -> const OptionDef* {
        const OptionDef* found = nullptr;
        for_each_option(cmd, [&](const OptionDef& o) {
            if (o.short_name == c) found = &o;
        });
        return found;
    };
    auto needs_value = [&](const OptionDef& o, std::size_t i) -> std::optional<std::string> {
        const std::string missing = fmt::format("a value is required for '{}' but none was supplied", display_name(o));
        if (i + 1 >= args.size()) return usage_error(missing, usage_of(&cmd));
        const std::string& next = args[i + 1];
        if (!next.empty() && next.front() == '-') {
            const std::string attached = args[i].rfind("--", 0) != 0 ? fmt::format("-{}={}", o.short_name, next)
                                                                     : fmt::format("--{}={}", o.long_name, next);
            return usage_error(missing, usage_of(&cmd),
                               fmt::format("to pass '{}' as a value, use '{}'", next, attached));
        }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string& a = args[i];
        if (a == "--") break;
        if (a == "--help") {
            result.help = true;
        } else if (a.rfind("--", 0) == 0) {
            const std::size_t eq = a.find('=');
            const std::string_view name = std::string_view(a).substr(2, eq == std::string::npos ? a.npos : eq - 2);
            const OptionDef* o = find_long(name);
            if (o == nullptr) continue;  // unknown: CLI11 reports it
            if (o->kind == Kind::Flag) {
                if (eq == std::string::npos) continue;
                result.error = usage_error(fmt::format("unexpected value '{}' for '--{}' found; no more were expected",
                                                       a.substr(eq + 1), o->long_name),
                                           usage_of(&cmd));
                return result;
            }
            if (eq + 1 == a.size()) {  // "--delimiter=": an empty value, which CLI11 would not see
                a.pop_back();
                args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::string());
                ++i;
                continue;
            }
            if (eq != std::string::npos) continue;
            if ((result.error = needs_value(*o, i))) return result;
            ++i;
        } else if (a.size() > 1 && a.front() == '-') {
            for (std::size_t k = 1; k < a.size(); ++k) {
                const OptionDef* o = find_short(a[k]);
                if (o == nullptr) break;  // unknown or a negative number: CLI11 decides
                if (o->kind == Kind::Flag) continue;
                if (k + 1 < a.size()) {  // value attached
                    if (a[k + 1] == '=') {
                        if (k + 2 == a.size()) {  // "-d=": an empty value
                            a.pop_back();
                            args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::string());
                            ++i;
                        } else {
                            a.erase(k + 1, 1);
                        }
                    }
                    break;
                }
                if ((result.error = needs_value(*o, i))) return result;
                ++i;
                break;
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Reading the parsed values back into the option structures.

struct Parsed {
    const CommandDef* cmd = nullptr;
    std::vector<std::pair<const OptionDef*, CLI::Option*>> options;

    CLI::Option* find(std::string_view id) const {
        for (const auto& [def, opt] : options)
            if (def->id == id) return opt;
        return nullptr;
    }
    bool flag(std::string_view id) const {
        const auto* o = find(id);
        return o != nullptr && o->count() > 0;
    }
    std::optional<std::string> raw(std::string_view id) const {
        const auto* o = find(id);
        if (o == nullptr || o->count() == 0 || o->results().empty()) return std::nullopt;
        return o->results().front();
    }
    std::optional<std::string> text(std::string_view id) const { return raw(id); }
    template <class T>
    std::optional<T> number(std::string_view id, std::uint64_t max) const {
        auto r = raw(id);
        if (!r) return std::nullopt;
        return static_cast<T>(*parse_unsigned(*r, max));
    }
    std::pair<std::uint16_t, std::uint16_t> size() const {
        auto r = raw("size");
        return r ? *parse_size(*r) : DEFAULT_EXPORT_SIZE;
    }
};

Args read_args(const Parsed& p) {
    Args a;
    a.file = p.raw("file");
    a.delimiter = p.text("delimiter");
    a.header = p.flag("header");
    a.width = p.number<std::uint16_t>("width", 65535);
    a.height = p.number<std::uint16_t>("height", 65535);
    a.static_mode = p.flag("static_mode");
    a.range_slider = p.flag("range_slider");
    a.follow = p.flag("follow");
    a.window = p.number<std::size_t>("window", UINT64_MAX);
    if (auto r = p.raw("last")) a.last = *parse_span(*r);
    a.title = p.text("title");
    a.x_title = p.text("x_title");
    a.y_title = p.text("y_title");
    if (auto r = p.raw("x_range")) a.x_range = *parse_range(*r);
    if (auto r = p.raw("y_range")) a.y_range = *parse_range(*r);
    a.log_x = p.flag("log_x");
    a.log_y = p.flag("log_y");
    a.out = p.raw("out");
    a.size = p.size();
    return a;
}

Chart read_chart(const Parsed& p) {
    const CommandId id = p.cmd->id;
    if (id == CommandId::Line) return chart::Line{read_args(p)};
    if (id == CommandId::Scatter) return chart::Scatter{read_args(p)};
    if (id == CommandId::Step) return chart::Step{read_args(p)};
    if (id == CommandId::Box) return chart::Box{read_args(p)};
    if (id == CommandId::Bar) return chart::Bar{{read_args(p), p.flag("horizontal"), p.flag("stack"), p.flag("group")}};
    if (id == CommandId::Hist) {
        HistArgs h{read_args(p), p.number<std::size_t>("bins", UINT64_MAX), std::nullopt};
        if (auto r = p.raw("bin_width")) h.bin_width = *parse_f64(*r);
        return chart::Hist{std::move(h)};
    }
    if (id == CommandId::Dag) {
        DagArgs d;
        d.file = p.raw("file");
        d.rankdir = p.text("rankdir");
        d.width = p.number<std::uint16_t>("width", 65535);
        d.height = p.number<std::uint16_t>("height", 65535);
        d.static_mode = p.flag("static_mode");
        d.out = p.raw("out");
        d.size = p.size();
        return chart::Dag{std::move(d)};
    }
    ExampleArgs e;
    e.name = p.text("name");
    e.list = p.flag("list");
    e.width = p.number<std::uint16_t>("width", 65535);
    e.height = p.number<std::uint16_t>("height", 65535);
    e.static_mode = p.flag("static_mode");
    e.out = p.raw("out");
    e.size = p.size();
    e.frames = p.number<std::uint32_t>("frames", 4294967295u).value_or(300);
    e.fps = p.number<std::uint32_t>("fps", 4294967295u).value_or(30);
    return chart::Example{std::move(e)};
}

std::string cli_flags(const OptionDef& o) {
    if (o.long_name.empty()) return std::string(o.id);
    std::string flags = o.short_name ? fmt::format("-{},", o.short_name) : std::string();
    return flags + fmt::format("--{}", o.long_name);
}

}  // namespace

std::expected<Cli, ParseExit> parse_cli(std::span<const std::string> args) {
    if (args.empty()) return std::unexpected(ParseExit{2, "", top_help()});

    // Checks on the raw arguments of a chart, dag or example subcommand. Its
    // --help wins over everything else on the line.
    std::vector<std::string> reversed;
    const CommandDef* const first = find_command(args.front());
    if (const CommandDef* cmd = first) {
        Prescan scanned = prescan(*cmd, args.subspan(1));
        if (scanned.help) return std::unexpected(ParseExit{0, command_help(*cmd), ""});
        if (scanned.error) return std::unexpected(ParseExit{2, "", *scanned.error});
        reversed.assign(scanned.args.rbegin(), scanned.args.rend());
        reversed.push_back(args.front());
    } else {
        reversed.assign(args.rbegin(), args.rend());
    }

    CLI::App app{std::string(ABOUT), "vexlor"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_help_flag("--help", std::string(HELP_FLAG.help));
    app.set_version_flag("-V,--version", fmt::format("vexlor {}", VERSION), std::string(VERSION_FLAG.help));
    app.require_subcommand(1);
    app.allow_extras();

    // The first refused value's message, written by the validators.
    auto failure = std::make_shared<std::string>();
    std::vector<Parsed> parsed;
    parsed.reserve(std::size(COMMANDS));
    for (const auto& cmd : COMMANDS) {
        CLI::App* sub = app.add_subcommand(std::string(cmd.name), std::string(cmd.about));
        sub->allow_extras();
        Parsed p{&cmd, {}};
        // Only the subcommand that opens the line can receive options; the
        // others are there for their names (and help), which keeps start-up
        // cheap.
        if (&cmd == first) {
            for_each_option(cmd, [&](const OptionDef& o) {
                CLI::Option* opt;
                if (o.kind == Kind::Flag) {
                    opt = sub->add_flag(cli_flags(o))->description(std::string(o.help));
                } else {
                    opt = sub->add_option(cli_flags(o))->description(std::string(o.help));
                    opt->expected(1)->type_name(std::string(o.value_name));
                    if (!o.default_text.empty()) opt->default_str(std::string(o.default_text));
                    const Kind kind = o.kind;
                    const std::string shown = display_name(o);
                    const std::string usage = usage_of(&cmd);
                    opt->check(CLI::Validator(
                        [kind, shown, usage, failure](std::string& value) -> std::string {
                            auto cause = check_value(kind, value);
                            if (!cause) return {};
                            if (failure->empty())
                                *failure = *cause == INVALID_UTF8
                                               ? usage_error(*cause, usage)
                                               : usage_error(fmt::format("invalid value '{}' for '{}': {}", value,
                                                                         shown, *cause),
                                                             usage);
                            return *cause;
                        },
                        ""));
                }
                opt->multi_option_policy(CLI::MultiOptionPolicy::Throw);
                p.options.emplace_back(&o, opt);
            });
        }
        // The two conflicts the parser itself refuses (CLI11 makes them symmetric).
        if (auto* stack = p.find("stack")) stack->excludes(p.find("group"));
        if (auto* window = p.find("window")) window->excludes(p.find("last"));
        parsed.push_back(std::move(p));
    }
    CLI::App* help_sub = app.add_subcommand("help", std::string(HELP_ABOUT));
    std::vector<std::string> help_names;
    help_sub->add_option("commands", help_names, std::string(HELP_COMMANDS.help));

    auto selected = [&]() -> const Parsed* {
        for (const auto& p : parsed)
            if (app.got_subcommand(std::string(p.cmd->name))) return &p;
        return nullptr;
    };
    auto current_usage = [&]() -> std::string {
        if (const Parsed* p = selected()) return usage_of(p->cmd);
        if (app.got_subcommand("help")) return std::string(HELP_USAGE);
        return usage_of(nullptr);
    };

    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return std::unexpected(ParseExit{0, app.help(), ""});
    } catch (const CLI::CallForVersion& e) {
        return std::unexpected(ParseExit{0, std::string(e.what()) + "\n", ""});
    } catch (const CLI::ValidationError& e) {
        if (!failure->empty()) return std::unexpected(ParseExit{2, "", *failure});
        return std::unexpected(ParseExit{2, "", usage_error(e.what(), current_usage())});
    } catch (const CLI::ExcludesError&) {
        // Name the pair in the order it was given.
        const Parsed* p = selected();
        std::vector<const OptionDef*> given;
        if (p != nullptr) {
            for (const CLI::Option* opt : app.get_subcommand(std::string(p->cmd->name))->parse_order())
                for (const auto& [def, o] : p->options)
                    if (o == opt &&
                        (def->id == "stack" || def->id == "group" || def->id == "window" || def->id == "last") &&
                        std::find(given.begin(), given.end(), def) == given.end())
                        given.push_back(def);
        }
        if (given.size() >= 2)
            return std::unexpected(ParseExit{2, "",
                                             usage_error(fmt::format("the argument '{}' cannot be used with '{}'",
                                                                     display_name(*given[1]), display_name(*given[0])),
                                                         current_usage())});
        return std::unexpected(ParseExit{2, "", usage_error("conflicting arguments", current_usage())});
    } catch (const CLI::ArgumentMismatch& e) {
        if (const Parsed* p = selected()) {
            for (const auto& [def, o] : p->options)
                if (o->count() > 1)
                    return std::unexpected(ParseExit{
                        2, "",
                        usage_error(fmt::format("the argument '{}' cannot be used multiple times", display_name(*def)),
                                    current_usage())});
        }
        return std::unexpected(ParseExit{2, "", usage_error(e.what(), current_usage())});
    } catch (const CLI::RequiredError&) {
        const auto rest = app.remaining();
        if (!rest.empty()) {
            const std::string& first = rest.front();
            const std::string message = !first.empty() && first.front() == '-'
                                            ? fmt::format("unexpected argument '{}' found", first)
                                            : fmt::format("unrecognized subcommand '{}'", first);
            return std::unexpected(ParseExit{2, "", usage_error(message, usage_of(nullptr))});
        }
        return std::unexpected(ParseExit{
            2, "", usage_error("'vexlor' requires a subcommand but one was not provided", usage_of(nullptr))});
    } catch (const CLI::ParseError& e) {
        return std::unexpected(ParseExit{2, "", usage_error(e.what(), current_usage())});
    }

    // Anything CLI11 could not place: unknown options, surplus positionals.
    // (CLI11 keeps the "--" that ends the options among them.)
    for (const std::string& extra : app.remaining(false)) {
        const std::string message = !extra.empty() && extra.front() == '-'
                                        ? fmt::format("unexpected argument '{}' found", extra)
                                        : fmt::format("unrecognized subcommand '{}'", extra);
        return std::unexpected(ParseExit{2, "", usage_error(message, usage_of(nullptr))});
    }
    for (const std::string& extra : app.remaining(true)) {
        if (extra == "--") continue;
        return std::unexpected(
            ParseExit{2, "", usage_error(fmt::format("unexpected argument '{}' found", extra), current_usage())});
    }

    if (app.got_subcommand("help")) {
        if (help_names.empty()) return std::unexpected(ParseExit{0, top_help(), ""});
        if (help_names.size() == 1) {
            if (const CommandDef* cmd = find_command(help_names.front()))
                return std::unexpected(ParseExit{0, command_help(*cmd), ""});
            if (help_names.front() == "help") return std::unexpected(ParseExit{0, help_command_help(), ""});
        }
        // The first name that is no subcommand, or the first one past a leaf.
        const std::string& bad =
            help_names.size() == 1 || !find_command(help_names.front()) ? help_names.front() : help_names[1];
        return std::unexpected(
            ParseExit{2, "", usage_error(fmt::format("unrecognized subcommand '{}'", bad), std::string(HELP_USAGE))});
    }

    const Parsed* p = selected();
    if (p == nullptr || p->cmd != first)  // unreachable: the subcommand opens every accepted line
        return std::unexpected(ParseExit{2, "", usage_error("'vexlor' requires a subcommand", usage_of(nullptr))});
    return Cli{read_chart(*p), false};
}

}  // namespace vexlor

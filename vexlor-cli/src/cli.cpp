#include "vexlor/cli.hpp"

#include <fmt/format.h>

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

// The subcommand that prints the help of the others.
constexpr std::string_view HELP_COMMAND = "help";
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
    rows.emplace_back(std::string(HELP_COMMAND), std::string(HELP_ABOUT));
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
// The parser: one pass over the arguments, driven by the command table, then
// the checks on what it collected, in a fixed order.

// What an argument is by its shape alone ("--", which makes the later
// arguments of a subcommand positional values, is looked for before).
enum class Shape : std::uint8_t {
    Long,   // "--name" or "--name=value"
    Short,  // "-x", or a cluster: flags "-Hf", a value "-w80", both "-Hw80"
    Word,   // anything else: a positional value, a subcommand name
};

// An option name never starts with '-', '!', a space or a line feed, so
// "---x", "-!" and "- x" are words. Neither does one start with a digit:
// "-5" and "-1e3" are words too (numbers, or file names).
Shape shape_of(std::string_view a) {
    const auto starts_name = [](char c) { return c != '-' && c != '!' && c != ' ' && c != '\n'; };
    if (a.size() > 2 && a.starts_with("--") && starts_name(a[2])) return Shape::Long;
    if (a.size() > 1 && a[0] == '-' && starts_name(a[1]) && (a[1] < '0' || a[1] > '9')) return Shape::Short;
    return Shape::Word;
}

// A long argument split at its first "=": "--x-range=-5:5" is the name
// "x-range" with the value "-5:5"; no value without "=".
struct LongArg {
    std::string_view name;
    std::optional<std::string_view> value;
};

LongArg split_long(std::string_view a) {
    const std::string_view body = a.substr(2);
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) return {body, std::nullopt};
    return {body.substr(0, eq), body.substr(eq + 1)};
}

// The message of an argument that fits nowhere at the top level.
std::string leftover_message(const std::string& a) {
    return !a.empty() && a.front() == '-' ? fmt::format("unexpected argument '{}' found", a)
                                          : fmt::format("unrecognized subcommand '{}'", a);
}

class Parser {
public:
    explicit Parser(std::span<const std::string> args) : args_(args) {}

    std::expected<Cli, ParseExit> parse() {
        if (auto exit = read_top()) return std::unexpected(std::move(*exit));
        return check();
    }

private:
    // The next argument: the rest of a short cluster read again as one more
    // argument ("-Hf" is "-H" then "-f"), else the next on the command line.
    bool take(std::string& out) {
        if (pending_) {
            out = std::move(*pending_);
            pending_.reset();
            return true;
        }
        if (next_ >= args_.size()) return false;
        out = args_[next_++];
        return true;
    }

    // After a flag in a cluster, the rest of the cluster: "-Hf" leaves "-f".
    void read_rest(const std::string& cluster) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        // A false positive of GCC 12 at -O3 inside inlined std::string code: nothing overlaps.
        if (cluster.size() > 2) pending_ = "-" + cluster.substr(2);
#pragma GCC diagnostic pop
    }

    // The top level: --help, -V/--version and the subcommand. Words and
    // options that belong nowhere are kept for the report.
    std::optional<ParseExit> read_top() {
        bool words_only = false;
        std::string a;
        for (;;) {
            const bool at_start = next_ == 0 && !pending_;
            if (!take(a)) return std::nullopt;
            if (cmd_ == nullptr && !help_cmd_) {
                const CommandDef* cmd = find_command(a);
                if (words_only && (cmd != nullptr || a == HELP_COMMAND)) {
                    // Read past, not taken as the line's subcommand (even its
                    // --help): the "--" before it is the error.
                    skim(cmd, false);
                    continue;
                }
                if (cmd != nullptr) {
                    if (auto exit = read_command(*cmd, at_start)) return exit;
                    continue;
                }
                if (a == HELP_COMMAND) {
                    read_help();
                    continue;
                }
            }
            if (!words_only && a == "--") {
                top_extras_.push_back(a);
                words_only = true;
                continue;
            }
            // --help and --version are answered whatever value is attached.
            const Shape shape = words_only ? Shape::Word : shape_of(a);
            if (shape == Shape::Long && split_long(a).name == HELP_FLAG.long_name) {
                help_ = true;
            } else if (shape == Shape::Long && split_long(a).name == VERSION_FLAG.long_name) {
                version_ = true;
            } else if (shape == Shape::Short && a[1] == VERSION_FLAG.short_name) {
                version_ = true;
                read_rest(a);
            } else {
                top_extras_.push_back(a);
            }
        }
    }

    // A subcommand's arguments, up to the end of the line or up to a "--"
    // after its positional value (the rest is read at the top level again).
    // A subcommand named after other arguments only looks for --help: the
    // arguments before it are the error, reported after the help.
    std::optional<ParseExit> read_command(const CommandDef& cmd, bool first) {
        cmd_ = &cmd;
        first_ = first;
        for_each_option(cmd, [&](const OptionDef& o) { options_.push_back(&o); });
        values_.resize(options_.size());
        if (!first) {
            skim(&cmd, true);
            return std::nullopt;
        }
        std::string a;
        bool words_only = false;
        while (take(a)) {
            if (!words_only && a == "--") {
                if (!values_[positional()].empty()) return std::nullopt;
                command_extras_.push_back(a);
                words_only = true;
                continue;
            }
            switch (words_only ? Shape::Word : shape_of(a)) {
                case Shape::Long: {
                    const LongArg l = split_long(a);
                    if (l.name == HELP_FLAG.long_name) {
                        // Answered at once, unless written with a value.
                        (l.value ? help_ : help_now_) = true;
                        break;
                    }
                    const OptionDef* o = find_long(l.name);
                    if (o == nullptr) {
                        command_extras_.push_back(a);
                    } else if (o->kind == Kind::Flag) {
                        if (l.value)
                            return refuse(
                                usage_error(fmt::format("unexpected value '{}' for '--{}' found; no more were expected",
                                                        *l.value, o->long_name),
                                            usage_of(cmd_)));
                        record(*o, {});
                    } else if (l.value) {
                        record(*o, std::string(*l.value));
                    } else if (auto exit = take_value(*o, fmt::format("--{}", o->long_name))) {
                        return exit;
                    }
                    break;
                }
                case Shape::Short: {
                    const OptionDef* o = find_short(a[1]);
                    std::string_view rest = std::string_view(a).substr(2);
                    if (o == nullptr) {
                        command_extras_.push_back(a);
                    } else if (o->kind == Kind::Flag) {
                        record(*o, {});
                        read_rest(a);
                    } else if (!rest.empty()) {
                        // "-w80" and "-w=80" alike; "-d=" is the empty value.
                        if (rest.front() == '=') rest.remove_prefix(1);
                        record(*o, std::string(rest));
                    } else if (auto exit = take_value(*o, fmt::format("-{}", o->short_name))) {
                        return exit;
                    }
                    break;
                }
                default:
                    if (values_[positional()].empty())
                        record(*options_[positional()], a);
                    else
                        command_extras_.push_back(a);
                    break;
            }
        }
        return std::nullopt;
    }

    // The arguments of a subcommand (`help` when `cmd` is none) that cannot
    // be the line's answer, as far as the subcommand would read them: only
    // its --help counts, and only when `help` is set.
    void skim(const CommandDef* cmd, bool help) {
        bool names = cmd != nullptr;  // a chart subcommand gives the rest back at its first "--"
        bool words_only = false;
        std::string a;
        while (take(a)) {
            if (!words_only && a == "--") {
                if (names) return;
                words_only = true;
                continue;
            }
            const Shape shape = words_only ? Shape::Word : shape_of(a);
            if (shape == Shape::Word)
                names = true;
            else if (help && shape == Shape::Long && split_long(a).name == HELP_FLAG.long_name)
                help_ = true;
        }
    }

    // The `help` subcommand's arguments: the names of subcommands.
    void read_help() {
        help_cmd_ = true;
        bool words_only = false;
        std::string a;
        while (take(a)) {
            if (!words_only && a == "--") {
                if (!help_names_.empty()) return;
                command_extras_.push_back(a);
                words_only = true;
                continue;
            }
            const Shape shape = words_only ? Shape::Word : shape_of(a);
            if (shape == Shape::Word)
                help_names_.push_back(a);
            else if (shape == Shape::Long && split_long(a).name == HELP_FLAG.long_name)
                help_ = true;
            else
                command_extras_.push_back(a);
        }
    }

    // A value written as the next argument, which must be there and must not
    // look like an option; `written` is how the option was typed ("-w",
    // "--width"), for the tip to attach the value instead (--x-range=-5:5).
    std::optional<ParseExit> take_value(const OptionDef& o, const std::string& written) {
        const std::string missing = fmt::format("a value is required for '{}' but none was supplied", display_name(o));
        if (next_ >= args_.size()) return refuse(usage_error(missing, usage_of(cmd_)));
        const std::string& value = args_[next_];
        if (!value.empty() && value.front() == '-')
            return refuse(usage_error(missing, usage_of(cmd_),
                                      fmt::format("to pass '{}' as a value, use '{}={}'", value, written, value)));
        record(o, value);
        ++next_;
        return std::nullopt;
    }

    // A usage error found while reading; a --help before it still wins.
    std::optional<ParseExit> refuse(std::string error) const {
        if (help_now_) return ParseExit{0, command_help(*cmd_), ""};
        return ParseExit{2, "", std::move(error)};
    }

    const OptionDef* find_long(std::string_view name) const {
        for (const OptionDef* o : options_)
            if (!o->long_name.empty() && o->long_name == name) return o;
        return nullptr;
    }
    const OptionDef* find_short(char c) const {
        for (const OptionDef* o : options_)
            if (o->short_name != 0 && o->short_name == c) return o;
        return nullptr;
    }
    // The index of the subcommand's positional option (FILE or NAME).
    std::size_t positional() const {
        for (std::size_t i = 0; i < options_.size(); ++i)
            if (options_[i]->long_name.empty()) return i;
        return 0;  // every subcommand has one
    }
    std::size_t index_of(const OptionDef& o) const {
        return static_cast<std::size_t>(std::find(options_.begin(), options_.end(), &o) - options_.begin());
    }
    void record(const OptionDef& o, std::string value) {
        auto& values = values_[index_of(o)];
        if (values.empty()) given_.push_back(&o);
        values.push_back(std::move(value));
    }

    // What the pass collected, checked in this order: help asked for among
    // the subcommand's options, the version, each option's values in the
    // order of the table (then whether it was given twice), help asked for
    // elsewhere, a missing subcommand, the two pairs of options that exclude
    // each other, and the arguments that belong nowhere.
    std::expected<Cli, ParseExit> check() const {
        if (help_now_) return std::unexpected(ParseExit{0, command_help(*cmd_), ""});
        if (version_) return std::unexpected(ParseExit{0, fmt::format("vexlor {}\n", VERSION), ""});
        for (std::size_t i = 0; i < options_.size(); ++i) {
            const OptionDef& o = *options_[i];
            for (const std::string& value : values_[i]) {
                const auto cause = check_value(o.kind, value);
                if (!cause) continue;
                if (*cause == INVALID_UTF8) return fail(*cause, usage_of(cmd_));
                return fail(fmt::format("invalid value '{}' for '{}': {}", value, display_name(o), *cause),
                            usage_of(cmd_));
            }
            if (values_[i].size() > 1)
                return fail(fmt::format("the argument '{}' cannot be used multiple times", display_name(o)),
                            usage_of(cmd_));
        }
        if (help_)
            return std::unexpected(ParseExit{0,
                                             cmd_        ? command_help(*cmd_)
                                             : help_cmd_ ? help_command_help()
                                                         : top_help(),
                                             ""});
        if (cmd_ == nullptr && !help_cmd_) {
            if (!top_extras_.empty()) return fail(leftover_message(top_extras_.front()), usage_of(nullptr));
            return fail("'vexlor' requires a subcommand but one was not provided", usage_of(nullptr));
        }
        for (const auto& [one, other] : EXCLUSIVE) {
            const auto first = std::find_if(given_.begin(), given_.end(),
                                            [&](const OptionDef* o) { return o->id == one || o->id == other; });
            const auto second =
                first == given_.end() ? given_.end() : std::find_if(first + 1, given_.end(), [&](const OptionDef* o) {
                    return o->id == one || o->id == other;
                });
            if (second != given_.end())
                return fail(fmt::format("the argument '{}' cannot be used with '{}'", display_name(**second),
                                        display_name(**first)),
                            usage_of(cmd_));
        }
        if (!top_extras_.empty()) return fail(leftover_message(top_extras_.front()), usage_of(nullptr));
        const std::string usage = help_cmd_ ? std::string(HELP_USAGE) : usage_of(cmd_);
        for (const std::string& extra : command_extras_)
            if (extra != "--") return fail(fmt::format("unexpected argument '{}' found", extra), usage);
        if (help_cmd_) return std::unexpected(help_for(help_names_));
        if (!first_)  // unreachable: whatever comes before a subcommand was reported above
            return fail("'vexlor' requires a subcommand", usage_of(nullptr));
        return Cli{read_chart(), false};
    }

    static std::unexpected<ParseExit> fail(std::string_view message, std::string_view usage) {
        return std::unexpected(ParseExit{2, "", usage_error(message, usage)});
    }

    // The answer of `help` with these names.
    static ParseExit help_for(const std::vector<std::string>& names) {
        if (names.empty()) return {0, top_help(), ""};
        if (names.size() == 1) {
            if (const CommandDef* cmd = find_command(names.front())) return {0, command_help(*cmd), ""};
            if (names.front() == HELP_COMMAND) return {0, help_command_help(), ""};
        }
        // The first name that is no subcommand, or the first one past a leaf.
        const std::string& bad = names.size() == 1 || !find_command(names.front()) ? names.front() : names[1];
        return {2, "", usage_error(fmt::format("unrecognized subcommand '{}'", bad), HELP_USAGE)};
    }

    // ---- reading the checked values into the option structures ----

    const std::string* value(std::string_view id) const {
        for (std::size_t i = 0; i < options_.size(); ++i)
            if (options_[i]->id == id && !values_[i].empty()) return &values_[i].front();
        return nullptr;
    }
    bool flag(std::string_view id) const { return value(id) != nullptr; }
    std::optional<std::string> text(std::string_view id) const {
        if (const std::string* v = value(id)) return *v;
        return std::nullopt;
    }
    template <class T>
    std::optional<T> number(std::string_view id, std::uint64_t max) const {
        if (const std::string* v = value(id)) return static_cast<T>(*parse_unsigned(*v, max));
        return std::nullopt;
    }
    std::pair<std::uint16_t, std::uint16_t> size() const {
        const std::string* v = value("size");
        return v ? *parse_size(*v) : DEFAULT_EXPORT_SIZE;
    }

    // The output options every subcommand has: the cell size, --static,
    // --out and --size.
    template <class A>
    void read_output(A& a) const {
        a.width = number<std::uint16_t>("width", 65535);
        a.height = number<std::uint16_t>("height", 65535);
        a.static_mode = flag("static_mode");
        a.out = text("out");
        a.size = size();
    }

    Args read_args() const {
        Args a;
        a.file = text("file");
        a.delimiter = text("delimiter");
        a.header = flag("header");
        read_output(a);
        a.range_slider = flag("range_slider");
        a.follow = flag("follow");
        a.window = number<std::size_t>("window", UINT64_MAX);
        if (const std::string* v = value("last")) a.last = *parse_span(*v);
        a.title = text("title");
        a.x_title = text("x_title");
        a.y_title = text("y_title");
        if (const std::string* v = value("x_range")) a.x_range = *parse_range(*v);
        if (const std::string* v = value("y_range")) a.y_range = *parse_range(*v);
        a.log_x = flag("log_x");
        a.log_y = flag("log_y");
        return a;
    }

    Chart read_chart() const {
        switch (cmd_->id) {
            case CommandId::Line:
                return chart::Line{read_args()};
            case CommandId::Scatter:
                return chart::Scatter{read_args()};
            case CommandId::Step:
                return chart::Step{read_args()};
            case CommandId::Box:
                return chart::Box{read_args()};
            case CommandId::Bar:
                return chart::Bar{{read_args(), flag("horizontal"), flag("stack"), flag("group")}};
            case CommandId::Hist: {
                HistArgs h{read_args(), number<std::size_t>("bins", UINT64_MAX), std::nullopt};
                if (const std::string* v = value("bin_width")) h.bin_width = *parse_f64(*v);
                return chart::Hist{std::move(h)};
            }
            case CommandId::Dag: {
                DagArgs d;
                d.file = text("file");
                d.rankdir = text("rankdir");
                read_output(d);
                return chart::Dag{std::move(d)};
            }
            case CommandId::Example:
                break;
        }
        ExampleArgs e;
        e.name = text("name");
        e.list = flag("list");
        read_output(e);
        e.frames = number<std::uint32_t>("frames", 4294967295u).value_or(300);
        e.fps = number<std::uint32_t>("fps", 4294967295u).value_or(30);
        return chart::Example{std::move(e)};
    }

    // The pairs of options that exclude each other, checked in this order.
    static constexpr std::pair<std::string_view, std::string_view> EXCLUSIVE[] = {{"window", "last"},
                                                                                  {"stack", "group"}};

    std::span<const std::string> args_;
    std::size_t next_ = 0;                // the next command-line argument to take
    std::optional<std::string> pending_;  // the rest of a short cluster, taken before it

    const CommandDef* cmd_ = nullptr;               // the chart, dag or example subcommand
    bool first_ = false;                            // ... named by the first argument
    bool help_cmd_ = false;                         // the `help` subcommand
    std::vector<const OptionDef*> options_;         // cmd_'s options in the table's order
    std::vector<std::vector<std::string>> values_;  // per option, each value given ("" for a flag)
    std::vector<const OptionDef*> given_;           // options in the order first given
    std::vector<std::string> help_names_;           // the names after `help`
    std::vector<std::string> top_extras_;           // top-level arguments that belong nowhere
    std::vector<std::string> command_extras_;       // the subcommand's arguments that belong nowhere
    bool help_now_ = false;                         // --help among the subcommand's options
    bool help_ = false;                             // --help anywhere else (or written with a value)
    bool version_ = false;                          // -V or --version at the top level
};

}  // namespace

std::expected<Cli, ParseExit> parse_cli(std::span<const std::string> args) {
    if (args.empty()) return std::unexpected(ParseExit{2, "", top_help()});
    return Parser(args).parse();
}

}  // namespace vexlor

#include "vexlor/cli.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "vexlor_core/fatal.hpp"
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
// The command tree as data, in the order the help lists it. CLI11 owns the
// syntax, the help layout and the wording of its own errors; the table gives
// it each option's names, value name, default, help text and value check.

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
    std::string_view names;       // as CLI11 takes them: "-d,--delimiter", "--static", or a positional's id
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
    {"file", "FILE", Kind::Path, "", "Input file; \"-\" or absent reads stdin"},
    {"-d,--delimiter", "DELIMITER", Kind::Text, "",
     "Field delimiter: a single character, \"tab\", or \"space\" (default: auto-detect)"},
    {"-H,--header", "", Kind::Flag, "", "Treat the first row as series names"},
    {"-w,--width", "WIDTH", Kind::U16, "", WIDTH_HELP},
    {"-h,--height", "HEIGHT", Kind::U16, "", HEIGHT_HELP},
    {"--static", "", Kind::Flag, "", STATIC_HELP},
    {"--range-slider", "", Kind::Flag, "",
     "Show a range slider under the chart (drag its handles/window to zoom the x axis)"},
    {"-f,--follow", "", Kind::Flag, "",
     "Keep reading rows as they arrive and append them live. Needs piped input and an interactive terminal: "
     "`tail -f app.log | vexlor line -f`"},
    {"--window", "N", Kind::USize, "",
     "With --follow: keep the view on the last N samples. Press f to go live again after dragging the range "
     "slider back"},
    {"--last", "SPAN", Kind::Span, "",
     "With --follow: keep the view on the last span of x — 30s, 5m, 2h, 1d, or a bare number in x units"},
    {"--title", "TITLE", Kind::Text, "", "Chart title, drawn above the plot"},
    {"--x-title", "X_TITLE", Kind::Text, "", "x axis title, drawn under its tick labels"},
    {"--y-title", "Y_TITLE", Kind::Text, "", "y axis title, drawn rotated in the left margin"},
    {"--x-range", "X_RANGE", Kind::Range, "",
     "Pin the x extent, as LO:HI (e.g. -5:5). Zoom and pan still work from there; without it the axis fits the "
     "data"},
    {"--y-range", "Y_RANGE", Kind::Range, "", "Pin the y extent, as LO:HI"},
    {"--log-x", "", Kind::Flag, "", "Scale the x axis by log10 (ignored on a categorical axis)"},
    {"--log-y", "", Kind::Flag, "", "Scale the y axis by log10"},
    {"--out", "OUT", Kind::Path, "", OUT_HELP},
    {"--size", "SIZE", Kind::Size, DEFAULT_EXPORT_SIZE_TEXT, SIZE_HELP},
};

constexpr OptionDef BAR_OPTIONS[] = {
    {"--horizontal", "", Kind::Flag, "", "Lay the bars along x instead of y (readable for long category labels)"},
    {"--stack", "", Kind::Flag, "", "Stack the series on top of one another"},
    {"--group", "", Kind::Flag, "", "Draw the series side by side within each position"},
};

constexpr OptionDef HIST_OPTIONS[] = {
    {"--bins", "BINS", Kind::USize, "", "Number of bins (default: chosen from the data's spread)"},
    {"--bin-width", "BIN_WIDTH", Kind::F64, "", "Bin width (default: chosen from the data's spread)"},
};

constexpr OptionDef DAG_OPTIONS[] = {
    {"file", "FILE", Kind::Path, "", "DOT file; \"-\" or absent reads stdin"},
    {"--rankdir", "RANKDIR", Kind::Text, "",
     "Flow direction: \"tb\" (top to bottom) or \"lr\" (left to right); default: whatever the file's rankdir "
     "says, else tb"},
    {"-w,--width", "WIDTH", Kind::U16, "", WIDTH_HELP},
    {"-h,--height", "HEIGHT", Kind::U16, "", HEIGHT_HELP},
    {"--static", "", Kind::Flag, "", STATIC_HELP},
    {"--out", "OUT", Kind::Path, "", OUT_HELP},
    {"--size", "SIZE", Kind::Size, DEFAULT_EXPORT_SIZE_TEXT, SIZE_HELP},
};

constexpr OptionDef EXAMPLE_OPTIONS[] = {
    {"name", "NAME", Kind::Text, "", "Example name; omit to list the available examples"},
    {"--list", "", Kind::Flag, "", "List the available examples"},
    {"-w,--width", "WIDTH", Kind::U16, "", WIDTH_HELP},
    {"-h,--height", "HEIGHT", Kind::U16, "", HEIGHT_HELP},
    {"--static", "", Kind::Flag, "", STATIC_HELP},
    {"--out", "OUT", Kind::Path, "",
     "Export to a file instead of the terminal: .mp4/.gif/.webm records the animation, .png takes one frame "
     "(needs ffmpeg on PATH)"},
    {"--size", "SIZE", Kind::Size, DEFAULT_EXPORT_SIZE_TEXT, SIZE_HELP},
    {"--frames", "FRAMES", Kind::U32, "300", "Frames to record with --out (at --fps; 300 @ 30 fps ≈ 10 s)"},
    {"--fps", "FPS", Kind::U32, "30", "Frame rate for --out recordings"},
};

// The pairs of options that exclude each other, where a subcommand has both.
constexpr std::pair<std::string_view, std::string_view> EXCLUSIVE[] = {{"--window", "--last"}, {"--stack", "--group"}};

// Which structure a subcommand's options are read into.
enum class CommandId : std::uint8_t { Line, Scatter, Bar, Step, Hist, Box, Dag, Example };

struct CommandDef {
    CommandId id;
    std::string_view name;
    std::string_view about;
    std::span<const OptionDef> common;  // the shared chart options, or this command's own
    std::span<const OptionDef> extra;   // options after the common ones
};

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

// ---------------------------------------------------------------------------
// Building the CLI11 tree.

// Why a value is refused (the message CLI11 shows after the option's name),
// or empty when it is valid for `kind`. The messages carry the value as
// typed, so that the error names both the option and the value.
std::string check_value(Kind kind, const std::string& value) {
    if (kind == Kind::Path) return {};
    if (!vexlor_core::is_valid_utf8(value)) return fmt::format("not valid UTF-8: '{}'", value);
    const auto whole = [&](std::uint64_t max, std::string_view range) {
        return parse_unsigned(value, max) ? std::string() : fmt::format("expected {}, got '{}'", range, value);
    };
    const auto error_of = [](const auto& parsed) { return parsed ? std::string() : parsed.error(); };
    switch (kind) {
        case Kind::U16:
            return whole(UINT16_MAX, "a whole number from 0 to 65535");
        case Kind::U32:
            return whole(UINT32_MAX, "a whole number from 0 to 4294967295");
        case Kind::USize:
            return whole(SIZE_MAX, "a whole number");
        case Kind::F64:
            return parse_f64(value) ? std::string() : fmt::format("expected a number, got '{}'", value);
        case Kind::Size:
            return error_of(parse_size(value));
        case Kind::Span:
            return error_of(parse_span(value));
        case Kind::Range:
            return error_of(parse_range(value));
        default:
            return {};
    }
}

void add_options(CLI::App& sub, std::span<const OptionDef> options) {
    for (const OptionDef& o : options) {
        CLI::Option* opt = nullptr;
        if (o.kind == Kind::Flag) {
            opt = sub.add_flag(std::string(o.names));
        } else {
            // Values stay text here and are read back after the parse
            // (Reader), so each option needs only its check.
            opt = sub.add_option(std::string(o.names))->type_name(std::string(o.value_name));
            opt->check(CLI::Validator([kind = o.kind](std::string& v) { return check_value(kind, v); }, ""));
            if (!o.default_text.empty()) opt->default_str(std::string(o.default_text));
        }
        opt->description(std::string(o.help));
    }
    for (const auto& [one, other] : EXCLUSIVE) {
        CLI::Option* a = sub.get_option_no_throw(std::string(one));
        CLI::Option* b = sub.get_option_no_throw(std::string(other));
        if (a != nullptr && b != nullptr) a->excludes(b);
    }
}

// CLI11's own error text, with what was typed in it made safe: control
// characters escaped, so an argument can neither send escapes to the
// terminal nor split the line.
std::string failure_message(const CLI::App* app, const CLI::Error& e) {
    const std::string plain = CLI::FailureMessage::simple(app, e);
    const std::string_view what = e.what();
    return vexlor_core::quote(what, vexlor_core::QuoteStyle::Bare) + plain.substr(what.size());
}

// The whole command: the eight subcommands, then `help`, which names others.
struct Tree {
    CLI::App app{std::string(ABOUT), "vexlor"};
    std::vector<std::string> help_names;

    explicit Tree(std::span<const std::string> args) {
        // Set before the subcommands, which inherit them: --help is the only
        // help flag (-h is --height), and a flag takes no value ("--header=0"
        // is refused rather than read as off).
        app.set_help_flag("--help", "Print help");
        app.option_defaults()->disable_flag_override();
        app.failure_message(failure_message);
        app.set_version_flag("-V,--version", fmt::format("vexlor {}", VERSION), "Print version");
        app.require_subcommand(1);
        app.get_formatter()->column_width(34);
        std::vector<std::string> names;
        for (const auto& cmd : COMMANDS) {
            CLI::App* sub = app.add_subcommand(std::string(cmd.name), std::string(cmd.about));
            // Only a subcommand named on the line can be parsed or asked for
            // its help: the others need no options, which keeps start-up
            // cheap (the whole tree costs about 0.2 ms).
            if (std::find(args.begin(), args.end(), cmd.name) != args.end()) {
                add_options(*sub, cmd.common);
                add_options(*sub, cmd.extra);
            }
            names.emplace_back(cmd.name);
        }
        names.emplace_back("help");
        app.add_subcommand("help", "Print this message or the help of the given subcommand(s)")
            ->add_option("commands", help_names, "Print help for the subcommand(s)")
            ->type_name("COMMAND")
            ->check(CLI::IsMember(names));
    }

    // The answer of `help` with the names it was given.
    std::string help_of_names() const {
        if (help_names.empty()) return app.get_formatter()->make_help(&app, "vexlor", CLI::AppFormatMode::Normal);
        std::string out;
        for (const std::string& name : help_names) out += app.get_subcommand(name)->help("vexlor");
        return out;
    }
};

// What CLI11 would otherwise misread, refused or mended before it parses:
// - an option typed without its value takes the next argument whatever it
//   is: one that begins with "-" is refused, it must be attached
//   (--x-range=-5:5);
// - "--title=" is the empty value (CLI11 would take the next argument);
// - a cluster of short options goes on only with more of them: CLI11 reads
//   the rest of "-H=1" as "-=1", of "-H-5" as "--5", of "-H!" as a file "-!".
// Returns the arguments reversed, as CLI11 takes them.
std::vector<std::string> prepare(const CLI::App& app, std::span<const std::string> args) {
    std::vector<std::string> out;
    const CLI::App* sub = nullptr;  // the subcommand whose options the arguments are
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        out.push_back(a);
        if (sub == nullptr) {
            if (find_command(a) != nullptr) sub = app.get_subcommand(a);
            continue;
        }
        const CLI::Option* takes_next = nullptr;  // the option that reads the next argument as its value
        if (a.starts_with("--")) {
            const std::size_t eq = a.find('=');
            const CLI::Option* o = sub->get_option_no_throw(a.substr(0, eq));
            if (o == nullptr || o->get_items_expected_min() == 0) continue;
            if (eq == std::string::npos) {
                takes_next = o;
            } else if (eq + 1 == a.size()) {
                out.back().pop_back();
                out.emplace_back();
            }
        } else if (a.size() > 1 && a.front() == '-') {
            for (std::size_t k = 1; k < a.size(); ++k) {
                const CLI::Option* o = sub->get_option_no_throw(std::string{'-', a[k]});
                if (o == nullptr && k > 1) throw CLI::ExtrasError({a});
                if (o == nullptr) break;  // a negative number, or an unknown option CLI11 reports
                if (o->get_items_expected_min() == 0) continue;
                if (k + 1 == a.size()) takes_next = o;
                break;
            }
        }
        if (takes_next != nullptr && i + 1 < args.size() && args[i + 1].starts_with('-')) {
            const std::string name = takes_next->get_name();
            throw CLI::ValidationError(
                name, fmt::format("a value that begins with \"-\" must be attached, as in {}={}", name, args[i + 1]));
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

ParseExit exit_of(const CLI::App& app, const CLI::Error& e) {
    std::ostringstream out, err;
    const int code = app.exit(e, out, err);
    return {code == 0 ? 0 : 2, out.str(), err.str()};
}

// ---------------------------------------------------------------------------
// Reading the checked values back into the option structures.

class Reader {
public:
    explicit Reader(const CLI::App& sub) : sub_(sub) {}

    Chart chart(CommandId id) const {
        switch (id) {
            case CommandId::Line:
                return chart::Line{args()};
            case CommandId::Scatter:
                return chart::Scatter{args()};
            case CommandId::Step:
                return chart::Step{args()};
            case CommandId::Box:
                return chart::Box{args()};
            case CommandId::Bar:
                return chart::Bar{{args(), flag("--horizontal"), flag("--stack"), flag("--group")}};
            case CommandId::Hist: {
                HistArgs h{args(), number<std::size_t>("--bins"), std::nullopt};
                if (const std::string* v = value("--bin-width")) h.bin_width = *parse_f64(*v);
                return chart::Hist{std::move(h)};
            }
            case CommandId::Dag: {
                DagArgs d;
                d.file = text("file");
                d.rankdir = text("--rankdir");
                output(d);
                return chart::Dag{std::move(d)};
            }
            case CommandId::Example:
                break;
        }
        ExampleArgs e;
        e.name = text("name");
        e.list = flag("--list");
        output(e);
        e.frames = number<std::uint32_t>("--frames").value_or(300);
        e.fps = number<std::uint32_t>("--fps").value_or(30);
        return chart::Example{std::move(e)};
    }

private:
    const std::string* value(std::string_view name) const {
        const CLI::Option* o = sub_.get_option_no_throw(std::string(name));
        return o != nullptr && o->count() > 0 ? &o->results().front() : nullptr;
    }
    bool flag(std::string_view name) const { return value(name) != nullptr; }
    std::optional<std::string> text(std::string_view name) const {
        if (const std::string* v = value(name)) return *v;
        return std::nullopt;
    }
    template <class T>
    std::optional<T> number(std::string_view name) const {
        if (const std::string* v = value(name))
            return static_cast<T>(*parse_unsigned(*v, std::numeric_limits<T>::max()));
        return std::nullopt;
    }

    // The output options every subcommand has: the cell size, --static,
    // --out and --size.
    template <class A>
    void output(A& a) const {
        a.width = number<std::uint16_t>("--width");
        a.height = number<std::uint16_t>("--height");
        a.static_mode = flag("--static");
        a.out = text("--out");
        if (const std::string* v = value("--size")) a.size = *parse_size(*v);
    }

    Args args() const {
        Args a;
        a.file = text("file");
        a.delimiter = text("--delimiter");
        a.header = flag("--header");
        output(a);
        a.range_slider = flag("--range-slider");
        a.follow = flag("--follow");
        a.window = number<std::size_t>("--window");
        if (const std::string* v = value("--last")) a.last = *parse_span(*v);
        a.title = text("--title");
        a.x_title = text("--x-title");
        a.y_title = text("--y-title");
        if (const std::string* v = value("--x-range")) a.x_range = *parse_range(*v);
        if (const std::string* v = value("--y-range")) a.y_range = *parse_range(*v);
        a.log_x = flag("--log-x");
        a.log_y = flag("--log-y");
        return a;
    }

    const CLI::App& sub_;
};

}  // namespace

std::expected<Cli, ParseExit> parse_cli(std::span<const std::string> args) {
    Tree tree(args);
    if (args.empty()) return std::unexpected(ParseExit{2, "", tree.app.help()});
    try {
        std::vector<std::string> reversed = prepare(tree.app, args);
        tree.app.parse(reversed);
    } catch (const CLI::RequiredError& e) {
        // "vexlor plot": name the word that is no subcommand, not only that one is missing.
        const std::vector<std::string> rest = tree.app.remaining();
        return std::unexpected(rest.empty() ? exit_of(tree.app, e) : exit_of(tree.app, CLI::ExtrasError(rest)));
    } catch (const CLI::ParseError& e) {
        return std::unexpected(exit_of(tree.app, e));
    }
    if (tree.app.got_subcommand("help")) return std::unexpected(ParseExit{0, tree.help_of_names(), ""});
    for (const auto& cmd : COMMANDS)
        if (tree.app.got_subcommand(std::string(cmd.name)))
            return Cli{Reader(*tree.app.get_subcommand(std::string(cmd.name))).chart(cmd.id), false};
    vexlor_core::fatal("the command line parsed without a subcommand");
}

}  // namespace vexlor

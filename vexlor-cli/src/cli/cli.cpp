#include "vexlor/cli.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <tuple>

#include "vexlor_core/fatal.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor {

const Args* common_args(const Chart& chart) {
    return std::visit(
        [](const auto& c) -> const Args* {
            if constexpr (ChartCommand<std::decay_t<decltype(c)>>)
                return &common(c.args);
            else
                return nullptr;
        },
        chart);
}

namespace {

// ---------------------------------------------------------------------------
// Typed text in messages, and the number syntax of the values.

// A typed text as a message shows it: whole up to QUOTED_CHARS_MAX
// characters, else cut there with "…", so that a huge argument still gives a
// short line. (Control characters are escaped when the line is written.)
std::string shown(std::string_view typed) {
    std::size_t pos = 0;
    for (std::size_t chars = 0; pos < typed.size(); ++chars) {
        if (chars == vexlor_core::QUOTED_CHARS_MAX) return std::string(typed.substr(0, pos)) + "\u2026";
        (void)vexlor_core::decode_next(typed, pos);
    }
    return std::string(typed);
}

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

namespace {

// ---------------------------------------------------------------------------
// Reading a typed value: each reader gives the value or why the text is
// refused, quoting it.

template <class T>
using Read = std::expected<T, std::string>;

Read<std::string> path(const std::string& typed) { return typed; }

Read<std::string> text(const std::string& typed) {
    if (!vexlor_core::is_valid_utf8(typed))
        return std::unexpected(fmt::format("'{}' is not valid UTF-8", shown(typed)));
    return typed;
}

// A value the program parses itself, which must be UTF-8 first.
template <auto parse>
auto parsed(const std::string& typed) -> decltype(parse(typed)) {
    if (auto t = text(typed); !t) return std::unexpected(std::move(t.error()));
    return parse(typed);
}

template <class T>
Read<T> whole_number(const std::string& typed) {
    constexpr std::uint64_t MAX = std::numeric_limits<T>::max();
    if (const auto v = parse_unsigned(typed, MAX)) return static_cast<T>(*v);
    if (MAX == std::numeric_limits<std::uint64_t>::max())
        return std::unexpected(fmt::format("expected a whole number, got '{}'", shown(typed)));
    return std::unexpected(fmt::format("expected a whole number from 0 to {}, got '{}'", MAX, shown(typed)));
}

Read<double> number(const std::string& typed) {
    if (const auto v = parse_f64(typed)) return *v;
    return std::unexpected(fmt::format("expected a number, got '{}'", shown(typed)));
}

// ---------------------------------------------------------------------------
// The options of each subcommand, bound to their fields, in the order the
// help lists them.

// A refusal worded in full here; CLI11 shows it as it is.
CLI::ValidationError refusal(std::string message) { return CLI::ValidationError(std::move(message)); }

// An option (names such as "-w,--width") or a positional (a bare id) that
// reads its text with `read` into `field`. A refused value is named by the
// option's long name, or a positional by its command and value name
// ("example name").
template <class Field, class ReadFn>
CLI::Option* value(CLI::App& cmd, const std::string& names, std::string_view value_name, std::string_view help,
                   Field& field, ReadFn read) {
    const std::string label = names.starts_with('-')
                                  ? names.substr(names.rfind(',') + 1)
                                  : fmt::format("{} {}", cmd.get_name(), vexlor_core::to_ascii_lower(value_name));
    const auto store = [&field, read, label](const std::string& typed) {
        auto v = read(typed);
        if (!v) throw refusal(fmt::format("{}: {}", label, v.error()));
        field = std::move(*v);
    };
    return cmd.add_option_function<std::string>(names, store, std::string(help))->type_name(std::string(value_name));
}

constexpr std::string_view WIDTH_HELP = "Plot width in terminal cells (default: terminal width)";
constexpr std::string_view HEIGHT_HELP = "Plot height in terminal cells (default: terminal height minus 2)";
constexpr std::string_view STATIC_HELP = "Render one frame and exit (default when stdout is not a terminal)";
constexpr std::string_view OUT_HELP = "Export to a file instead of the terminal (.png; needs ffmpeg on PATH)";
constexpr std::string_view SIZE_HELP = "Export frame size as WxH pixels (only with --out)";

// The terminal cell size and --static, which every subcommand has.
template <class A>
void add_cells(CLI::App& cmd, A& a) {
    value(cmd, "-w,--width", "WIDTH", WIDTH_HELP, a.width, whole_number<std::uint16_t>);
    value(cmd, "-h,--height", "HEIGHT", HEIGHT_HELP, a.height, whole_number<std::uint16_t>);
    cmd.add_flag("--static", a.static_mode, std::string(STATIC_HELP));
}

void add_size(CLI::App& cmd, std::pair<std::uint16_t, std::uint16_t>& size) {
    value(cmd, "--size", "SIZE", SIZE_HELP, size, parsed<parse_size>)
        ->default_str(std::string(DEFAULT_EXPORT_SIZE_TEXT));
}

void add_options(CLI::App& cmd, Args& a) {
    value(cmd, "file", "FILE", "Input file; \"-\" or absent reads stdin", a.file, path);
    value(cmd, "-d,--delimiter", "DELIMITER",
          "Field delimiter: a single character, \"tab\", or \"space\" (default: auto-detect)", a.delimiter, text);
    cmd.add_flag("-H,--header", a.header, "Treat the first row as series names");
    add_cells(cmd, a);
    cmd.add_flag("--range-slider", a.range_slider,
                 "Show a range slider under the chart (drag its handles/window to zoom the x axis)");
    cmd.add_flag("-f,--follow", a.follow,
                 "Keep reading rows as they arrive and append them live. Needs piped input and an interactive "
                 "terminal: `tail -f app.log | vexlor line -f`");
    CLI::Option* window = value(cmd, "--window", "N",
                                "With --follow: keep the view on the last N samples. Press f to go live again after "
                                "dragging the range slider back",
                                a.window, whole_number<std::size_t>);
    window->excludes(value(cmd, "--last", "SPAN",
                           "With --follow: keep the view on the last span of x — 30s, 5m, 2h, 1d, or a bare number "
                           "in x units",
                           a.last, parsed<parse_span>));
    value(cmd, "--title", "TITLE", "Chart title, drawn above the plot", a.title, text);
    value(cmd, "--x-title", "X_TITLE", "x axis title, drawn under its tick labels", a.x_title, text);
    value(cmd, "--y-title", "Y_TITLE", "y axis title, drawn rotated in the left margin", a.y_title, text);
    value(cmd, "--x-range", "X_RANGE",
          "Pin the x extent, as LO:HI (e.g. -5:5). Zoom and pan still work from there; without it the axis fits "
          "the data",
          a.x_range, parsed<parse_range>);
    value(cmd, "--y-range", "Y_RANGE", "Pin the y extent, as LO:HI", a.y_range, parsed<parse_range>);
    cmd.add_flag("--log-x", a.log_x, "Scale the x axis by log10 (ignored on a categorical axis)");
    cmd.add_flag("--log-y", a.log_y, "Scale the y axis by log10");
    value(cmd, "--out", "OUT", OUT_HELP, a.out, path);
    add_size(cmd, a.size);
}

void add_options(CLI::App& cmd, BarArgs& a) {
    add_options(cmd, a.args);
    cmd.add_flag("--horizontal", a.horizontal, "Lay the bars along x instead of y (readable for long category labels)");
    CLI::Option* stack = cmd.add_flag("--stack", a.stack, "Stack the series on top of one another");
    stack->excludes(cmd.add_flag("--group", a.group, "Draw the series side by side within each position"));
}

void add_options(CLI::App& cmd, HistArgs& a) {
    add_options(cmd, a.args);
    value(cmd, "--bins", "BINS", "Number of bins (default: chosen from the data's spread)", a.bins,
          whole_number<std::size_t>);
    value(cmd, "--bin-width", "BIN_WIDTH", "Bin width (default: chosen from the data's spread)", a.bin_width,
          parsed<number>);
}

void add_options(CLI::App& cmd, DagArgs& a) {
    value(cmd, "file", "FILE", "DOT file; \"-\" or absent reads stdin", a.file, path);
    value(cmd, "--rankdir", "RANKDIR",
          "Flow direction: \"tb\" (top to bottom) or \"lr\" (left to right); default: whatever the file's rankdir "
          "says, else tb",
          a.rankdir, text);
    add_cells(cmd, a);
    value(cmd, "--out", "OUT", OUT_HELP, a.out, path);
    add_size(cmd, a.size);
}

void add_options(CLI::App& cmd, ExampleArgs& a) {
    value(cmd, "name", "NAME", "Example name; omit to list the available examples", a.name, text);
    cmd.add_flag("--list", a.list, "List the available examples");
    add_cells(cmd, a);
    value(cmd, "--out", "OUT",
          "Export to a file instead of the terminal: .mp4/.gif/.webm records the animation, .png takes one frame "
          "(needs ffmpeg on PATH)",
          a.out, path);
    add_size(cmd, a.size);
    value(cmd, "--frames", "FRAMES", "Frames to record with --out (at --fps; 300 @ 30 fps ≈ 10 s)", a.frames,
          whole_number<std::uint32_t>)
        ->default_str(std::to_string(a.frames));
    value(cmd, "--fps", "FPS", "Frame rate for --out recordings", a.fps, whole_number<std::uint32_t>)
        ->default_str(std::to_string(a.fps));
}

constexpr std::string_view ABOUT = "Plot data from stdin or a file as real terminal pixels (Kitty graphics).";

// ---------------------------------------------------------------------------
// The whole command: one subcommand for each alternative of Chart, in its
// order, then `help`, which names others.

template <class V>
struct AllOf;
template <class... C>
struct AllOf<std::variant<C...>> {
    using type = std::tuple<C...>;
};
constexpr std::size_t COMMAND_COUNT = std::variant_size_v<Chart>;

class Tree {
public:
    CLI::App app{std::string(ABOUT), "vexlor"};

    Tree() {
        // Set before the subcommands, which inherit it: --help is the only
        // help flag (-h is --height).
        app.set_help_flag("--help", "Print help");
        app.set_version_flag("-V,--version", fmt::format("vexlor {}", VERSION), "Print version");
        app.require_subcommand(1);
        app.get_formatter()->column_width(34);
        add_commands(std::make_index_sequence<COMMAND_COUNT>{});
        help_ = app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
        help_
            ->add_option_function<std::vector<std::string>>(
                "commands",
                [this](const std::vector<std::string>& names) {
                    for (const std::string& name : names)
                        if (command_named(name) == nullptr) throw refusal(not_a_command(name));
                    help_names_ = names;
                },
                "Print help for the subcommand(s)")
            ->type_name("COMMAND");
    }
    Tree(const Tree&) = delete;  // the options write into this object's fields
    Tree& operator=(const Tree&) = delete;

    // What CLI11 would otherwise misread or word in its own terms, refused
    // or mended before it parses:
    // - a flag takes no value: "--header=1", "-H=1" and "-Vx" are refused
    //   (CLI11 would read "=1" of "-H=1" as an option "-=1");
    // - an option typed without its value takes the next argument whatever
    //   it is: a missing value is named, and one that begins with "-" must be
    //   attached (--x-range=-5:5);
    // - "--title=" is the empty value (CLI11 would take the next argument).
    // Returns the arguments reversed, as CLI11 takes them.
    std::vector<std::string> prepare(std::span<const std::string> args) const {
        std::vector<std::string> out;
        const CLI::App* cmd = &app;  // the command whose options the arguments are
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--") {
                out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
                break;
            }
            out.push_back(a);
            if (cmd == &app && !a.starts_with('-')) {
                if (const CLI::App* named = command_named(a)) cmd = named;
                continue;
            }
            const CLI::Option* takes_next = nullptr;  // the option that reads the next argument as its value
            if (a.starts_with("--")) {
                const std::size_t eq = a.find('=');
                const CLI::Option* o = cmd->get_option_no_throw(a.substr(0, eq));
                if (o == nullptr) continue;  // an unknown option: named after the parse
                if (eq != std::string::npos && takes_no_value(*o))
                    throw refusal(fmt::format("{} takes no value: {}", o->get_name(), shown(a)));
                if (eq == std::string::npos && !takes_no_value(*o)) takes_next = o;
                if (eq + 1 == a.size()) {
                    out.back().pop_back();
                    out.emplace_back();
                }
            } else if (a.size() > 1 && a.front() == '-') {
                // A cluster: flags, then at most one option that takes the rest as its value.
                const CLI::Option* flag = nullptr;
                for (std::size_t k = 1; k < a.size(); ++k) {
                    const CLI::Option* o = cmd->get_option_no_throw(std::string{'-', a[k]});
                    if (o == nullptr && flag != nullptr)
                        throw refusal(fmt::format("{} takes no value: {}", flag->get_name(), shown(a)));
                    if (o == nullptr) break;  // a negative number, or an unknown option named after the parse
                    if (!takes_no_value(*o)) {
                        if (k + 1 == a.size()) takes_next = o;
                        break;
                    }
                    flag = o;
                }
            }
            if (takes_next == nullptr) continue;
            const std::string name = takes_next->get_name();
            if (i + 1 == args.size()) throw refusal(fmt::format("{} needs a value", name));
            const std::string& next = args[i + 1];
            if (!next.starts_with('-')) continue;
            if (is_option_of(*cmd, next)) throw refusal(fmt::format("{} needs a value before {}", name, shown(next)));
            throw refusal(
                fmt::format("a value that begins with \"-\" must be attached, as in {}={}", name, shown(next)));
        }
        std::reverse(out.begin(), out.end());
        return out;
    }

    // The subcommand the line named, with the values of its options.
    Chart chosen() { return chosen_from(std::make_index_sequence<COMMAND_COUNT>{}); }

    bool help_asked() const { return help_->parsed(); }

    // The answer of `help` with the names it was given.
    std::string help_of_names() const {
        if (help_names_.empty()) return app.get_formatter()->make_help(&app, "vexlor", CLI::AppFormatMode::Normal);
        std::string out;
        for (const std::string& name : help_names_) out += command_named(name)->help("vexlor");
        return out;
    }

    // A usage error of CLI11's own, in the words the user typed.
    std::string message(const CLI::ParseError& e) const {
        if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) return e.what();
        const CLI::App* cmd = parsed_command();
        for (const CLI::Option* o : cmd->get_options()) {
            for (const CLI::Option* other : o->get_excludes())
                if (o->count() > 0 && other->count() > 0)
                    return fmt::format("give {} or {}, not both", o->get_name(), other->get_name());
            if (!takes_no_value(*o) && o->get_items_expected_max() == 1 && o->count() > 1)
                return fmt::format("{} is given more than once", o->get_name());
        }
        // Words that nothing took: those of the top level first.
        if (!app.remaining().empty()) cmd = &app;
        if (const std::vector<std::string> rest = cmd->remaining(); !rest.empty()) {
            const std::string& word = rest.front();
            if (word.size() > 1 && word.starts_with('-') && word != "--")
                return fmt::format("{} has no option {}", cmd == &app ? "vexlor" : cmd->get_name(),
                                   shown(word.substr(0, word.find('='))));
            if (cmd == &app && command_named(word) == nullptr) return not_a_command(word);
            return fmt::format("unexpected argument '{}'{}", shown(word), takes(*cmd));
        }
        if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr)
            return fmt::format("a command is required: {}", command_list(" or "));
        return e.what();
    }

private:
    template <std::size_t... I>
    void add_commands(std::index_sequence<I...>) {
        ((commands_[I] = add_command(std::get<I>(values_))), ...);
    }

    template <class C>
    CLI::App* add_command(C& command) {
        CLI::App* sub = app.add_subcommand(std::string(C::name), std::string(C::about));
        add_options(*sub, command.args);
        return sub;
    }

    template <std::size_t... I>
    Chart chosen_from(std::index_sequence<I...>) {
        std::optional<Chart> chart;
        ((commands_[I]->parsed() && !chart ? (void)chart.emplace(std::move(std::get<I>(values_))) : (void)0), ...);
        if (!chart) vexlor_core::fatal("the command line parsed without a subcommand");
        return std::move(*chart);
    }

    static bool takes_no_value(const CLI::Option& o) { return o.get_items_expected_max() == 0; }

    // `word` is an option of `cmd` as typed: "--static", "--x-range=1:2",
    // "-h20" (a cluster is named by its first letter).
    static bool is_option_of(const CLI::App& cmd, const std::string& word) {
        if (word.starts_with("--"))
            return word.size() > 2 && cmd.get_option_no_throw(word.substr(0, word.find('='))) != nullptr;
        return word.size() > 1 && cmd.get_option_no_throw(std::string{'-', word[1]}) != nullptr;
    }

    const CLI::App* command_named(std::string_view name) const {
        for (const CLI::App* c : commands_)
            if (c->get_name() == name) return c;
        return name == "help" ? help_ : nullptr;
    }

    const CLI::App* parsed_command() const {
        for (const CLI::App* c : commands_)
            if (c->parsed()) return c;
        return help_->parsed() ? help_ : &app;
    }

    // "line, scatter, …, example{last}help".
    std::string command_list(std::string_view last) const {
        std::string list;
        for (const CLI::App* c : commands_) list += c->get_name() + ", ";
        list.resize(list.size() - 2);
        return fmt::format("{}{}help", list, last);
    }

    std::string not_a_command(const std::string& word) const {
        return fmt::format("'{}' is not a command; the commands are {}", shown(word), command_list(" and "));
    }

    // ": line takes one FILE", from the command's positional.
    static std::string takes(const CLI::App& cmd) {
        for (const CLI::Option* o : cmd.get_options())
            if (o->get_positional()) return fmt::format(": {} takes one {}", cmd.get_name(), o->get_type_name());
        return "";
    }

    AllOf<Chart>::type values_;  // what each subcommand's options are read into
    std::array<CLI::App*, COMMAND_COUNT> commands_{};
    CLI::App* help_ = nullptr;
    std::vector<std::string> help_names_;
};

ParseExit usage_error(std::string_view message) {
    // What was typed is made safe here: control characters escaped, so an
    // argument can neither send escapes to the terminal nor split the line.
    return {2, "",
            fmt::format("{}\nRun with --help for more information.\n",
                        vexlor_core::quote(message, vexlor_core::QuoteStyle::Bare))};
}

}  // namespace

std::expected<Cli, ParseExit> parse_cli(std::span<const std::string> args) {
    Tree tree;
    if (args.empty()) return std::unexpected(ParseExit{2, "", tree.app.help()});
    try {
        std::vector<std::string> reversed = tree.prepare(args);
        tree.app.parse(reversed);
    } catch (const CLI::Success& e) {
        // --help or --version: CLI11 prints the answer.
        std::ostringstream out, err;
        (void)tree.app.exit(e, out, err);
        return std::unexpected(ParseExit{0, out.str(), err.str()});
    } catch (const CLI::ParseError& e) {
        return std::unexpected(usage_error(tree.message(e)));
    }
    if (tree.help_asked()) return std::unexpected(ParseExit{0, tree.help_of_names(), ""});
    return Cli{tree.chosen(), false};
}

}  // namespace vexlor

#include "vexlor/cli.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <array>
#include <limits>
#include <sstream>
#include <tuple>

#include "cli/typed_line_detail.hpp"
#include "cli/usage_message_detail.hpp"
#include "vexlor/error_line.hpp"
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

using detail::OptionName;

constexpr std::string_view ABOUT = "Plot data from stdin or a file as real terminal pixels (Kitty graphics).";
constexpr std::string_view WIDTH_HELP = "Plot width in terminal cells (default: terminal width)";
constexpr std::string_view HEIGHT_HELP = "Plot height in terminal cells (default: terminal height minus 2)";
constexpr std::string_view STATIC_HELP = "Render one frame and exit (default when stdout is not a terminal)";
constexpr std::string_view OUT_HELP = "Export to a file instead of the terminal (.png; needs ffmpeg on PATH)";
constexpr std::string_view SIZE_HELP = "Export frame size as WxH pixels (only with --out)";

// A refusal worded in full; the usage error shows it as it is.
CLI::ValidationError refusal(std::string message) { return CLI::ValidationError(std::move(message)); }

// A reader of whole numbers into T, refusing what T cannot hold.
template <class T>
values::Read<T> whole(const std::string& typed) {
    auto v = values::whole_number(typed, std::numeric_limits<T>::max());
    if (!v) return std::unexpected(std::move(v.error()));
    return static_cast<T>(*v);
}

template <class V>
struct AllOf;
template <class... C>
struct AllOf<std::variant<C...>> {
    using type = std::tuple<C...>;
};
constexpr std::size_t COMMAND_COUNT = std::variant_size_v<Chart>;

// ---------------------------------------------------------------------------
// The command-line table: the top-level command, one subcommand for each
// alternative of Chart in its order, then `help`, which names others. Each
// option is bound to its field; CLI11 reads the line into them.

class Tree {
public:
    CLI::App app{std::string(ABOUT), "vexlor"};

    explicit Tree(std::span<const std::string> typed) : line_(typed) {
        // The program's own --help on every command, and no other help flag:
        // -h is --height.
        app.set_help_flag();
        add_help(app);
        flag(app, {'V', "--version"}, "Print version", version_given_);
        app.require_subcommand(1);
        app.get_formatter()->column_width(34);
        add_commands(std::make_index_sequence<COMMAND_COUNT>{});
        help_ = app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
        add_help(*help_);
        help_->preparse_callback([this](std::size_t) { command_began(); });
        help_
            ->add_option_function<std::vector<std::string>>(
                "commands",
                [this](const std::vector<std::string>& names) {
                    for (const std::string& name : names)
                        if (command_named(name) == nullptr) throw refusal(detail::not_a_command(name, commands_));
                    help_names_ = names;
                },
                "Print help for the subcommand(s)")
            ->type_name("COMMAND");
    }
    Tree(const Tree&) = delete;  // the options write into this object's fields
    Tree& operator=(const Tree&) = delete;

    // Reads the line into the fields; throws CLI11's errors (a refusal of
    // the table as a CLI::ValidationError).
    void parse() { app.parse(line_.pending()); }

    // The answer to --version or --help when either was given (--version
    // first): the version, or the help of the subcommand read.
    std::optional<ParseExit> answer() const {
        if (version_given_) return ParseExit{0, fmt::format("vexlor {}\n", VERSION), ""};
        if (!help_given_) return std::nullopt;
        std::ostringstream out, err;
        const int status = app.exit(CLI::CallForHelp(), out, err);
        return ParseExit{status, out.str(), err.str()};
    }

    // The subcommand the line named, with the values of its options.
    Chart chosen() { return chosen_from(std::make_index_sequence<COMMAND_COUNT>{}); }

    // The `help` subcommand was given (with names or none).
    bool help_command_given() const { return help_->parsed(); }

    // The answer of `help` with the names it was given.
    std::string help_of_names() const {
        if (help_names_.empty()) return app.get_formatter()->make_help(&app, "vexlor", CLI::AppFormatMode::Normal);
        std::string out;
        for (const std::string& name : help_names_) out += command_named(name)->help("vexlor");
        return out;
    }

    // The message of a usage error that CLI11 threw.
    std::string message(const CLI::ParseError& e) const {
        return detail::usage_message(
            e, {&app, parsed_command(), commands_, top_words_before_command_, refused_while_reading_});
    }

private:
    // ---- the options, each bound to its field ----

    // The option `name` of `cmd`, which takes one value: `read` turns the
    // text into the field's value or the reason it is refused.
    template <class Field, class ReadFn>
    CLI::Option* value(CLI::App& cmd, OptionName name, std::string_view value_name, std::string_view help, Field& field,
                       ReadFn read) {
        const auto store = [this, &cmd, name, &field, read, given = false](const std::string& v) mutable {
            while_reading([&] {
                const std::string typed = line_.value_read(cmd, name, v);
                if (given) throw refusal(fmt::format("{} is given more than once", name.long_name));
                given = true;
                auto read_value = read(typed);
                if (!read_value) throw refusal(fmt::format("{}: {}", name.long_name, read_value.error()));
                field = std::move(*read_value);
            });
        };
        // Optional to CLI11, which then never takes an option as the value;
        // the line tells a missing one apart.
        return cmd.add_option_function<std::string>(names_of(name), store, std::string(help))
            ->type_name(std::string(value_name))
            ->expected(0, 1)
            ->trigger_on_parse();
    }

    // The positional of `cmd`, named by its command and value name in
    // messages ("example name").
    template <class Field, class ReadFn>
    void positional(CLI::App& cmd, std::string_view value_name, std::string_view help, Field& field, ReadFn read) {
        const std::string label = fmt::format("{} {}", cmd.get_name(), vexlor_core::to_ascii_lower(value_name));
        const auto store = [label, &field, read](const std::string& typed) {
            auto read_value = read(typed);
            if (!read_value) throw refusal(fmt::format("{}: {}", label, read_value.error()));
            field = std::move(*read_value);
        };
        cmd.add_option_function<std::string>(vexlor_core::to_ascii_lower(value_name), store, std::string(help))
            ->type_name(std::string(value_name));
    }

    // The flag `name` of `cmd`, which does `act` when given.
    template <class Act>
    CLI::Option* flag(CLI::App& cmd, OptionName name, std::string_view help, Act act) {
        const auto read = [this, &cmd, name, act](const CLI::results_t&) {
            while_reading([&] { line_.flag_read(cmd, name); });
            act();
            return true;
        };
        return cmd.add_option(names_of(name), read, std::string(help))
            ->expected(0)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->trigger_on_parse();
    }

    CLI::Option* flag(CLI::App& cmd, OptionName name, std::string_view help, bool& field) {
        return flag(cmd, std::move(name), help, [&field] { field = true; });
    }

    // Runs `read`, an option's callback as CLI11 reads the option, noting a
    // refusal it throws: the words that nothing took before it come first.
    template <class Read>
    void while_reading(Read read) {
        try {
            read();
        } catch (const CLI::ValidationError&) {
            refused_while_reading_ = true;
            throw;
        }
    }

    // "-w,--width", or "--static".
    static std::string names_of(const OptionName& name) {
        if (name.short_name == '\0') return name.long_name;
        return fmt::format("-{},{}", name.short_name, name.long_name);
    }

    // --help, on every command.
    void add_help(CLI::App& cmd) { flag(cmd, {'\0', "--help"}, "Print help", help_given_); }

    // The terminal cell size and --static, which every subcommand has.
    template <class A>
    void add_cells(CLI::App& cmd, A& a) {
        value(cmd, {'w', "--width"}, "WIDTH", WIDTH_HELP, a.width, whole<std::uint16_t>);
        value(cmd, {'h', "--height"}, "HEIGHT", HEIGHT_HELP, a.height, whole<std::uint16_t>);
        flag(cmd, {'\0', "--static"}, STATIC_HELP, a.static_mode);
    }

    void add_size(CLI::App& cmd, std::pair<std::uint16_t, std::uint16_t>& size) {
        value(cmd, {'\0', "--size"}, "SIZE", SIZE_HELP, size, values::size)
            ->default_str(std::string(DEFAULT_EXPORT_SIZE_TEXT));
    }

    void add_options(CLI::App& cmd, Args& a) {
        positional(cmd, "FILE", "Input file; \"-\" or absent reads stdin", a.file, values::path);
        value(cmd, {'d', "--delimiter"}, "DELIMITER",
              "Field delimiter: a single character, \"tab\", or \"space\" (default: auto-detect)", a.delimiter,
              values::text);
        flag(cmd, {'H', "--header"}, "Treat the first row as series names", a.header);
        add_cells(cmd, a);
        flag(cmd, {'\0', "--range-slider"},
             "Show a range slider under the chart (drag its handles/window to zoom the x axis)", a.range_slider);
        flag(cmd, {'f', "--follow"},
             "Keep reading rows as they arrive and append them live. Needs piped input and an interactive "
             "terminal: `tail -f app.log | vexlor line -f`",
             a.follow);
        CLI::Option* window = value(cmd, {'\0', "--window"}, "N",
                                    "With --follow: keep the view on the last N samples. Press f to go live again "
                                    "after dragging the range slider back",
                                    a.window, whole<std::size_t>);
        window->excludes(value(cmd, {'\0', "--last"}, "SPAN",
                               "With --follow: keep the view on the last span of x — 30s, 5m, 2h, 1d, or a bare "
                               "number in x units",
                               a.last, values::span));
        value(cmd, {'\0', "--title"}, "TITLE", "Chart title, drawn above the plot", a.title, values::text);
        value(cmd, {'\0', "--x-title"}, "X_TITLE", "x axis title, drawn under its tick labels", a.x_title,
              values::text);
        value(cmd, {'\0', "--y-title"}, "Y_TITLE", "y axis title, drawn rotated in the left margin", a.y_title,
              values::text);
        value(cmd, {'\0', "--x-range"}, "X_RANGE",
              "Pin the x extent, as LO:HI (e.g. -5:5). Zoom and pan still work from there; without it the axis fits "
              "the data",
              a.x_range, values::range);
        value(cmd, {'\0', "--y-range"}, "Y_RANGE", "Pin the y extent, as LO:HI", a.y_range, values::range);
        flag(cmd, {'\0', "--log-x"}, "Scale the x axis by log10 (ignored on a categorical axis)", a.log_x);
        flag(cmd, {'\0', "--log-y"}, "Scale the y axis by log10", a.log_y);
        value(cmd, {'\0', "--out"}, "OUT", OUT_HELP, a.out, values::path);
        add_size(cmd, a.size);
    }

    void add_options(CLI::App& cmd, BarArgs& a) {
        add_options(cmd, a.args);
        flag(cmd, {'\0', "--horizontal"}, "Lay the bars along x instead of y (readable for long category labels)",
             a.horizontal);
        CLI::Option* stack = flag(cmd, {'\0', "--stack"}, "Stack the series on top of one another", a.stack);
        stack->excludes(flag(cmd, {'\0', "--group"}, "Draw the series side by side within each position", a.group));
    }

    void add_options(CLI::App& cmd, HistArgs& a) {
        add_options(cmd, a.args);
        value(cmd, {'\0', "--bins"}, "BINS", "Number of bins (default: chosen from the data's spread)", a.bins,
              whole<std::size_t>);
        value(cmd, {'\0', "--bin-width"}, "BIN_WIDTH", "Bin width (default: chosen from the data's spread)",
              a.bin_width, values::number);
    }

    void add_options(CLI::App& cmd, DagArgs& a) {
        positional(cmd, "FILE", "DOT file; \"-\" or absent reads stdin", a.file, values::path);
        value(cmd, {'\0', "--rankdir"}, "RANKDIR",
              "Flow direction: \"tb\" (top to bottom) or \"lr\" (left to right); default: whatever the file's "
              "rankdir says, else tb",
              a.rankdir, values::text);
        add_cells(cmd, a);
        value(cmd, {'\0', "--out"}, "OUT", OUT_HELP, a.out, values::path);
        add_size(cmd, a.size);
    }

    void add_options(CLI::App& cmd, ExampleArgs& a) {
        positional(cmd, "NAME", "Example name; omit to list the available examples", a.name, values::text);
        flag(cmd, {'\0', "--list"}, "List the available examples", a.list);
        add_cells(cmd, a);
        value(cmd, {'\0', "--out"}, "OUT",
              "Export to a file instead of the terminal: .mp4/.gif/.webm records the animation, .png takes one "
              "frame (needs ffmpeg on PATH)",
              a.out, values::path);
        add_size(cmd, a.size);
        value(cmd, {'\0', "--frames"}, "FRAMES", "Frames to record with --out (at --fps; 300 @ 30 fps ≈ 10 s)",
              a.frames, whole<std::uint32_t>)
            ->default_str(std::to_string(a.frames));
        value(cmd, {'\0', "--fps"}, "FPS", "Frame rate for --out recordings", a.fps, whole<std::uint32_t>)
            ->default_str(std::to_string(a.fps));
    }

    // ---- the commands ----

    template <std::size_t... I>
    void add_commands(std::index_sequence<I...>) {
        ((commands_[I] = add_command(std::get<I>(values_))), ...);
    }

    template <class C>
    CLI::App* add_command(C& command) {
        CLI::App* sub = app.add_subcommand(std::string(C::name), std::string(C::about));
        add_help(*sub);
        add_options(*sub, command.args);
        sub->preparse_callback([this](std::size_t) { command_began(); });
        return sub;
    }

    // The words of the top level that nothing took so far were typed before
    // the subcommand.
    void command_began() { top_words_before_command_ = app.remaining().size(); }

    template <std::size_t... I>
    Chart chosen_from(std::index_sequence<I...>) {
        std::optional<Chart> chart;
        ((commands_[I]->parsed() && !chart ? (void)chart.emplace(std::move(std::get<I>(values_))) : (void)0), ...);
        if (!chart) vexlor_core::fatal("the command line parsed without a subcommand");
        return std::move(*chart);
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

    detail::TypedLine line_;
    AllOf<Chart>::type values_;  // what each subcommand's options are read into
    std::array<const CLI::App*, COMMAND_COUNT> commands_{};
    CLI::App* help_ = nullptr;
    std::vector<std::string> help_names_;
    std::size_t top_words_before_command_ = SIZE_MAX;
    bool refused_while_reading_ = false;
    bool help_given_ = false;
    bool version_given_ = false;
};

ParseExit usage_error(std::string_view message) {
    return {2, "", error_line(message) + "Run with --help for more information.\n"};
}

}  // namespace

std::expected<Cli, ParseExit> parse_cli(std::span<const std::string> args) {
    Tree tree(args);
    if (args.empty()) return std::unexpected(ParseExit{2, "", tree.app.help()});
    try {
        tree.parse();
    } catch (const CLI::ValidationError& e) {
        // Something typed is refused where it was typed: that comes first.
        return std::unexpected(usage_error(tree.message(e)));
    } catch (const CLI::ParseError& e) {
        // A word that belongs nowhere, a conflict, no command: --help and
        // --version still answer.
        if (auto answer = tree.answer()) return std::unexpected(std::move(*answer));
        return std::unexpected(usage_error(tree.message(e)));
    }
    if (auto answer = tree.answer()) return std::unexpected(std::move(*answer));
    if (tree.help_command_given()) return std::unexpected(ParseExit{0, tree.help_of_names(), ""});
    return Cli{tree.chosen(), false};
}

}  // namespace vexlor

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "cli/usage_message_detail.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::detail {

namespace {

std::string shown(std::string_view typed) { return vexlor_core::quote(typed, vexlor_core::QuoteStyle::Typed); }

// "line, scatter, …, example{last}help".
std::string command_list(std::span<const CLI::App* const> commands, std::string_view last) {
    std::string list;
    for (const CLI::App* c : commands) list += c->get_name() + ", ";
    list.resize(list.size() - 2);
    return fmt::format("{}{}help", list, last);
}

// A word typed as an option: "-x", "--name", "--name=value" (not "-" or "--").
bool looks_like_option(std::string_view word) { return word.size() > 1 && word.starts_with('-') && word != "--"; }

// ": line takes one FILE", from the command's positional.
std::string takes(const CLI::App& cmd) {
    for (const CLI::Option* o : cmd.get_options())
        if (o->get_positional()) return fmt::format(": {} takes one {}", cmd.get_name(), o->get_type_name());
    return "";
}

std::string unexpected(std::string_view word, const CLI::App& cmd) {
    return fmt::format("unexpected argument '{}'{}", shown(word), takes(cmd));
}

std::string no_option(std::string_view command, std::string_view word) {
    return fmt::format("{} has no option {}", command, shown(word.substr(0, word.find('='))));
}

}  // namespace

std::string not_a_command(std::string_view word, std::span<const CLI::App* const> commands) {
    return fmt::format("'{}' is not a command; the commands are {}", shown(word), command_list(commands, " and "));
}

namespace {

// About the first word that nothing took: those typed before the subcommand
// first, then the subcommand's own, then those after it (past a "--" that
// ended the subcommand's options). None when every word was taken.
std::optional<std::string> unread_word(const ParseState& state) {
    const CLI::App& top = *state.top;
    const CLI::App& cmd = *state.command;
    const std::vector<std::string> top_words = top.remaining();
    const std::size_t before = std::min(top_words.size(), state.top_words_before_command);
    if (before > 0) {
        const std::string& word = top_words.front();
        return looks_like_option(word) ? no_option("vexlor", word) : not_a_command(word, state.commands);
    }
    if (&cmd != &top) {
        std::vector<std::string> words = cmd.remaining();
        // CLI11 keeps the "--" that ended the options among the subcommand's
        // unread words (and counts it apart): it is no word of the user's.
        if (cmd.remaining_size() < words.size())
            if (const auto mark = std::find(words.begin(), words.end(), "--"); mark != words.end()) words.erase(mark);
        if (!words.empty())
            return looks_like_option(words.front()) ? no_option(cmd.get_name(), words.front())
                                                    : unexpected(words.front(), cmd);
    }
    if (top_words.size() > before) return unexpected(top_words[before], cmd);
    return std::nullopt;
}

}  // namespace

std::string usage_message(const CLI::ParseError& error, const ParseState& state) {
    const bool refusal = dynamic_cast<const CLI::ValidationError*>(&error) != nullptr;
    if (refusal && !state.refused_while_reading) return error.what();
    if (!refusal)
        for (const CLI::Option* o : state.command->get_options())
            for (const CLI::Option* other : o->get_excludes())
                if (o->count() > 0 && other->count() > 0)
                    return fmt::format("give {} or {}, not both", o->get_name(), other->get_name());
    if (auto word = unread_word(state)) return std::move(*word);
    if (!refusal && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr)
        return fmt::format("a command is required: {}", command_list(state.commands, " or "));
    return error.what();
}

}  // namespace vexlor::detail

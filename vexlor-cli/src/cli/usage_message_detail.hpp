// The usage errors that CLI11 finds itself (a word that belongs nowhere, an
// unknown option, a pair of options that exclude each other, no command),
// worded in the words the user typed rather than in CLI11's own. The
// refusals of the command-line table and of its values are worded where they
// are made and shown as they are.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vexlor::detail {

// What the parse had reached when CLI11 gave up.
struct ParseState {
    const CLI::App* top = nullptr;                    // the whole command
    const CLI::App* command = nullptr;                // the subcommand read, or top
    std::span<const CLI::App* const> commands;        // the subcommands but `help`, in the help's order
    std::size_t top_words_before_command = SIZE_MAX;  // of top's unread words, those typed before the subcommand
    bool refused_while_reading = false;               // an option refused its value as CLI11 read it
};

// The message of a usage error that CLI11 threw: the first thing wrong in
// the order it was typed. A word that nothing took comes before an option
// refused after it; a refusal (a CLI::ValidationError, worded in full) comes
// before what CLI11 finds once the whole line is read.
std::string usage_message(const CLI::ParseError& error, const ParseState& state);

// "'{word}' is not a command; the commands are line, …, example and help",
// from `commands` (the subcommands but `help`).
std::string not_a_command(std::string_view word, std::span<const CLI::App* const> commands);

}  // namespace vexlor::detail

// The command line as typed, and how far CLI11 has read it: the rules of
// the command line that CLI11 cannot express, kept where CLI11 reads.
//
// CLI11 does the reading: it takes the arguments from the back of pending()
// (the arguments reversed), finds the subcommand, splits "--name=value" and
// short clusters ("-Hw80", "-Hd ,"), and ends the options at "--". Every
// option of the command-line table runs its callback as soon as CLI11 has
// taken it (CLI11's trigger_on_parse) and asks here what was typed for it,
// which is then all the arguments before the last pending one:
// - a flag takes no value: "--header=1", "-H=1", "-H5" and "-Vx" are
//   refused (CLI11 would read "=1" as an option, "5" as a file "-5", and
//   answer -V before looking at the rest);
// - an option that takes a value names a value that is missing (CLI11 is
//   told the value is optional, so that it never takes an option as one);
//   refuses a separate value that begins with "-" (attach it:
//   --x-range=-5:5); and reads "--title=" as the empty value (CLI11 reads
//   it as "--title" and takes the next argument).
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor::detail {

// An option's names as the table declares them: a short letter ('\0' for
// none) and the long name with its dashes ("--width"), which messages use.
struct OptionName {
    char short_name = '\0';
    std::string long_name;
};

class TypedLine {
public:
    explicit TypedLine(std::span<const std::string> typed);

    // The arguments CLI11 has yet to read, last first: what CLI11's parse
    // takes (and changes as it reads).
    std::vector<std::string>& pending() { return pending_; }

    // CLI11 has just read the option `name` of `cmd`, which takes one value,
    // and gives it `value` (its default, or "", when it took none). Returns
    // the value as typed ("" for "--title="), giving back to CLI11 what it
    // took that is not the option's; throws CLI::ValidationError with the
    // message when the value is missing or a separate one begins with "-".
    std::string value_read(const CLI::App& cmd, const OptionName& name, std::string value);

    // CLI11 has just read the flag `name` of `cmd`; throws
    // CLI::ValidationError when it was typed with a value.
    void flag_read(const CLI::App& cmd, const OptionName& name);

private:
    // How many of the typed arguments CLI11 has taken.
    std::size_t taken() const { return typed_.size() - pending_.size(); }

    // What the option's own argument typed_[at] holds after the option's
    // name: the text after "=" of a long option (none without "="), or the
    // rest of a short cluster after its letter (none when nothing follows).
    // Reading a cluster moves on by one letter.
    std::optional<std::string_view> attached(std::size_t at, const OptionName& name);

    std::span<const std::string> typed_;
    std::vector<std::string> pending_;
    std::size_t cluster_ = SIZE_MAX;  // typed_ index of the short cluster being read
    std::size_t letter_ = 0;          // position in it of the letter read last
};

// `word` is an option of `cmd` as typed: "--static", "--x-range=1:2",
// "-h20" (a cluster is named by its first letter).
bool is_option_of(const CLI::App& cmd, std::string_view word);

}  // namespace vexlor::detail

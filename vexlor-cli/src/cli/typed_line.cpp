#include <fmt/format.h>

#include "cli/typed_line_detail.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::detail {

namespace {

std::string shown(std::string_view typed) { return vexlor_core::quote(typed, vexlor_core::QuoteStyle::Typed); }

CLI::ValidationError refusal(std::string message) { return CLI::ValidationError(std::move(message)); }

bool is_long(std::string_view word) { return word.starts_with("--"); }

}  // namespace

bool is_option_of(const CLI::App& cmd, std::string_view word) {
    if (is_long(word))
        return word.size() > 2 && cmd.get_option_no_throw(std::string(word.substr(0, word.find('=')))) != nullptr;
    return word.size() > 1 && word.front() == '-' && cmd.get_option_no_throw(std::string(1, '-') + word[1]) != nullptr;
}

TypedLine::TypedLine(std::span<const std::string> typed) : typed_(typed), pending_(typed.rbegin(), typed.rend()) {}

std::optional<std::string_view> TypedLine::attached(std::size_t at, const OptionName& name) {
    const std::string_view word = typed_[at];
    if (is_long(word)) {
        const std::size_t eq = word.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        return word.substr(eq + 1);
    }
    // CLI11 reads a cluster one letter at a time, in order, each a short
    // option of the command, so this option is the next letter.
    if (at != cluster_) {
        cluster_ = at;
        letter_ = 0;
    }
    ++letter_;
    if (letter_ >= word.size() || word[letter_] != name.short_name)
        vexlor_core::fatal(fmt::format("{} read from the argument {}", name.long_name, shown(word)));
    if (letter_ + 1 == word.size()) return std::nullopt;
    return word.substr(letter_ + 1);
}

std::string TypedLine::value_read(const CLI::App& cmd, const OptionName& name, std::string value) {
    std::size_t at = taken();  // typed_[at - 1] is the last argument CLI11 took
    // An option that took no value lets CLI11 take a "--" that follows it as
    // the end of its values; here it still ends the options: give it back.
    if (typed_[at - 1] == "--") {
        pending_.push_back("--");
        --at;
    }
    // A separate value is the whole argument after the option's own. (An
    // attached value is part of the option's argument, so never all of it.)
    const bool separate = at >= 2 && typed_[at - 1] == value;
    const std::size_t own = separate ? at - 2 : at - 1;
    if (const auto in_own = attached(own, name)) {
        // "--title=" followed by a word: CLI11 took the word as the value.
        if (separate) pending_.push_back(std::move(value));
        return std::string(*in_own);
    }
    if (separate) {
        if (value.starts_with('-'))
            throw refusal(fmt::format("a value that begins with \"-\" must be attached, as in {}={}", name.long_name,
                                      shown(value)));
        return value;
    }
    // None was typed: CLI11 stopped at the end, or before what reads as an option.
    if (pending_.empty()) throw refusal(fmt::format("{} needs a value", name.long_name));
    const std::string& next = pending_.back();
    if (is_option_of(cmd, next)) throw refusal(fmt::format("{} needs a value before {}", name.long_name, shown(next)));
    throw refusal(
        fmt::format("a value that begins with \"-\" must be attached, as in {}={}", name.long_name, shown(next)));
}

void TypedLine::flag_read(const CLI::App& cmd, const OptionName& name) {
    const std::size_t own = taken() - 1;
    const std::string_view word = typed_[own];
    const auto rest = attached(own, name);
    if (!rest) return;
    // In a cluster, what follows the flag is the next short option of the
    // command, or a value that the flag does not take.
    if (!is_long(word) && cmd.get_option_no_throw(std::string(1, '-') + rest->front()) != nullptr) return;
    throw refusal(fmt::format("{} takes no value: {}", name.long_name, shown(word)));
}

}  // namespace vexlor::detail

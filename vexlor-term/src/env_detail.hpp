// Reading the process environment: a variable that is unset or not valid
// UTF-8 reads as nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexlor_term::detail {

// True when `s` is well-formed UTF-8.
bool valid_utf8(std::string_view s);

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> env_var(std::string_view name);

// `s` without Unicode white space at either end.
std::string_view trim_unicode(std::string_view s);

}  // namespace vexlor_term::detail

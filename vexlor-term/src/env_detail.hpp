// Reading the process environment: a variable that is unset or not valid
// UTF-8 reads as nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexlor_term::detail {

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> env_var(std::string_view name);

}  // namespace vexlor_term::detail

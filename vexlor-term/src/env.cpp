/*
 * Reads one environment variable, treating a value that is unset or not valid UTF-8 as absent.
 */
#include <cstdlib>
#include <string>

#include "env_detail.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_term::detail {

std::optional<std::string> env_var(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr || !vexlor_core::is_valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

}  // namespace vexlor_term::detail

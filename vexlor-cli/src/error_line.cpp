/*
 * Formats a message as one "vexlor: "-prefixed line, quoted bare and ending in a newline.
 */
#include "vexlor/error_line.hpp"

#include <fmt/format.h>

#include "vexlor_core/utf8.hpp"

namespace vexlor {

std::string error_line(std::string_view message) {
    return fmt::format("vexlor: {}\n", vexlor_core::quote(message, vexlor_core::QuoteStyle::Bare));
}

}  // namespace vexlor

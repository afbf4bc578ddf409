// The one form of the error lines the program writes on standard error.
//
// Consumed by: the entry's print_error (every error the program reports
// itself) and the command-line parser (its usage errors).
#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// "vexlor: {message}\n": one line, whatever the message holds. Its control
// characters (and other line-breaking or invisible ones) are escaped as in
// vexlor_core::quote's Bare style, so that the line neither splits nor
// sends escapes to the terminal; parts a message already quoted (Typed or
// Quoted) stay as they are.
std::string error_line(std::string_view message);

}  // namespace vexlor

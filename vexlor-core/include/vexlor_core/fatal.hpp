// The one fatal path for broken internal invariants (a caller passed a handle
// it should have validated, a cache that cannot describe its trace, ...).
// The program's main catches FatalError, restores the terminal, prints the
// message and exits with status 101; the Python module turns it into its
// fatal exception. Never used for bad outside input: that gets an error value.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vexlor_core {

// Thrown by fatal(); what() is the message.
class FatalError : public std::logic_error {
public:
    explicit FatalError(const std::string& message) : std::logic_error(message) {}
};

// Reports a broken internal invariant; never returns.
[[noreturn]] inline void fatal(std::string_view message) { throw FatalError(std::string(message)); }

}  // namespace vexlor_core

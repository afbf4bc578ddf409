// The I/O error of the program's output paths (still frame, viewer, export,
// follow): one displayable message. The entry prints it as "vexlor: {}" and
// exits with 1 (2 in follow mode).
//
// Consumed by: render, record, interactive, follow and the entry.
#pragma once

#include <string>

namespace vexlor {

struct IoError {
    std::string message;  // shown unchanged after the "vexlor: " prefix
};

// The error of a failed system call: "{description} (os error {n})", e.g.
// "Broken pipe (os error 32)".
IoError io_error_from_errno(int err);

}  // namespace vexlor

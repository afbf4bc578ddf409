// The I/O error of the program's output paths (still frame, viewer, export,
// follow): one displayable message. The entry prints it as "vexlor: {}" and
// exits with 1 (2 in follow mode).
//
// Consumed by: render, record, interactive, follow and the entry.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vexlor {

struct IoError {
    std::string message;  // shown unchanged after the "vexlor: " prefix
};

// The error of a failed system call: "{description} (os error {n})", e.g.
// "Broken pipe (os error 32)".
IoError io_error_from_errno(int err);

// Writes all of `bytes` to `fd`, retrying interrupted and short writes; the
// first failed write is the error.
std::expected<void, IoError> write_all(int fd, std::string_view bytes);

}  // namespace vexlor

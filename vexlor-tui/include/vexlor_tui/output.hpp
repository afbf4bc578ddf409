// Byte output to the terminal: an interface that writes and flushes, and its
// buffered implementation over a file descriptor. Errors are the system's
// (std::error_code in the generic category, errno values).
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace vexlor_tui {

// Where terminal bytes go.
class Output {
public:
    virtual ~Output() = default;
    // Takes all of `bytes` (possibly buffered); an error means they were not all taken.
    virtual std::error_code write(std::string_view bytes) = 0;
    // Sends everything buffered so far.
    virtual std::error_code flush() = 0;
};

// A buffered writer over a descriptor it does not own. Interrupted writes
// are retried; a descriptor in non-blocking mode is waited on until it takes
// the bytes.
class FdOutput final : public Output {
public:
    explicit FdOutput(int fd) : fd_(fd) {}
    std::error_code write(std::string_view bytes) override;
    std::error_code flush() override;

private:
    int fd_;
    std::string pending_;
};

// Writes all of `bytes` to `fd` unbuffered, retrying interrupted and partial
// writes (and waiting on a non-blocking descriptor).
std::error_code write_fd(int fd, std::string_view bytes);

}  // namespace vexlor_tui

#include "vexlor/io_error.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexlor {

IoError io_error_from_errno(int err) {
    // strerror's text for a known number is fixed; the (os error n) suffix
    // keeps the number visible for the ones that read alike.
    return IoError{fmt::format("{} (os error {})", std::strerror(err), err)};
}

std::expected<void, IoError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(io_error_from_errno(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace vexlor

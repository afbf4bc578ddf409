#include "vexlor_tui/output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vexlor_tui {

std::error_code write_fd(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return {errno, std::generic_category()};
            continue;
        }
        return {errno, std::generic_category()};
    }
    return {};
}

std::error_code FdOutput::write(std::string_view bytes) {
    pending_.append(bytes);
    // Keep the buffer small between flushes; a frame escape goes straight out.
    if (pending_.size() >= (1u << 16)) return flush();
    return {};
}

std::error_code FdOutput::flush() {
    if (pending_.empty()) return {};
    const std::error_code ec = write_fd(fd_, pending_);
    pending_.clear();
    return ec;
}

}  // namespace vexlor_tui

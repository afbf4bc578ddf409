// The one loop that writes bytes to a descriptor, for the buffered outputs,
// the frame writer and the signal paths of the terminal backend.
#pragma once

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace vexlor_tui::detail {

// Async-signal-safe: milliseconds on the monotonic clock.
inline long long now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

inline constexpr long long NO_DEADLINE = -1;

// A write loop's say before and after each write(): enter() false stops the
// loop before that write (no error: the caller decided); leave() runs right
// after the write() returned.
struct AlwaysWrite {
    bool enter() const { return true; }
    void leave() const {}
};

// Writes all of `bytes` to `fd`: retries interrupted and partial writes, and
// on a descriptor in non-blocking mode waits with poll() until it takes
// more. With `deadline_ms` (monotonic milliseconds) it gives up with
// ETIMEDOUT once the deadline has passed and the descriptor still has no
// room. Returns 0, or the errno value of the failure. Async-signal-safe
// when the guard is.
template <class Guard = AlwaysWrite>
int write_all(int fd, std::string_view bytes, long long deadline_ms = NO_DEADLINE, Guard&& guard = {}) {
    while (!bytes.empty()) {
        if (!guard.enter()) return 0;
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        const int err = errno;
        guard.leave();
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (err == EINTR) continue;
        if (err != EAGAIN && err != EWOULDBLOCK) return err;
        int wait_ms = -1;
        if (deadline_ms != NO_DEADLINE) {
            const long long left = deadline_ms - now_ms();
            if (left <= 0) return ETIMEDOUT;
            wait_ms = static_cast<int>(left);
        }
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, wait_ms) < 0 && errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace vexlor_tui::detail

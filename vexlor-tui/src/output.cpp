#include "vexlor_tui/output.hpp"

#include <poll.h>
#include <signal.h>
#include <time.h>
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

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers use these flags");

// Blocks every signal on the calling thread for its lifetime, so that a
// thread started meanwhile inherits the full mask; the old mask comes back
// however the scope is left.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old_);
    }
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t old_;
};

// How long a held writer sleeps between looks at whether it was released.
constexpr int HELD_POLL_MS = 10;

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    while (::nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

}  // namespace

BackgroundFdOutput::BackgroundFdOutput(int fd) : fd_(fd) {
    const AllSignalsBlocked blocked;
    writer_ = std::thread([this] { run(); });
}

BackgroundFdOutput::~BackgroundFdOutput() {
    {
        std::unique_lock lock(mutex_);
        wait_idle(lock);
        stop_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void BackgroundFdOutput::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return busy_ || stop_; });
        if (!busy_) return;  // stopping, nothing left
        lock.unlock();
        // in_flight_ is the writer's alone while busy_.
        const std::error_code ec = write_unless_held(in_flight_);
        lock.lock();
        if (ec && !error_) error_ = ec;
        in_flight_.clear();
        busy_ = false;
        changed_.notify_all();
    }
}

std::error_code BackgroundFdOutput::write_unless_held(std::string_view bytes) {
    const std::uint64_t holds_before = holds_.load();
    while (!bytes.empty()) {
        // Announced before held_ is read, and held_ is set before a handler
        // reads in_write_ (both sequentially consistent): either the handler
        // sees this write() coming and waits for it, or this sees held_.
        in_write_.store(true);
        if (held_.load() || holds_.load() != holds_before) {
            in_write_.store(false);
            while (held_.load()) sleep_ms(HELD_POLL_MS);
            // Held while these bytes went out, maybe unnoticed (waiting for
            // the terminal to take more): the rest is stale.
            return {};
        }
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        const int err = errno;
        in_write_.store(false);
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return {errno, std::generic_category()};
            continue;
        }
        return {err, std::generic_category()};
    }
    return {};
}

bool BackgroundFdOutput::hold_from_signal(std::chrono::milliseconds timeout) noexcept {
    holds_.fetch_add(1);
    held_.store(true);
    for (long waited = 0; in_write_.load(); ++waited) {
        if (waited >= timeout.count()) return false;
        sleep_ms(1);
    }
    return true;
}

void BackgroundFdOutput::release_from_signal() noexcept { held_.store(false); }

void BackgroundFdOutput::wait_idle(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [&] { return !busy_; });
}

std::error_code BackgroundFdOutput::write(std::string_view bytes) {
    pending_.append(bytes);
    return {};
}

std::error_code BackgroundFdOutput::flush() {
    std::unique_lock lock(mutex_);
    wait_idle(lock);
    if (error_) {
        pending_.clear();
        return error_;
    }
    if (pending_.empty()) return {};
    // The two buffers change places, so both keep their capacity.
    std::swap(pending_, in_flight_);
    busy_ = true;
    lock.unlock();
    changed_.notify_all();
    return {};
}

std::error_code BackgroundFdOutput::wait() {
    std::unique_lock lock(mutex_);
    wait_idle(lock);
    return error_;
}

}  // namespace vexlor_tui

#include "vexlor_tui/output.hpp"

#include <time.h>

#include <cerrno>

#include "vexlor_core/signal_mask.hpp"
#include "write_detail.hpp"

namespace vexlor_tui {

std::error_code write_fd(int fd, std::string_view bytes) {
    return {detail::write_all(fd, bytes), std::generic_category()};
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

// How long a held writer sleeps between looks at whether it was released.
constexpr int HELD_POLL_MS = 10;

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    while (::nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

}  // namespace

BackgroundFdOutput::BackgroundFdOutput(int fd) : fd_(fd) {
    const vexlor_core::AllSignalsBlocked blocked;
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
    // Each write() is announced before held_ is read, and held_ is set before
    // a handler reads in_write_ (both sequentially consistent): either the
    // handler sees the write() coming and waits for it, or this sees held_.
    struct Unless {
        BackgroundFdOutput& out;
        const std::uint64_t holds_before;
        bool enter() const {
            out.in_write_.store(true);
            if (!out.held_.load() && out.holds_.load() == holds_before) return true;
            out.in_write_.store(false);
            while (out.held_.load()) sleep_ms(HELD_POLL_MS);
            // Held while these bytes went out, maybe unnoticed (waiting for
            // the terminal to take more): the rest is stale.
            return false;
        }
        void leave() const { out.in_write_.store(false); }
    };
    return {detail::write_all(fd_, bytes, detail::NO_DEADLINE, Unless{*this, holds_.load()}), std::generic_category()};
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

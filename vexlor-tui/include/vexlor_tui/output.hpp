// Byte output to the terminal: an interface that writes and flushes, and its
// buffered implementation over a file descriptor. Errors are the system's
// (std::error_code in the generic category, errno values).
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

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

// A buffered writer whose flush hands the buffer to a thread of its own
// and returns: the next frame is drawn while a slow terminal still takes
// the last one. One buffer is in flight at most: a flush waits for the one
// before it, so bytes go out in order and a frame never waits behind more
// than one other. A write error shows at the next flush (or wait), and
// everything after it is dropped. The thread blocks every signal, so that
// signal handlers run on the threads that draw.
class BackgroundFdOutput final : public Output {
public:
    // Throws std::system_error when the thread cannot be started (the
    // calling thread's signal mask is as it was).
    explicit BackgroundFdOutput(int fd);
    ~BackgroundFdOutput() override;  // waits for the bytes in flight
    BackgroundFdOutput(const BackgroundFdOutput&) = delete;
    BackgroundFdOutput& operator=(const BackgroundFdOutput&) = delete;
    std::error_code write(std::string_view bytes) override;
    std::error_code flush() override;
    // Waits until every flushed byte is written; the first error, if any.
    std::error_code wait();

private:
    void run();
    // With the lock held: waits until nothing is in flight.
    void wait_idle(std::unique_lock<std::mutex>& lock);

    int fd_;
    std::string pending_;    // the drawing thread's
    std::string in_flight_;  // the writer's while busy_
    std::error_code error_;  // the first failed write
    bool busy_ = false, stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread writer_;
};

// Writes all of `bytes` to `fd` unbuffered, retrying interrupted and partial
// writes (and waiting on a non-blocking descriptor).
std::error_code write_fd(int fd, std::string_view bytes);

}  // namespace vexlor_tui

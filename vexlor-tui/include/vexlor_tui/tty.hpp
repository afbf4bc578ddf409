// The controlling terminal as the viewer's backend: raw mode on /dev/tty
// (never standard input, which may carry data), the alternate screen, output
// on standard output, input decoded from /dev/tty, SIGWINCH as a resize
// event. While it is open, SIGINT, SIGTERM and SIGHUP and std::terminate
// give the terminal back (after writing the registered exit bytes) before
// the process ends, so no path leaves the shell in raw mode.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "vexlor_tui/backend.hpp"

namespace vexlor_tui {

class TtyBackend final : public Backend {
public:
    // Opens /dev/tty, switches it to raw mode, enters the alternate screen
    // and installs the signal and terminate handlers. Fails when there is no
    // controlling terminal or another TtyBackend is open in the process.
    static std::expected<std::unique_ptr<TtyBackend>, std::error_code> open();
    // Restores the terminal if restore() did not run, and closes it.
    ~TtyBackend() override;
    TtyBackend(const TtyBackend&) = delete;
    TtyBackend& operator=(const TtyBackend&) = delete;

    std::error_code write(std::string_view bytes) override;
    std::error_code flush() override;
    std::expected<TermSize, std::error_code> size() override;
    std::expected<std::optional<Event>, std::error_code> poll_event(std::chrono::milliseconds timeout) override;
    // Leaves the alternate screen, drops unread input (late mouse reports)
    // and restores the terminal's modes; removes the handlers. Idempotent.
    void restore() override;

    // Bytes written to standard output first if a signal or std::terminate
    // ends the process while the terminal is taken (mouse modes off, image
    // deletion). At most 1024 bytes; longer text is refused (false).
    bool set_exit_bytes(std::string_view bytes);

private:
    TtyBackend() = default;
    int tty_fd_ = -1;
    bool restored_ = false;
    // Frames go out on a thread of their own while the next one is drawn.
    BackgroundFdOutput out_{1};
    InputDecoder decoder_;
};

}  // namespace vexlor_tui

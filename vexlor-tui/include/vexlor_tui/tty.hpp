// The controlling terminal as the viewer's backend: raw mode on /dev/tty
// (never standard input, which may carry data), the alternate screen, output
// on standard output, input decoded from /dev/tty, SIGWINCH as a resize
// event. While it is open:
// - SIGINT, SIGTERM and SIGHUP and std::terminate give the terminal back
//   before the process ends, so no path leaves the shell in raw mode. A
//   signal ends the process within about a second even when the terminal
//   reads nothing: output the terminal has not taken is dropped, and the
//   registered bytes close what a cut frame left open before the terminal
//   is restored.
// - A stop (SIGTSTP, or Ctrl-Z through suspend()) gives the terminal back
//   the same way and then stops the process; a continue takes the terminal
//   again (also after a stop the process could not see, SIGSTOP), and the
//   next draw draws everything. Continued behind the shell (`bg`), the
//   process stops again (SIGTTOU) until it is in the foreground. Of a stop
//   and a continue, the one sent last wins, however close together.
// - The thread that opened it blocks the stop, continue and ending signals,
//   and every other thread of the process must block all signals
//   (vexlor_core::AllSignalsBlocked): a thread of the backend's own answers
//   them.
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
    // What the signal paths write besides leaving or entering the alternate
    // screen, each at most 1024 bytes:
    struct SignalBytes {
        // First whenever output was cut short (a frame may stop inside an
        // escape): ends any escape left open. Harmless where none is.
        std::string_view close;
        // When a signal or std::terminate ends the process, or a stop hands
        // the terminal back: undoes the caller's set-up (mouse modes off,
        // image deletion).
        std::string_view exit;
        // When a continue takes the terminal again: the caller's set-up
        // (mouse modes on).
        std::string_view resume;
    };

    // Opens /dev/tty, switches it to raw mode, enters the alternate screen
    // and installs the signal and terminate handlers, which write `bytes`
    // (copied). Fails when there is no controlling terminal, another
    // TtyBackend is open in the process, or one of `bytes` is too long.
    static std::expected<std::unique_ptr<TtyBackend>, std::error_code> open(const SignalBytes& bytes = {});
    // Restores the terminal if restore() did not run, and closes it.
    ~TtyBackend() override;
    TtyBackend(const TtyBackend&) = delete;
    TtyBackend& operator=(const TtyBackend&) = delete;

    std::error_code write(std::string_view bytes) override;
    std::error_code flush() override;
    std::expected<TermSize, std::error_code> size() override;
    std::expected<std::optional<Event>, std::error_code> poll_event(std::chrono::milliseconds timeout) override;
    // Leaves the alternate screen, drops unread input (late mouse reports)
    // and restores the terminal's modes; removes the handlers and puts the
    // opening thread's signal mask back. Idempotent.
    void restore() override;
    // Sends SIGTSTP to the process group, as Ctrl-Z does in the terminal's
    // own modes (a producer piped into the viewer stops with it).
    void suspend() override;
    // True once after a stop and continue took the terminal again.
    bool take_lost_screen() override;

private:
    class JobControl;
    explicit TtyBackend(int out_fd);
    int tty_fd_ = -1;
    int own_out_fd_ = -1;  // standard output's terminal opened anew, when it could be
    bool restored_ = false;
    // Frames go out on a thread of their own while the next one is drawn.
    BackgroundFdOutput out_;
    InputDecoder decoder_;
    // The thread that answers stops and continues, while the terminal is held.
    std::unique_ptr<JobControl> job_control_;
};

}  // namespace vexlor_tui

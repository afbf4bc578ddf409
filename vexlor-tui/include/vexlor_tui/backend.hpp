// What the viewer needs from a terminal: bytes out, its size, input events
// with a timeout, a clock, and giving the terminal back. The real one is the
// controlling terminal (tty.hpp); tests drive the viewer through their own.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <system_error>

#include "vexlor_tui/input.hpp"
#include "vexlor_tui/output.hpp"

namespace vexlor_tui {

// A terminal size in cells.
struct TermSize {
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    friend constexpr bool operator==(const TermSize&, const TermSize&) = default;
};

class Backend : public Output {
public:
    // The terminal's size in cells.
    virtual std::expected<TermSize, std::error_code> size() = 0;
    // Waits up to `timeout` for one input event; none when none came.
    virtual std::expected<std::optional<Event>, std::error_code> poll_event(std::chrono::milliseconds timeout) = 0;
    // The time the viewer measures its passes with.
    virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    // Gives the terminal back as it was found (raw mode off, normal screen);
    // runs once, failures are reported on standard error and otherwise ignored.
    virtual void restore() = 0;
    // True once after the terminal was handed back and taken again behind
    // the viewer's back (the process was stopped and continued): what was
    // drawn is gone, the next draw draws everything. Asking clears it.
    virtual bool take_lost_screen() { return false; }
    // Stops the process as Ctrl-Z does in a terminal's own modes (the viewer
    // reads it as a key in raw mode): the terminal is given back first and
    // taken again, drawn whole, when the process is continued in the
    // foreground. Returns at once; the stop comes from another thread.
    virtual void suspend() {}
};

}  // namespace vexlor_tui

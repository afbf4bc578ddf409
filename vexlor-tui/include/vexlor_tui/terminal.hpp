// The drawing surface over a backend: two cell buffers, a draw that lets a
// callback fill the next one and sends the terminal only the cells that
// changed, and a resize that clears the screen and redraws everything.
#pragma once

#include <functional>
#include <string>
#include <system_error>

#include "vexlor_tui/backend.hpp"
#include "vexlor_tui/buffer.hpp"

namespace vexlor_tui {

class Terminal {
public:
    // Draws on `backend`, which must outlive the terminal.
    explicit Terminal(Backend& backend) : backend_(backend) {}
    // Shows the cursor again when drawing hid it (errors ignored).
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // One frame: queries the size (a change, or a screen the backend says
    // was lost, clears the screen and forgets what it showed), hands
    // `render` the whole screen and a blank buffer,
    // writes the cells that differ from the previous frame and flushes.
    // Nothing is written or flushed when nothing changed.
    std::error_code draw(const std::function<void(Rect area, Buffer& buffer)>& render);

    // The screen as last drawn.
    const Buffer& last_frame() const { return buffers_[1 - current_]; }

private:
    Backend& backend_;
    Buffer buffers_[2];
    int current_ = 0;
    bool sized_ = false;
    bool cursor_hidden_ = false;
    std::string bytes_;
};

}  // namespace vexlor_tui

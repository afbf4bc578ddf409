#include "vexlor_tui/terminal.hpp"

#include "vexlor_tui/diff.hpp"

namespace vexlor_tui {

Terminal::~Terminal() {
    if (!cursor_hidden_) return;
    (void)backend_.write("\x1b[?25h");
    (void)backend_.flush();
}

std::error_code Terminal::draw(const std::function<void(Rect area, Buffer& buffer)>& render) {
    auto size = backend_.size();
    if (!size) return size.error();
    const Rect area{0, 0, size->cols, size->rows};
    bytes_.clear();
    // A screen taken again after a stop shows nothing of what was drawn, and
    // the cursor was shown when it was handed back.
    if (backend_.take_lost_screen()) {
        sized_ = false;
        cursor_hidden_ = false;
    }
    if (!sized_ || buffers_[current_].area() != area) {
        // A new size or a lost screen: the old contents are meaningless, start blank.
        buffers_[0].resize(area);
        buffers_[1].resize(area);
        bytes_ += "\x1b[2J";
        sized_ = true;
    }
    if (!cursor_hidden_) {
        bytes_ += "\x1b[?25l";
        cursor_hidden_ = true;
    }
    Buffer& next = buffers_[current_];
    const Buffer& prev = buffers_[1 - current_];
    render(area, next);
    const std::vector<CellUpdate> updates = diff(prev, next);
    encode_updates(updates, bytes_);
    if (!bytes_.empty()) {
        if (auto ec = backend_.write(bytes_)) return ec;
        if (auto ec = backend_.flush()) return ec;
    }
    current_ = 1 - current_;
    buffers_[current_].reset();
    return {};
}

}  // namespace vexlor_tui

#include "vexlor_tui/terminal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "screen_model.hpp"

namespace vexlor_tui {
namespace {

// A terminal of a settable size that records every byte and flush.
class RecordingBackend final : public Backend {
public:
    TermSize term{10, 3};
    std::string written;
    int flushes = 0;
    std::error_code fail;
    std::error_code write(std::string_view bytes) override {
        if (fail) return fail;
        written.append(bytes);
        return {};
    }
    std::error_code flush() override {
        ++flushes;
        return {};
    }
    bool lost = false;
    std::expected<TermSize, std::error_code> size() override { return term; }
    bool take_lost_screen() override { return std::exchange(lost, false); }
    std::expected<std::optional<Event>, std::error_code> poll_event(std::chrono::milliseconds) override {
        return std::nullopt;
    }
    void restore() override {}
};

TEST(Terminal, DrawsOnlyWhatChanged) {
    RecordingBackend backend;
    std::string label = "hello";
    {
        Terminal terminal(backend);
        const auto render = [&](Rect area, Buffer& b) { b.set_stringn(area.x + 1, area.y + 1, label, 10, Style{}); };

        ASSERT_FALSE(terminal.draw(render));
        // First frame: clear, hide the cursor, the text.
        EXPECT_EQ(backend.written, "\x1b[2J\x1b[?25l\x1b[2;2Hhello");
        EXPECT_EQ(backend.flushes, 1);

        // The same frame again: not a byte, not a flush.
        backend.written.clear();
        ASSERT_FALSE(terminal.draw(render));
        EXPECT_EQ(backend.written, "");
        EXPECT_EQ(backend.flushes, 1);

        label = "help";
        ASSERT_FALSE(terminal.draw(render));
        EXPECT_EQ(backend.written, "\x1b[2;5Hp ");

        // A new size clears the screen and draws everything again.
        backend.written.clear();
        backend.term = TermSize{12, 4};
        ASSERT_FALSE(terminal.draw(render));
        testing::ScreenModel screen(12, 4);
        screen.apply(backend.written);
        EXPECT_EQ(backend.written.rfind("\x1b[2J", 0), 0u);
        EXPECT_TRUE(screen.shows(terminal.last_frame()));
        EXPECT_EQ(terminal.last_frame().area(), (Rect{0, 0, 12, 4}));
        backend.written.clear();
    }
    // Released: the cursor shows again.
    EXPECT_EQ(backend.written, "\x1b[?25h");
}

// After a stop the screen was handed back: the next draw starts from blank,
// hides the cursor again and writes every cell, though nothing changed.
TEST(Terminal, ALostScreenIsDrawnWhole) {
    RecordingBackend backend;
    Terminal terminal(backend);
    const auto render = [](Rect area, Buffer& b) { b.set_stringn(area.x + 1, area.y + 1, "hello", 10, Style{}); };
    ASSERT_FALSE(terminal.draw(render));
    const std::string first = backend.written;
    backend.written.clear();
    ASSERT_FALSE(terminal.draw(render));
    EXPECT_EQ(backend.written, "");
    backend.lost = true;
    ASSERT_FALSE(terminal.draw(render));
    EXPECT_EQ(backend.written, first);
    backend.written.clear();
    ASSERT_FALSE(terminal.draw(render));
    EXPECT_EQ(backend.written, "");  // asked once
}

TEST(Terminal, WriteErrorIsReturned) {
    RecordingBackend backend;
    backend.fail = std::make_error_code(std::errc::broken_pipe);
    Terminal terminal(backend);
    EXPECT_EQ(terminal.draw([](Rect, Buffer&) {}), std::make_error_code(std::errc::broken_pipe));
}

}  // namespace
}  // namespace vexlor_tui

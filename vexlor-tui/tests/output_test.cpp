#include "vexlor_tui/output.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

using vexlor_tui::BackgroundFdOutput;

// A pipe whose ends are closed with the fixture.
struct Pipe {
    int read_end = -1, write_end = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        read_end = fds[0], write_end = fds[1];
    }
    ~Pipe() {
        if (read_end >= 0) ::close(read_end);
        if (write_end >= 0) ::close(write_end);
    }
    // Everything until the write end is closed.
    std::string read_all() const {
        std::string got;
        char buf[65536];
        for (ssize_t n; (n = ::read(read_end, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
        return got;
    }
};

// Frames of several sizes, the largest far beyond what a pipe holds, arrive
// whole and in order.
TEST(BackgroundFdOutput, FramesArriveWholeAndInOrder) {
    Pipe pipe;
    std::string sent;
    std::string got;
    std::thread reader([&] { got = pipe.read_all(); });
    {
        BackgroundFdOutput out(pipe.write_end);
        for (const std::size_t size : {1u, 5000u, 300000u, 17u, 2000000u, 64u}) {
            std::string frame(size, '\0');
            for (std::size_t i = 0; i < size; ++i) frame[i] = static_cast<char>('a' + (i + sent.size()) % 26);
            ASSERT_FALSE(out.write(frame.substr(0, size / 2)));
            ASSERT_FALSE(out.write(frame.substr(size / 2)));
            ASSERT_FALSE(out.flush());
            sent += frame;
        }
        EXPECT_FALSE(out.wait());
    }
    ::close(pipe.write_end);
    pipe.write_end = -1;
    reader.join();
    EXPECT_EQ(got, sent);
}

// A flush hands the frame over and returns while the terminal has not taken
// it yet (no one reads the pipe here); the next flush waits for it.
TEST(BackgroundFdOutput, FlushReturnsBeforeTheTerminalTakesTheFrame) {
    Pipe pipe;
    BackgroundFdOutput out(pipe.write_end);
    const std::string frame(1 << 20, 'x');  // far more than the pipe holds
    ASSERT_FALSE(out.write(frame));
    EXPECT_FALSE(out.flush());  // would block for good if it wrote itself
    std::string got;
    std::thread reader([&] { got = pipe.read_all(); });
    ASSERT_FALSE(out.write("end"));
    EXPECT_FALSE(out.flush());
    EXPECT_FALSE(out.wait());
    ::close(pipe.write_end);
    pipe.write_end = -1;
    reader.join();
    EXPECT_EQ(got, frame + "end");
}

// A failed write shows at the next flush and at wait, and nothing more is sent.
TEST(BackgroundFdOutput, AWriteErrorShowsAtTheNextFlush) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old);
    {
        Pipe pipe;
        ::close(pipe.read_end);
        pipe.read_end = -1;
        BackgroundFdOutput out(pipe.write_end);
        ASSERT_FALSE(out.write("frame"));
        EXPECT_FALSE(out.flush());  // handed over; the writer finds the pipe broken
        ASSERT_FALSE(out.write("next"));
        EXPECT_EQ(out.flush(), std::error_code(EPIPE, std::generic_category()));
        EXPECT_EQ(out.wait(), std::error_code(EPIPE, std::generic_category()));
    }
    ::sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace

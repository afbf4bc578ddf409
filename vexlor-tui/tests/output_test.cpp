#include "vexlor_tui/output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <system_error>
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

// Held by a signal handler while the reader takes nothing, the writer stops
// at once (its descriptor does not block), writes nothing more while held,
// and once released drops the rest of the buffer it was writing; later
// buffers go out whole.
TEST(BackgroundFdOutput, AHeldWriterStopsBetweenWritesAndDropsTheRestOfItsBuffer) {
    using namespace std::chrono_literals;
    Pipe pipe;
    ASSERT_EQ(::fcntl(pipe.write_end, F_SETFL, O_NONBLOCK), 0);
    const std::string frame(1 << 20, 'x');  // far more than the pipe holds
    std::string got;
    {
        BackgroundFdOutput out(pipe.write_end);
        ASSERT_FALSE(out.write(frame));
        ASSERT_FALSE(out.flush());
        std::this_thread::sleep_for(100ms);  // the pipe is full, the writer waits for room
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(out.hold_from_signal(200ms));
        EXPECT_LT(std::chrono::steady_clock::now() - began, 100ms);
        // Room again, but nothing more comes while held.
        ASSERT_EQ(::fcntl(pipe.read_end, F_SETFL, O_NONBLOCK), 0);
        std::size_t taken = 0;
        char buf[65536];
        for (ssize_t n; (n = ::read(pipe.read_end, buf, sizeof buf)) > 0;) taken += static_cast<std::size_t>(n);
        EXPECT_GT(taken, 0u);
        std::this_thread::sleep_for(100ms);
        EXPECT_LT(::read(pipe.read_end, buf, sizeof buf), 0);  // still empty: nothing more was written
        ASSERT_EQ(::fcntl(pipe.read_end, F_SETFL, 0), 0);
        out.release_from_signal();
        ASSERT_FALSE(out.write("next"));
        ASSERT_FALSE(out.flush());
        EXPECT_FALSE(out.wait());
        ::close(pipe.write_end);
        pipe.write_end = -1;
        got = pipe.read_all();
    }
    EXPECT_EQ(got, "next");
}

// Should the writer thread not start, the calling thread's signal mask is
// what it was (the thread is started with every signal blocked).
TEST(BackgroundFdOutputDeathTest, AThreadThatDoesNotStartLeavesTheSignalMaskAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        // A default thread stack larger than any address space: no thread starts.
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, std::size_t{1} << 50);
        pthread_setattr_default_np(&attr);
        sigset_t before, after;
        pthread_sigmask(SIG_SETMASK, nullptr, &before);
        bool threw = false;
        try {
            BackgroundFdOutput out(1);
        } catch (const std::system_error&) {
            threw = true;
        }
        pthread_sigmask(SIG_SETMASK, nullptr, &after);
        const bool same = sigismember(&after, SIGINT) == sigismember(&before, SIGINT) &&
                          sigismember(&after, SIGTERM) == sigismember(&before, SIGTERM) &&
                          sigismember(&after, SIGWINCH) == sigismember(&before, SIGWINCH);
        std::_Exit(!threw ? 2 : same ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

/*
 * Tests asking the terminal for its version and how the answer refines the mode chosen from the
 * environment. The pure parsers xtversion_text, mode_after_answer and mode_in_tmux are checked on
 * byte strings. ask_xtversion is run against a pty whose master side a thread plays as the
 * terminal. detect_render_mode_asking_terminal is run with a `tmux` shell script that the test
 * puts first and alone on PATH, so what it prints, or how it fails, decides the path.
 */
#include "vexlor_term/probe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "env_guard.hpp"

namespace {

using namespace vexlor_term;
using namespace vexlor_term::probe;
using namespace std::chrono_literals;

constexpr auto P = RenderMode::Placeholder;
constexpr auto D = RenderMode::Direct;

// Wraps text as an XTVERSION reply: "\x1bP>|", the text, and then the string terminator.
std::string answer(std::string_view text) { return "\x1bP>|" + std::string(text) + "\x1b\\"; }

TEST(XtversionText, FindsTheFirstCompleteAnswer) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> want;
    } cases[] = {
        {"kitty", answer("kitty(0.26.5)"), "kitty(0.26.5)"},
        {"typed keys before it", "ab\x1b[A" + answer("kitty(0.35.0)"), "kitty(0.35.0)"},
        {"empty answer", answer(""), ""},
        {"not terminated", "\x1bP>|kitty(0.26.5)", std::nullopt},
        {"another string", "\x1bP1$r0m\x1b\\", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = xtversion_text(c.bytes);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.want);
        }
    }
}

TEST(ModeAfterAnswer, AnOldKittyOrNoVersionAnswerTurnsToTheDirectPath) {
    struct Case {
        const char* name;
        std::string bytes;
        RenderMode want;
    } cases[] = {
        {"kitty 0.26.5 (Debian 12)", answer("kitty(0.26.5)"), D},
        {"kitty 0.27.1", answer("kitty(0.27.1)"), D},
        {"kitty 0.28.0, the first with placeholders", answer("kitty(0.28.0)"), P},
        {"kitty 0.35.0", answer("kitty(0.35.0)"), P},
        {"kitty 1.0", answer("kitty(1.0)"), P},
        {"a bare major 0", answer("kitty(0)"), D},
        {"typed keys before an old kitty", "x" + answer("kitty(0.26.5)"), D},
        {"no answer at all", "", D},
        {"only the attributes answer", "\x1b[?62;c", D},
        {"typed keys, no answer", "ab\x1b[A", D},
        {"unterminated", "\x1bP>|kitty(0.26.5)", D},
        {"xterm", answer("XTerm(388)"), P},
        {"tmux", answer("tmux 3.3a"), P},
        {"version that does not parse", answer("kitty(dev)"), P},
        {"empty version", answer("kitty()"), P},
        {"no closing parenthesis", answer("kitty(0.26.5"), P},
        {"another name", answer("kittyish(0.1)"), P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mode_after_answer(P, c.bytes), c.want);
    }
    // Only the path the environment chose is refined; Unsupported stays so.
    EXPECT_EQ(mode_after_answer(RenderMode::Unsupported, answer("kitty(0.35.0)")), RenderMode::Unsupported);
    EXPECT_EQ(mode_after_answer(RenderMode::Unsupported, ""), RenderMode::Unsupported);
}

// A pseudo-terminal whose master side plays the terminal: it waits for the
// query and then writes its replies, one write each.
class FakeTerminal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
    void TearDown() override {
        if (player_.joinable()) player_.join();
        ::close(master_);
        ::close(slave_);
    }

    // The thread reads the master side until the DA1 query arrives, or for at most 5 s, so no
    // reply is written before the query. The replies then go out in separate writes 5 ms apart, so
    // reads can split them.
    void play(std::vector<std::string> replies, std::chrono::milliseconds delay) {
        player_ = std::thread([this, replies = std::move(replies), delay] {
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (seen_.find(DA1_QUERY) == std::string::npos && std::chrono::steady_clock::now() < until) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                char buf[256];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0) seen_.append(buf, static_cast<std::size_t>(n));
            }
            std::this_thread::sleep_for(delay);
            for (const auto& r : replies) {
                (void)!::write(master_, r.data(), r.size());
                std::this_thread::sleep_for(5ms);
            }
        });
    }

    // What the terminal was sent after the query (an echo would land here).
    std::string rest_of_output() {
        std::string out;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) return out;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) return out;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1, slave_ = -1;
    std::thread player_;
    std::string seen_;
};

// Both answers are read off the terminal, however late they come, as long
// as the attributes answer comes within the timeout.
TEST_F(FakeTerminal, ReadsTheAnswersOffTheTerminalAndRestoresItsModes) {
    // The attributes reply marks the end of what ask_xtversion waits for.
    const std::string attributes = "\x1b[?62;c";
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::chrono::milliseconds delay;
        std::string want;
    } cases[] = {
        {"one write", {answer("kitty(0.26.5)") + attributes}, 0ms, answer("kitty(0.26.5)") + attributes},
        {"split across writes",
         {"\x1bP>|kit", "ty(0.35.0)\x1b", "\\", "\x1b[?6", "2;c"},
         0ms,
         answer("kitty(0.35.0)") + attributes},
        {"a terminal without XTVERSION", {attributes}, 0ms, attributes},
        {"answers after 300 ms", {answer("kitty(0.26.5)"), attributes}, 300ms, answer("kitty(0.26.5)") + attributes},
        {"silence", {}, 0ms, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        termios before{};
        ASSERT_EQ(tcgetattr(slave_, &before), 0);
        // ECHO must be on beforehand, so the test can check that ask_xtversion turns it back on.
        ASSERT_TRUE(before.c_lflag & ECHO);
        seen_.clear();
        play(c.replies, c.delay);
        // Silence waits the whole timeout: a short one keeps the test quick.
        EXPECT_EQ(ask_xtversion(slave_, c.replies.empty() ? 200ms : XTVERSION_TIMEOUT), c.want);
        player_.join();
        // The terminal must have received exactly the XTVERSION query followed by the DA1 query.
        EXPECT_EQ(seen_, std::string(XTVERSION_QUERY) + std::string(DA1_QUERY));
        EXPECT_EQ(rest_of_output(), "");  // nothing echoed
        termios after{};
        ASSERT_EQ(tcgetattr(slave_, &after), 0);
        // The local flags and VMIN must be back to their earlier values after the call.
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    }
}

TEST(AskXtversion, NotATerminalAsksNothing) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe is no terminal, so nothing is asked and the result is empty.
    EXPECT_EQ(ask_xtversion(fds[1], XTVERSION_TIMEOUT), "");
    ::close(fds[1]);
    char c;
    // With the write end closed, read returns 0 (end of file), which proves no query was written.
    EXPECT_EQ(::read(fds[0], &c, 1), 0);  // nothing was written
    ::close(fds[0]);
}

TEST(ModeInTmux, TmuxNamingAnOldKittyTurnsToTheDirectPath) {
    struct Case {
        const char* name;
        std::string termtype;  // what tmux prints for #{client_termtype}
        RenderMode want;
    } cases[] = {
        {"kitty 0.26.5 (Debian 12)", "kitty(0.26.5)\n", D},
        {"kitty 0.27.1", "kitty(0.27.1)\n", D},
        {"kitty 0.28.0, the first with placeholders", "kitty(0.28.0)\n", P},
        {"kitty 0.35.2", "kitty(0.35.2)\n", P},
        {"blanks around it", "  kitty(0.26.5) \r\n", D},
        {"no answer (a client that never gave one)", "\n", P},
        {"nothing at all", "", P},
        {"another terminal", "XTerm(388)\n", P},
        {"a version that does not parse", "kitty(dev)\n", P},
        {"only the first line counts", "kitty(0.26.5)\nkitty(0.35.2)\n", D},
        {"an empty first line", "\nkitty(0.26.5)\n", P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mode_in_tmux(P, c.termtype), c.want);
    }
    EXPECT_EQ(mode_in_tmux(RenderMode::Unsupported, "kitty(0.26.5)\n"), RenderMode::Unsupported);
}

// A `tmux` of the test's own first on the PATH, inside "tmux" in "kitty":
// what it answers decides between the two paths, and it is run with exactly
// the arguments that ask for the client's terminal.
class FakeTmux : public ::testing::Test {
protected:
    // PATH holds only the temporary directory, so the fake is the only tmux found. TMUX,
    // KITTY_WINDOW_ID and TERM make the environment choose placeholders inside tmux.
    void SetUp() override {
        char pattern[] = "/tmp/vexlor-fake-tmux-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        setenv("PATH", dir_.c_str(), 1);
        setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
        setenv("KITTY_WINDOW_ID", "1", 1);
        setenv("TERM", "tmux-256color", 1);
    }
    void TearDown() override {
        // PATH is not in EnvGuard's list, so it is put back here. env_ was built before SetUp and
        // restores the other variables when the fixture is destroyed.
        if (old_path_)
            setenv("PATH", old_path_->c_str(), 1);
        else
            unsetenv("PATH");
        std::filesystem::remove_all(dir_);
    }

    // Installs a tmux that records its arguments and then runs `body` (sh).
    void install(const std::string& body) {
        const std::string path = dir_ + "/tmux";
        // The script writes each argument on its own line to the args file before running body.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << args_file() << "\n"
                            << body << "\n";
        // owner_all includes execute, so the script can be run as tmux.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    std::string args_file() const { return dir_ + "/args"; }
    std::string args() const {
        std::ifstream in(args_file());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    EnvGuard env_;
    std::string dir_;
    std::optional<std::string> old_path_;
};

TEST_F(FakeTmux, ItsAnswerPicksThePathAndNoAnswerKeepsPlaceholders) {
    struct Case {
        const char* name;
        const char* body;
        RenderMode want;
    } cases[] = {
        {"kitty 0.26.5", "echo 'kitty(0.26.5)'", D},
        {"kitty 0.35.2", "echo 'kitty(0.35.2)'", P},
        {"an empty answer", "echo", P},
        {"no output", "true", P},
        {"tmux fails", "echo 'no server running on /tmp/tmux-0/default' >&2; echo 'kitty(0.26.5)'; exit 1", P},
        {"tmux hangs", "exec /bin/sleep 5", P},
        {"an answer, then a hang", "echo 'kitty(0.26.5)'; exec /bin/sleep 5", P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.body);
        EXPECT_EQ(detect_render_mode_asking_terminal(), c.want);
        EXPECT_EQ(args(), "display-message\n-p\n#{client_termtype}\n");
        std::filesystem::remove(args_file());
    }
}

TEST_F(FakeTmux, AskedOnlyInsideTmuxAndWhenKittyChosePlaceholders) {
    install("echo 'kitty(0.26.5)'");
    // With TMUX unset, and then set but empty, tmux must not be asked.
    unsetenv("TMUX");
    (void)detect_render_mode_asking_terminal();
    setenv("TMUX", "", 1);
    (void)detect_render_mode_asking_terminal();
    setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
    // An override that forces placeholders is kept and not refined.
    setenv("VEXLOR_RENDER", "placeholder", 1);
    EXPECT_EQ(detect_render_mode_asking_terminal(), P);
    unsetenv("VEXLOR_RENDER");
    unsetenv("KITTY_WINDOW_ID");
    setenv("TERM", "screen", 1);
    // Once the environment picks another terminal, the answer is D and tmux is not asked.
    setenv("TERM_PROGRAM", "WezTerm", 1);
    EXPECT_EQ(detect_render_mode_asking_terminal(), D);
    // No args file means the fake tmux was never run by any of the calls above.
    EXPECT_FALSE(std::filesystem::exists(args_file()));
}

TEST_F(FakeTmux, NoTmuxOnThePathKeepsPlaceholders) {
    // The directory does not exist, so no tmux can be run, and the environment's choice P stands.
    setenv("PATH", (dir_ + "/nowhere").c_str(), 1);
    EXPECT_EQ(detect_render_mode_asking_terminal(), P);
}

}  // namespace

/*
 * Tests tmux passthrough wrapping. tmux_wrap_with either copies an escape unchanged or puts it
 * inside "ESC P tmux;" … "ESC \", doubling every ESC byte inside. tmux_wrap wraps only when
 * in_tmux() reads a non-empty TMUX variable. The second test sets or unsets that variable before
 * each case and checks both functions.
 */
#include "vexlor_term/tmux.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "env_guard.hpp"

namespace {

using namespace vexlor_term::tmux;

TEST(TmuxWrapWith, DoublesEveryEscByte) {
    struct Case {
        const char* name;
        std::string escape;
        bool wrap;
        std::string want;
    } cases[] = {
        {"no wrap copies", "\x1b_Ga=d\x1b\\", false, "\x1b_Ga=d\x1b\\"},
        {"empty", "", true, "\x1bPtmux;\x1b\\"},
        {"graphics command", "\x1b_Ga=d,d=i,i=1\x1b\\", true, "\x1bPtmux;\x1b\x1b_Ga=d,d=i,i=1\x1b\x1b\\\x1b\\"},
        {"adjacent escapes", "\x1b\x1b", true, "\x1bPtmux;\x1b\x1b\x1b\x1b\x1b\\"},
        {"no escape byte", "plain", true, "\x1bPtmux;plain\x1b\\"},
        {"NUL and high bytes kept", std::string("a\0\xff\x1b", 4), true,
         std::string("\x1bPtmux;a\0\xff\x1b\x1b\x1b\\", 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = tmux_wrap_with(c.escape, c.wrap);
        EXPECT_EQ(got, c.want);
        if (c.wrap) {
            const auto escs = static_cast<std::size_t>(std::count(c.escape.begin(), c.escape.end(), '\x1b'));
            // Expected size is the 7-byte prefix plus the 2-byte terminator (9), plus one extra
            // byte per doubled ESC. For example, "\x1b\x1b" gives 2 + 2 + 9 = 13.
            EXPECT_EQ(got.size(), c.escape.size() + escs + 9);
        }
    }
}

TEST(TmuxWrap, OnlyInsideTmux) {
    EnvGuard guard;
    struct Case {
        const char* name;
        const char* tmux;  // nullptr: unset
        bool inside;
    } cases[] = {
        {"unset", nullptr, false},
        {"empty", "", false},
        {"set", "/tmp/tmux-1000/default,4242,0", true},
        {"not UTF-8", "\xff", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tmux)
            setenv("TMUX", c.tmux, 1);
        else
            unsetenv("TMUX");
        // An empty value and a non-UTF-8 value both count as outside tmux, the same as when TMUX
        // is unset.
        EXPECT_EQ(in_tmux(), c.inside);
        EXPECT_EQ(tmux_wrap("\x1b[s"), c.inside ? "\x1bPtmux;\x1b\x1b[s\x1b\\" : "\x1b[s");
    }
}

}  // namespace

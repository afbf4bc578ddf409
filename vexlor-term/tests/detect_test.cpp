/*
 * Tests render-mode detection and cell-size detection. Most cases run against a map of variables
 * passed as the lookup function, so no process state is touched. The one test that reads the real
 * environment holds an EnvGuard. version_at_least and cell_px_from_winsize are checked as pure
 * functions. detect_cell_px runs in a forked child whose standard streams are swapped for ptys or
 * /dev/null, and its result comes back through a pipe.
 */
#include "vexlor_term/detect.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "env_guard.hpp"

namespace {

using namespace vexlor_term;
using namespace vexlor_term::detect;
using Env = std::map<std::string, std::string>;

// One-letter names keep each case of the tables on a single line.
constexpr auto P = RenderMode::Placeholder;
constexpr auto D = RenderMode::Direct;
constexpr auto U = RenderMode::Unsupported;

// The map stands in for the environment. An absent name gives nullopt, while a name set to ""
// gives an empty string, so cases can tell unset from empty.
RenderMode detect_in(const Env& env) {
    return detect_render_mode_from([&](std::string_view name) -> std::optional<std::string> {
        const auto it = env.find(std::string(name));
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

TEST(DetectRenderMode, EnvironmentTable) {
    // The cases pin down the order of the rules. The override comes first; it is trimmed of ASCII
    // and Unicode spaces and lower-cased, and "auto" or "unsupported" fall through. Kitty and
    // Ghostty come next and give P. An iTerm that is too old ends the search with U, even when
    // WezTerm follows. The remaining terminals give D, and their names match case-sensitively.
    struct Case {
        const char* name;
        Env env;
        RenderMode want;
    } cases[] = {
        {"nothing set", {}, U},
        {"override trimmed and lower-cased", {{"VEXLOR_RENDER", " Kitty "}}, P},
        {"override placeholder", {{"VEXLOR_RENDER", "placeholder"}}, P},
        {"override DIRECT", {{"VEXLOR_RENDER", "DIRECT"}}, D},
        {"override trims unicode spaces", {{"VEXLOR_RENDER", "\t direct\u3000"}}, D},
        {"Kelvin sign lower-cases to k", {{"VEXLOR_RENDER", "\u212Aitty"}}, P},
        {"override auto falls through", {{"VEXLOR_RENDER", "auto"}}, U},
        {"override unsupported falls through", {{"VEXLOR_RENDER", "unsupported"}, {"TERM", "xterm-kitty"}}, P},
        {"override beats the terminal", {{"VEXLOR_RENDER", "direct"}, {"KITTY_WINDOW_ID", "1"}}, D},
        {"kitty window", {{"KITTY_WINDOW_ID", "1"}}, P},
        {"empty kitty window", {{"KITTY_WINDOW_ID", ""}}, U},
        {"TERM kitty", {{"TERM", "xterm-kitty"}}, P},
        {"TERM kitty is case-sensitive", {{"TERM", "XTERM-KITTY"}}, U},
        {"TERM ghostty", {{"TERM", "xterm-ghostty"}}, P},
        {"TERM_PROGRAM Ghostty lower-cased", {{"TERM_PROGRAM", "Ghostty"}}, P},
        {"ghostty resources", {{"GHOSTTY_RESOURCES_DIR", "/usr/share/ghostty"}}, P},
        {"empty ghostty resources", {{"GHOSTTY_RESOURCES_DIR", ""}}, U},
        {"kitty before vscode", {{"TERM", "xterm-kitty"}, {"TERM_PROGRAM", "vscode"}}, P},
        {"iTerm 3.5.0", {{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", "3.5.0"}}, D},
        {"iTerm 3.4.20", {{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", "3.4.20"}}, U},
        {"iTerm 3", {{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", "3"}}, U},
        {"iTerm 3.5beta", {{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", "3.5beta"}}, U},
        {"iTerm 4", {{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", "4"}}, D},
        {"iTerm version from LC_TERMINAL_VERSION",
         {{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", ""}, {"LC_TERMINAL_VERSION", "3.5.2"}},
         D},
        {"iTerm without any version", {{"TERM_PROGRAM", "iTerm.app"}}, U},
        {"LC_TERMINAL iTerm2", {{"LC_TERMINAL", "iTerm2"}, {"LC_TERMINAL_VERSION", "3.6.1"}}, D},
        {"iTerm.app is case-sensitive", {{"TERM_PROGRAM", "iterm.app"}, {"TERM_PROGRAM_VERSION", "3.5"}}, U},
        {"old iTerm ends the search",
         {{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", "3.4"}, {"WEZTERM_EXECUTABLE", "/bin/wezterm"}},
         U},
        {"WezTerm", {{"TERM_PROGRAM", "WezTerm"}}, D},
        {"wezterm in lower case", {{"TERM_PROGRAM", "wezterm"}}, U},
        {"wezterm executable", {{"WEZTERM_EXECUTABLE", "/usr/bin/wezterm-gui"}}, D},
        {"Konsole", {{"KONSOLE_VERSION", "230401"}}, D},
        {"empty Konsole", {{"KONSOLE_VERSION", ""}}, U},
        {"Warp", {{"TERM_PROGRAM", "WarpTerminal"}}, D},
        {"TERM_PROGRAM RIO", {{"TERM_PROGRAM", "RIO"}}, D},
        {"TERM rio-256color", {{"TERM", "rio-256color"}}, D},
        {"TERM only contains rio", {{"TERM", "xterm-rio"}}, U},
        {"vscode", {{"TERM_PROGRAM", "vscode"}}, D},
        {"VSCode is case-sensitive", {{"TERM_PROGRAM", "VSCode"}}, U},
        {"non-UTF-8 counts as unset", {{"KITTY_WINDOW_ID", "\xff"}}, U},
        {"non-UTF-8 version falls back",
         {{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", "3.9\xc0"}, {"LC_TERMINAL_VERSION", "3.5"}},
         D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detect_in(c.env), c.want);
    }
}

TEST(DetectFrom, NamesTheRuleThatDecided) {
    // Only kitty's own variables leave the terminal's version to be asked.
    struct Case {
        const char* name;
        Env env;
        Detection want;
    } cases[] = {
        {"kitty window", {{"KITTY_WINDOW_ID", "1"}}, {P, DecidedBy::Kitty}},
        {"TERM kitty", {{"TERM", "xterm-kitty"}}, {P, DecidedBy::Kitty}},
        {"forced placeholder in kitty",
         {{"VEXLOR_RENDER", "placeholder"}, {"TERM", "xterm-kitty"}},
         {P, DecidedBy::Override}},
        {"forced direct", {{"VEXLOR_RENDER", "direct"}}, {D, DecidedBy::Override}},
        {"override that falls through", {{"VEXLOR_RENDER", "auto"}, {"KITTY_WINDOW_ID", "3"}}, {P, DecidedBy::Kitty}},
        {"Ghostty", {{"TERM", "xterm-ghostty"}}, {P, DecidedBy::Other}},
        {"WezTerm", {{"TERM_PROGRAM", "WezTerm"}}, {D, DecidedBy::Other}},
        {"nothing", {}, {U, DecidedBy::Other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Detection got = detect_from([&](std::string_view name) -> std::optional<std::string> {
            const auto it = c.env.find(std::string(name));
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        });
        EXPECT_EQ(got, c.want);
        // detect_from must agree on the mode with detect_render_mode_from for the same
        // environment.
        EXPECT_EQ(got.mode, detect_in(c.env));
    }
}

TEST(DetectRenderMode, ReadsTheProcessEnvironment) {
    // The guard clears every detection variable, so nothing set outside the test leaks in and the
    // first answer is U.
    EnvGuard guard;
    EXPECT_EQ(detect_render_mode(), U);
    // "\xff\xfe" is not UTF-8, so this KITTY_WINDOW_ID counts as unset and the answer stays U.
    setenv("KITTY_WINDOW_ID", "\xff\xfe", 1);
    EXPECT_EQ(detect_render_mode(), U);
    setenv("TERM_PROGRAM", "WezTerm", 1);
    EXPECT_EQ(detect_render_mode(), D);
    // The override is trimmed of the space and newline, and it beats WezTerm.
    setenv("VEXLOR_RENDER", " placeholder\n", 1);
    EXPECT_EQ(detect_render_mode(), P);
}

TEST(VersionAtLeast, AgainstThreeFive) {
    struct Case {
        const char* version;
        bool want;
    } cases[] = {
        {"3.5", true},       {"+3.+5", true},       {"3.", false},        {"", false},      {"3.5.x", true},
        {"10.0", true},      {"4294967296", false}, {"4294967295", true}, {"3", false},     {"4", true},
        {"3.4.20", false},   {"3.5beta", false},    {"3.05", true},       {"++3.5", false}, {"-3.5", false},
        {" 3.5", false},     {".5", false},         {"3..5", false},      {"3.+", false},   {"3.4294967296", false},
        {"\u0663.5", false},  // Arabic-Indic three is no ASCII digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(version_at_least(c.version, 3, 5), c.want);
    }
    EXPECT_TRUE(version_at_least("3", 3, 0));
    EXPECT_TRUE(version_at_least("0", 0, 0));
}

TEST(CellPxFromWinsize, Table) {
    struct Case {
        std::uint16_t rows, cols, xpix, ypix;
        std::optional<CellPx> want;
    } cases[] = {
        {24, 80, 0, 0, std::nullopt},
        {0, 80, 960, 480, std::nullopt},
        {24, 0, 960, 480, std::nullopt},
        {24, 80, 960, 480, CellPx{12, 20}},
        {24, 80, 40, 10, CellPx{1, 1}},
        {40, 80, 1600, 800, CellPx{20, 20}},
        {7, 3, 65535, 65535, CellPx{21845, 9362}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.cols << " " << c.xpix << "x" << c.ypix);
        EXPECT_EQ(cell_px_from_winsize(c.rows, c.cols, c.xpix, c.ypix), c.want);
    }
}

// What a standard stream is during a cell-size query: not a terminal, or a
// pty reporting the given window size.
struct Stream {
    bool tty = false;
    winsize ws{};
};

// Runs detect_cell_px(7, 9) in a child whose fds 0, 1 and 2 are `in`, `out`
// and `err`; returns (width, height).
std::pair<int, int> cell_px_in_child(const Stream& in, const Stream& out, const Stream& err) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {-1, -1};
    const pid_t pid = fork();
    if (pid == 0) {
        const Stream* streams[3] = {&in, &out, &err};
        for (int fd = 0; fd < 3; ++fd) {
            int src;
            if (streams[fd]->tty) {
                int master, slave;
                winsize ws = streams[fd]->ws;
                // openpty applies ws to the new pty, so the child's stream reports that window
                // size.
                if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) _exit(2);
                src = slave;
            } else {
                src = open("/dev/null", O_RDWR);
            }
            if (src < 0 || dup2(src, fd) < 0) _exit(3);
        }
        const CellPx px = detect_cell_px(7, 9);
        const int result[2] = {px.width, px.height};
        const bool ok = write(pipefd[1], result, sizeof result) == static_cast<ssize_t>(sizeof result);
        // _exit ends the child without running the exit-time cleanup it inherited from the test
        // process.
        _exit(ok ? 0 : 4);
    }
    close(pipefd[1]);
    int result[2] = {-1, -1};
    const bool got = read(pipefd[0], result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
    return {result[0], result[1]};
}

// Expected order: stdout first, then stderr, then stdin. A terminal reporting zero pixels is
// passed over, and with no answer at all the defaults 7x9 passed in come back.
TEST(DetectCellPx, QueriesStdoutThenStderrThenStdin) {
    const Stream none;
    const Stream big{true, {40, 80, 1600, 800}};   // 20 x 20
    const Stream mid{true, {24, 80, 960, 480}};    // 12 x 20
    const Stream small{true, {10, 10, 100, 200}};  // 10 x 20
    const Stream narrow{true, {40, 80, 50, 800}};  // 1 x 20
    const Stream no_pixels{true, {24, 80, 0, 0}};
    struct Case {
        const char* name;
        Stream in, out, err;
        std::pair<int, int> want;
    } cases[] = {
        {"stdout answers", small, big, mid, {20, 20}},
        {"stderr when stdout is no terminal", small, none, mid, {12, 20}},
        {"stdin last", small, no_pixels, none, {10, 20}},
        {"narrow cells round down to 1", none, narrow, none, {1, 20}},
        {"no pixel sizes anywhere", no_pixels, no_pixels, no_pixels, {7, 9}},
        {"no terminal at all", none, none, none, {7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell_px_in_child(c.in, c.out, c.err), c.want);
    }
}

}  // namespace

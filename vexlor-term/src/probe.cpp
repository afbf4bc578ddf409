/*
 * Refines kitty's render mode by asking which kitty version is running, either through tmux or the
 * terminal itself. detect_render_mode_asking_terminal runs detect_from and acts only when kitty's
 * own variables decided. Inside tmux it spawns tmux to name its client terminal. Outside it opens
 * /dev/tty, quiets it, writes the XTVERSION and DA1 queries, and collects bytes until DA1's answer
 * is complete. xtversion_text and kitty_draws_placeholders pull the version out of the answer.
 * mode_after_answer and mode_in_tmux turn a kitty before 0.28 into Direct.
 */
#include "vexlor_term/probe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "env_detail.hpp"
#include "vexlor_core/utf8.hpp"
#include "vexlor_term/tmux.hpp"

// Passed to posix_spawnp, so tmux gets this process's environment, TMUX included.
extern char** environ;

namespace vexlor_term::probe {

namespace {

// The answer arrives as a device control string that ends with STRING_END.
constexpr std::string_view ANSWER_START = "\x1bP>|";
constexpr std::string_view STRING_END = "\x1b\\";
// Bytes read at most while waiting; the answers are a few dozen.
constexpr std::size_t MAX_READ = 4096;
// Bytes of tmux's answer read at most.
constexpr std::size_t MAX_TMUX_ANSWER = 256;

// True once `bytes` hold a whole answer to DA1_QUERY: ESC "[?", digits and
// ";", then "c". Nothing more is coming for either question.
bool attributes_answered(std::string_view bytes) {
    // Every "ESC [?" is tried, since an earlier one may be unrelated or cut short. "\x1b[?62;22c"
    // returns true, while "\x1b[?62;2" keeps waiting.
    for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1)) {
        std::size_t i = at + 3;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
        // When i reaches the end, the answer is still partial and reading goes on.
        if (i < bytes.size() && bytes[i] == 'c') return true;
    }
    return false;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A partial write continues from where it stopped. Any other error or a zero write gives
        // up silently, and the wait then ends at the timeout.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Closes the descriptor when it goes.
struct Fd {
    // -1 means there is nothing to close.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::string_view> xtversion_text(std::string_view bytes) {
    const std::size_t start = bytes.find(ANSWER_START);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t from = start + ANSWER_START.size();
    // The search starts after the prefix, so a terminator that ended an earlier string is not
    // taken.
    const std::size_t end = bytes.find(STRING_END, from);
    if (end == std::string_view::npos) return std::nullopt;
    // Example: "junk\x1bP>|kitty(0.26.5)\x1b\\" yields "kitty(0.26.5)".
    return bytes.substr(from, end - from);
}

std::optional<bool> kitty_draws_placeholders(std::string_view name_and_version) {
    constexpr std::string_view KITTY = "kitty(";
    // "kitty(0.35.2)" gives true, "kitty(0.26.5)" gives false, and "xterm(390)" gives none.
    if (!name_and_version.starts_with(KITTY) || !name_and_version.ends_with(')')) return std::nullopt;
    const std::string_view version = name_and_version.substr(KITTY.size(), name_and_version.size() - KITTY.size() - 1);
    // A version that does not parse at all says nothing either way.
    if (!detect::version_at_least(version, 0, 0)) return std::nullopt;
    return detect::version_at_least(version, KITTY_PLACEHOLDER_MAJOR, KITTY_PLACEHOLDER_MINOR);
}

RenderMode mode_after_answer(RenderMode detected, std::string_view bytes) {
    if (detected == RenderMode::Unsupported) return detected;
    const std::optional<std::string_view> text = xtversion_text(bytes);
    // A start marker with no terminator also counts as no answer.
    if (!text) return RenderMode::Direct;
    const std::optional<bool> placeholders = kitty_draws_placeholders(*text);
    // Only a definite false lowers the mode to Direct; none keeps `detected`.
    return placeholders && !*placeholders ? RenderMode::Direct : detected;
}

RenderMode mode_in_tmux(RenderMode detected, std::string_view termtype) {
    if (detected == RenderMode::Unsupported) return detected;
    // With no newline, find gives npos and the whole text is kept.
    const std::string_view first_line = termtype.substr(0, termtype.find('\n'));
    const std::optional<bool> placeholders = kitty_draws_placeholders(vexlor_core::trim_white_space(first_line));
    return placeholders && !*placeholders ? RenderMode::Direct : detected;
}

std::string ask_tmux_client_termtype(std::chrono::milliseconds timeout) {
    int out[2];
    // Both ends close on exec. The dup2 in the child gives tmux an inheritable copy of the write
    // end.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    const Fd read_end{out[0]};
    pid_t pid = -1;
    {
        const Fd write_end{out[1]};
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        // Early returns here still close both pipe ends through Fd.
        if (posix_spawn_file_actions_init(&actions) != 0) return {};
        if (posix_spawnattr_init(&attr) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return {};
        }
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, write_end.fd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // tmux starts with no signal blocked and with SIGPIPE as it should be.
        sigset_t none, pipe;
        sigemptyset(&none);
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &pipe);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // argv needs mutable char pointers, hence the arrays and the string copy of the format.
        char tmux[] = "tmux", display[] = "display-message", print[] = "-p";
        std::string format(TMUX_CLIENT_TERMTYPE);
        char* const argv[] = {tmux, display, print, format.data(), nullptr};
        const int spawned = posix_spawnp(&pid, "tmux", &actions, &attr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        // No child was started, so there is nothing to kill or wait for.
        if (spawned != 0) return {};
    }
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + timeout;
    std::string got;
    bool ended = false;  // the output ended: tmux is done
    // Output that reaches 256 bytes stops the loop with `ended` false, so tmux is killed and the
    // result is empty.
    while (got.size() < MAX_TMUX_ANSWER) {
        const clock::duration left = deadline - clock::now();
        if (left <= clock::duration::zero()) break;
        pollfd p{read_end.fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        if (n < 0 && errno == EINTR) continue;
        // A poll error or timeout also leaves `ended` false.
        if (n <= 0) break;
        char buf[MAX_TMUX_ANSWER];
        const ssize_t r = ::read(read_end.fd, buf, MAX_TMUX_ANSWER - got.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // A read of 0 is end of output. A read error leaves `ended` false, so tmux is killed.
            ended = r == 0;
            break;
        }
        got.append(buf, static_cast<std::size_t>(r));
    }
    // The child is always reaped below, killed or not, so no zombie stays behind.
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A killed tmux fails WIFEXITED. Any output from a failed run is thrown away.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return got;
}

std::string ask_xtversion(int fd, std::chrono::milliseconds timeout) {
    termios saved{};
    // A descriptor that is not a terminal fails here, before anything is written.
    if (::tcgetattr(fd, &saved) != 0) return {};
    termios quiet = saved;
    // No echo, so the answer never shows; no line editing, so it arrives
    // without a newline; no signal keys, so Control-C cannot end the process
    // with echo off.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    // With VMIN and VTIME at 0, read returns at once with whatever is there, so poll alone does
    // the waiting.
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    // If the modes cannot be set, nothing is written and the saved modes stay untouched.
    if (::tcsetattr(fd, TCSANOW, &quiet) != 0) return {};

    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + timeout;
    std::string got;
    // Written only after the quiet modes are set, so the answers cannot echo.
    write_all(fd, std::string(XTVERSION_QUERY) + std::string(DA1_QUERY));
    while (!attributes_answered(got) && got.size() < MAX_READ) {
        const clock::duration left = deadline - clock::now();
        if (left <= clock::duration::zero()) break;
        // Rounded up: a wait of less than a millisecond sleeps instead of
        // polling with 0 until the deadline passes.
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buf[256];
        // The read is capped at the remaining budget, so got never passes MAX_READ.
        const ssize_t r = ::read(fd, buf, std::min(sizeof buf, MAX_READ - got.size()));
        // EAGAIN, as on a non-blocking descriptor, goes back to poll.
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) break;
        got.append(buf, static_cast<std::size_t>(r));
    }
    ::tcsetattr(fd, TCSANOW, &saved);
    return got;
}

RenderMode detect_render_mode_asking_terminal() {
    const detect::Detection found = detect::detect_from(detail::env_var);
    // An override, ghostty or any other decision is returned as is.
    if (found.by != detect::DecidedBy::Kitty) return found.mode;
    // Checked before the terminal, because inside tmux the terminal's answer would come from tmux
    // itself.
    if (tmux::in_tmux()) return mode_in_tmux(found.mode, ask_tmux_client_termtype(TMUX_ANSWER_TIMEOUT));
    // When output is piped, the terminal is not asked.
    if (!::isatty(STDOUT_FILENO)) return found.mode;
    // O_NOCTTY keeps the open from making this the controlling terminal. The open fails when the
    // process has none.
    const Fd tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
    if (tty.fd < 0) return found.mode;
    // A background job that touched the terminal's modes would be stopped.
    if (::tcgetpgrp(tty.fd) != ::getpgrp()) return found.mode;
    return mode_after_answer(found.mode, ask_xtversion(tty.fd, XTVERSION_TIMEOUT));
}

}  // namespace vexlor_term::probe

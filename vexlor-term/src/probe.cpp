#include "vexlor_term/probe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "env_detail.hpp"
#include "vexlor_term/tmux.hpp"

namespace vexlor_term::probe {

namespace {

constexpr std::string_view ANSWER_START = "\x1bP>|";
constexpr std::string_view STRING_END = "\x1b\\";
// Bytes read at most while waiting; the answers are a few dozen.
constexpr std::size_t MAX_READ = 4096;

// True once `bytes` hold a whole answer to DA1_QUERY: ESC "[?", digits and
// ";", then "c". Nothing more is coming for either question.
bool attributes_answered(std::string_view bytes) {
    for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1)) {
        std::size_t i = at + 3;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
        if (i < bytes.size() && bytes[i] == 'c') return true;
    }
    return false;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Closes the descriptor when it goes.
struct Fd {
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
    const std::size_t end = bytes.find(STRING_END, from);
    if (end == std::string_view::npos) return std::nullopt;
    return bytes.substr(from, end - from);
}

RenderMode mode_after_answer(RenderMode detected, std::string_view bytes) {
    if (detected == RenderMode::Unsupported) return detected;
    const std::optional<std::string_view> text = xtversion_text(bytes);
    if (!text) return RenderMode::Direct;
    constexpr std::string_view KITTY = "kitty(";
    if (!text->starts_with(KITTY) || !text->ends_with(')')) return detected;
    const std::string_view version = text->substr(KITTY.size(), text->size() - KITTY.size() - 1);
    // A version that does not parse at all says nothing either way.
    if (!detect::version_at_least(version, 0, 0)) return detected;
    if (detect::version_at_least(version, KITTY_PLACEHOLDER_MAJOR, KITTY_PLACEHOLDER_MINOR)) return detected;
    return RenderMode::Direct;
}

std::string ask_xtversion(int fd, std::chrono::milliseconds timeout) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return {};
    termios quiet = saved;
    // No echo, so the answer never shows; no line editing, so it arrives
    // without a newline; no signal keys, so Control-C cannot end the process
    // with echo off.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &quiet) != 0) return {};

    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + timeout;
    std::string got;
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
        const ssize_t r = ::read(fd, buf, std::min(sizeof buf, MAX_READ - got.size()));
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) break;
        got.append(buf, static_cast<std::size_t>(r));
    }
    ::tcsetattr(fd, TCSANOW, &saved);
    return got;
}

RenderMode detect_render_mode_asking_terminal() {
    const detect::Detection found = detect::detect_from(detail::env_var);
    if (found.by != detect::DecidedBy::Kitty) return found.mode;
    if (tmux::in_tmux() || !::isatty(STDOUT_FILENO)) return found.mode;
    const Fd tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
    if (tty.fd < 0) return found.mode;
    // A background job that touched the terminal's modes would be stopped.
    if (::tcgetpgrp(tty.fd) != ::getpgrp()) return found.mode;
    return mode_after_answer(found.mode, ask_xtversion(tty.fd, XTVERSION_TIMEOUT));
}

}  // namespace vexlor_term::probe

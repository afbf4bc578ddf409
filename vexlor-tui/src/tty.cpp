#include "vexlor_tui/tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

#include "tty_detail.hpp"

namespace vexlor_tui {

namespace {

// Bytes that leave the alternate screen and show the cursor.
constexpr std::string_view LEAVE_SCREEN = "\x1b[?1049l\x1b[?25h";
// How long the rest of an escape sequence may take to arrive before a lone
// ESC counts as the Esc key.
constexpr int ESCAPE_TIMEOUT_MS = 20;
constexpr std::size_t MAX_EXIT_BYTES = 1024;

// What a signal handler needs to give the terminal back. Written by the
// main thread only while the handled signals are blocked.
struct Emergency {
    int tty_fd = -1;
    termios saved{};
    char exit_bytes[MAX_EXIT_BYTES]{};
    std::size_t exit_len = 0;
};
Emergency g_emergency;
volatile std::sig_atomic_t g_armed = 0;
std::atomic<bool> g_open{false};
int g_winch_pipe[2] = {-1, -1};

constexpr int END_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_old_end[3];
struct sigaction g_old_winch;
std::terminate_handler g_old_terminate = nullptr;

void write_raw(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: writes the exit bytes, leaves the alternate screen and
// restores the terminal modes, once.
void emergency_restore() {
    if (!g_armed) return;
    g_armed = 0;
    write_raw(STDOUT_FILENO, g_emergency.exit_bytes, g_emergency.exit_len);
    write_raw(STDOUT_FILENO, LEAVE_SCREEN.data(), LEAVE_SCREEN.size());
    ::tcsetattr(g_emergency.tty_fd, TCSANOW, &g_emergency.saved);
}

extern "C" void on_end_signal(int sig) {
    const int saved_errno = errno;
    emergency_restore();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);  // delivered with the default action once this handler returns
    errno = saved_errno;
}

extern "C" void on_winch(int) {
    const int saved_errno = errno;
    const char byte = 'w';
    (void)!::write(g_winch_pipe[1], &byte, 1);
    errno = saved_errno;
}

void on_terminate() {
    emergency_restore();
    if (g_old_terminate) g_old_terminate();
    std::abort();
}

// Blocks the signals whose handlers read g_emergency, for a consistent update.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : END_SIGNALS) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalBlock() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::expected<std::unique_ptr<TtyBackend>, std::error_code> TtyBackend::open() {
    if (g_open.exchange(true)) return std::unexpected(std::make_error_code(std::errc::device_or_resource_busy));
    std::unique_ptr<TtyBackend> tty(new TtyBackend());
    const auto fail = [&](std::error_code ec) -> std::unexpected<std::error_code> {
        if (tty->tty_fd_ >= 0) ::close(tty->tty_fd_);
        tty->tty_fd_ = -1;
        tty->restored_ = true;
        g_open = false;
        return std::unexpected(ec);
    };
    tty->tty_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty->tty_fd_ < 0) return fail(last_error());
    termios saved{};
    if (::tcgetattr(tty->tty_fd_, &saved) < 0) return fail(last_error());
    if (::pipe2(g_winch_pipe, O_CLOEXEC | O_NONBLOCK) < 0) return fail(last_error());
    termios raw = saved;
    ::cfmakeraw(&raw);
    if (::tcsetattr(tty->tty_fd_, TCSANOW, &raw) < 0) {
        const std::error_code ec = last_error();
        ::close(g_winch_pipe[0]);
        ::close(g_winch_pipe[1]);
        return fail(ec);
    }
    {
        SignalBlock block;
        g_emergency.tty_fd = tty->tty_fd_;
        g_emergency.saved = saved;
        g_emergency.exit_len = 0;
        g_armed = 1;
    }
    struct sigaction act {};
    sigemptyset(&act.sa_mask);
    act.sa_handler = on_end_signal;
    for (std::size_t i = 0; i < std::size(END_SIGNALS); ++i) ::sigaction(END_SIGNALS[i], &act, &g_old_end[i]);
    struct sigaction winch {};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = on_winch;
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, &g_old_winch);
    g_old_terminate = std::set_terminate(on_terminate);

    tty->restored_ = false;
    (void)tty->out_.write("\x1b[?1049h");
    (void)tty->out_.flush();
    if (auto ec = tty->out_.wait()) {
        tty->restore();
        return std::unexpected(ec);
    }
    return tty;
}

TtyBackend::~TtyBackend() {
    restore();
    if (tty_fd_ >= 0) ::close(tty_fd_);
}

std::error_code TtyBackend::write(std::string_view bytes) { return out_.write(bytes); }

std::error_code TtyBackend::flush() { return out_.flush(); }

std::expected<TermSize, std::error_code> TtyBackend::size() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) < 0 || ws.ws_col == 0 || ws.ws_row == 0) {
        ws = winsize{};
        if (::ioctl(tty_fd_, TIOCGWINSZ, &ws) < 0) return std::unexpected(last_error());
    }
    // A terminal that reports no size is drawn as the classic 80 x 24.
    return TermSize{ws.ws_col ? ws.ws_col : std::uint16_t{80}, ws.ws_row ? ws.ws_row : std::uint16_t{24}};
}

std::expected<std::optional<Event>, std::error_code> TtyBackend::poll_event(std::chrono::milliseconds timeout) {
    using clock = std::chrono::steady_clock;
    if (auto e = decoder_.next()) return e;
    const clock::time_point deadline = clock::now() + timeout;
    for (;;) {
        int wait_ms = 0;
        if (decoder_.pending()) {
            wait_ms = ESCAPE_TIMEOUT_MS;
        } else {
            wait_ms = detail::poll_timeout_ms(deadline - clock::now());
        }
        pollfd fds[2] = {{tty_fd_, POLLIN, 0}, {g_winch_pipe[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, wait_ms);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n > 0 && (fds[1].revents & POLLIN)) {
            char drain[64];
            while (::read(g_winch_pipe[0], drain, sizeof drain) > 0) {
            }
            auto s = size();
            if (!s) return std::unexpected(s.error());
            return Event{ResizeEvent{s->cols, s->rows}};
        }
        if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            const ssize_t got = ::read(tty_fd_, buf, sizeof buf);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return std::unexpected(last_error());
            }
            // End of input on a terminal: it hung up.
            if (got == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
            decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)));
            if (auto e = decoder_.next()) return e;
            continue;
        }
        if (decoder_.pending()) {
            // The rest of the sequence never came.
            decoder_.flush();
            if (auto e = decoder_.next()) return e;
        }
        if (clock::now() >= deadline) return std::nullopt;
    }
}

void TtyBackend::restore() {
    if (restored_) return;
    restored_ = true;
    termios saved{};
    {
        SignalBlock block;
        g_armed = 0;
        saved = g_emergency.saved;
    }
    (void)out_.write("\x1b[?1049l");
    // Everything drawn is out before the terminal's modes go back.
    const std::error_code flush_ec = out_.flush();
    const std::error_code wait_ec = out_.wait();
    const std::error_code write_ec = flush_ec ? flush_ec : wait_ec;
    // Mouse reports still in flight would otherwise land on the shell's prompt.
    ::tcflush(tty_fd_, TCIFLUSH);
    const bool modes_ok = ::tcsetattr(tty_fd_, TCSANOW, &saved) == 0;
    const std::error_code modes_ec = modes_ok ? std::error_code{} : last_error();
    for (std::size_t i = 0; i < std::size(END_SIGNALS); ++i) ::sigaction(END_SIGNALS[i], &g_old_end[i], nullptr);
    ::sigaction(SIGWINCH, &g_old_winch, nullptr);
    std::set_terminate(g_old_terminate);
    ::close(g_winch_pipe[0]);
    ::close(g_winch_pipe[1]);
    g_winch_pipe[0] = g_winch_pipe[1] = -1;
    g_open = false;
    const std::error_code ec = write_ec ? write_ec : modes_ec;
    if (ec) {
        const std::string line = "vexlor: could not restore the terminal: " + ec.message() + "\n";
        write_raw(STDERR_FILENO, line.data(), line.size());
    }
}

bool TtyBackend::set_exit_bytes(std::string_view bytes) {
    if (bytes.size() > MAX_EXIT_BYTES) return false;
    SignalBlock block;
    std::memcpy(g_emergency.exit_bytes, bytes.data(), bytes.size());
    g_emergency.exit_len = bytes.size();
    return true;
}

}  // namespace vexlor_tui

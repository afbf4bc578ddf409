#include "vexlor_tui/tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <exception>
#include <initializer_list>

#include "tty_detail.hpp"

namespace vexlor_tui {

namespace {

// Bytes that leave the alternate screen and show the cursor.
constexpr std::string_view LEAVE_SCREEN = "\x1b[?1049l\x1b[?25h";
constexpr std::string_view ENTER_SCREEN = "\x1b[?1049h";
// How long the rest of an escape sequence may take to arrive before a lone
// ESC counts as the Esc key.
constexpr int ESCAPE_TIMEOUT_MS = 20;
constexpr std::size_t MAX_SIGNAL_BYTES = 1024;
// A signal handler waits up to HOLD_TIMEOUT for the frame writer to stop
// between two writes, then up to SIGNAL_WRITE_TIMEOUT for the terminal to
// take its bytes; a terminal that takes nothing for the first
// FLUSH_AFTER of that has what it was not yet sent dropped to make room.
// A terminal that reads nothing at all delays the end of the process by
// less than a second.
constexpr std::chrono::milliseconds HOLD_TIMEOUT{200};
constexpr std::chrono::milliseconds SIGNAL_WRITE_TIMEOUT{500};
constexpr std::chrono::milliseconds FLUSH_AFTER{200};
// The longest an ending signal waits for another hand-over to finish.
constexpr std::chrono::milliseconds LOCK_TIMEOUT{1000};

// A fixed buffer, so that a signal handler reads it without allocating.
struct Bytes {
    char data[MAX_SIGNAL_BYTES]{};
    std::size_t len = 0;
    std::string_view view() const { return {data, len}; }
};

// What the signal handlers need to give the terminal back and take it
// again. Written by the main thread only while the handled signals are
// blocked.
struct Emergency {
    int tty_fd = -1;  // modes and input
    int out_fd = -1;  // where frames go
    BackgroundFdOutput* out = nullptr;
    termios saved{};  // the modes found
    termios raw{};    // the viewer's
    Bytes close, exit, resume;
};
Emergency g_emergency;
// The viewer holds the terminal: the handlers act. Set (release) once
// g_emergency is written, which stays unchanged until it is cleared.
std::atomic<bool> g_armed{false};
// See lock_hand_over.
std::atomic<bool> g_hand_over{false};
// The stop handler stopped the process: the SIGCONT that continues it is
// its own, whenever and on whichever thread that handler runs.
std::atomic<bool> g_stop_pending{false};
std::atomic<bool> g_lost_screen{false};
std::atomic<bool> g_open{false};
int g_winch_pipe[2] = {-1, -1};

constexpr int END_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// Every signal with a handler here but SIGWINCH, whose handler only wakes
// the input loop.
constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
struct sigaction g_old_end[3];
struct sigaction g_old_stop, g_old_cont, g_old_winch;
struct sigaction g_stop_action;
std::terminate_handler g_old_terminate = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers use these flags");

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

// Async-signal-safe: milliseconds on the monotonic clock.
long long now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Async-signal-safe: writes as much of `bytes` as the terminal takes by
// `deadline_ms` (on a descriptor in non-blocking mode; a blocking one has
// room once its output was flushed). False when time ran out first.
bool write_by(int fd, std::string_view bytes, long long deadline_ms) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const long long left = deadline_ms - now_ms();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        (void)::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

// Async-signal-safe: writes `parts` in order by `deadline_ms`; false when
// time ran out first.
bool write_parts_by(std::initializer_list<std::string_view> parts, long long deadline_ms) {
    for (const std::string_view part : parts)
        if (!write_by(g_emergency.out_fd, part, deadline_ms)) return false;
    return true;
}

// Async-signal-safe: stops the frame writer, so that nothing of a frame
// follows; writes the bytes that close an escape a frame cut short left
// open, undo the set-up and leave the alternate screen; puts the terminal's
// modes back. Bounded in time however little the terminal reads: when it
// takes nothing for a while, what it was not yet sent (ours: the viewer is
// the terminal's foreground job) is dropped to make room. A writer that
// cannot be stopped (a blocked write() on a terminal in blocking mode) gets
// nothing written after it.
void hand_back() {
    if (g_emergency.out->hold_from_signal(HOLD_TIMEOUT)) {
        const auto parts = {g_emergency.close.view(), g_emergency.exit.view(), LEAVE_SCREEN};
        const long long began = now_ms();
        if (!write_parts_by(parts, began + FLUSH_AFTER.count())) {
            // Whatever part of the bytes got in may be dropped with the rest:
            // all of them again, from the closing bytes on.
            ::tcflush(g_emergency.out_fd, TCOFLUSH);
            (void)write_parts_by(parts, began + SIGNAL_WRITE_TIMEOUT.count());
        }
    }
    ::tcsetattr(g_emergency.tty_fd, TCSANOW, &g_emergency.saved);
}

// Async-signal-safe: the viewer's modes, screen and set-up again after a
// stop, and the input loop woken to draw everything. Nothing queued is
// dropped here: the shell wrote to the terminal while the viewer was
// stopped. Output cut short by a stop this process did not see (SIGSTOP) is
// closed first.
void take_again() {
    const bool held = g_emergency.out->hold_from_signal(HOLD_TIMEOUT);
    ::tcsetattr(g_emergency.tty_fd, TCSANOW, &g_emergency.raw);
    if (held)
        (void)write_parts_by({g_emergency.close.view(), ENTER_SCREEN, g_emergency.resume.view()},
                             now_ms() + SIGNAL_WRITE_TIMEOUT.count());
    g_lost_screen.store(true);
    g_emergency.out->release_from_signal();
    const char byte = 'c';
    (void)!::write(g_winch_pipe[1], &byte, 1);
}

// One hand-over of the terminal at a time: a handler (on whichever thread
// the signal reached) or restore() holds this while it gives the terminal
// back or takes it again. Async-signal-safe; with `wait`, a holder is waited
// for up to LOCK_TIMEOUT (then false, and the caller goes on regardless).
bool lock_hand_over(bool wait) {
    for (long waited = 0; g_hand_over.exchange(true); ++waited) {
        if (!wait || waited >= LOCK_TIMEOUT.count()) return false;
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
    return true;
}

void unlock_hand_over() { g_hand_over.store(false); }

// Gives the terminal back once for good: the process is ending.
void hand_back_for_good() {
    (void)lock_hand_over(true);  // kept: nothing takes the terminal again
    if (g_armed.exchange(false)) hand_back();
}

extern "C" void on_end_signal(int sig) {
    const int saved_errno = errno;
    hand_back_for_good();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);  // delivered with the default action once this handler returns
    errno = saved_errno;
}

extern "C" void on_stop_signal(int) {
    const int saved_errno = errno;
    // Held over the stop, so that nothing else hands the terminal over
    // meanwhile. The SIGCONT that ends the stop knows it by g_stop_pending
    // and leaves taking the terminal again to this handler.
    const bool locked = lock_hand_over(true);
    const bool armed = g_armed.load();
    if (armed) hand_back();
    // Stop as the default action would, here and now.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t stop, old;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &stop, &old);
    g_stop_pending.store(true);
    ::raise(SIGTSTP);
    // Continued (or never stopped: an orphaned process group ignores the stop).
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::sigaction(SIGTSTP, armed ? &g_stop_action : &g_old_stop, nullptr);
    if (armed) take_again();
    if (locked) unlock_hand_over();
    errno = saved_errno;
}

extern "C" void on_continue(int) {
    const int saved_errno = errno;
    // After a stop this process did not see coming (SIGSTOP) the shell's
    // modes are back. After SIGTSTP its handler takes the terminal again
    // itself.
    if (!g_stop_pending.exchange(false) && lock_hand_over(false)) {
        if (g_armed.load()) take_again();
        unlock_hand_over();
    }
    errno = saved_errno;
}

extern "C" void on_winch(int) {
    const int saved_errno = errno;
    const char byte = 'w';
    (void)!::write(g_winch_pipe[1], &byte, 1);
    errno = saved_errno;
}

void on_terminate() {
    hand_back_for_good();
    if (g_old_terminate) g_old_terminate();
    std::abort();
}

// Blocks the signals whose handlers read g_emergency, for a consistent update.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : HANDLED_SIGNALS) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalBlock() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// Standard output's terminal opened anew, in non-blocking mode: the frame
// writer then never sleeps inside write(), so a signal handler can always
// stop it between two writes, and the mode stays off the descriptor that
// standard output shares with the shell. -1 when standard output is no
// terminal or its name does not open that same terminal.
int open_own_output() {
    if (!::isatty(STDOUT_FILENO)) return -1;
    char name[PATH_MAX];
    if (::ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return -1;
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat mine {
    }, theirs{};
    if (::fstat(fd, &mine) != 0 || ::fstat(STDOUT_FILENO, &theirs) != 0 || mine.st_rdev != theirs.st_rdev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::expected<std::unique_ptr<TtyBackend>, std::error_code> TtyBackend::open(const SignalBytes& bytes) {
    if (bytes.close.size() > MAX_SIGNAL_BYTES || bytes.exit.size() > MAX_SIGNAL_BYTES ||
        bytes.resume.size() > MAX_SIGNAL_BYTES)
        return std::unexpected(std::make_error_code(std::errc::message_size));
    if (g_open.exchange(true)) return std::unexpected(std::make_error_code(std::errc::device_or_resource_busy));
    const int own_out = open_own_output();
    std::unique_ptr<TtyBackend> tty;
    try {
        tty.reset(new TtyBackend(own_out >= 0 ? own_out : STDOUT_FILENO));
    } catch (const std::system_error& e) {
        if (own_out >= 0) ::close(own_out);
        g_open = false;
        return std::unexpected(e.code());
    }
    tty->own_out_fd_ = own_out;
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
        g_emergency.out_fd = own_out >= 0 ? own_out : STDOUT_FILENO;
        g_emergency.out = &tty->out_;
        g_emergency.saved = saved;
        g_emergency.raw = raw;
        const auto set = [](Bytes& to, std::string_view from) {
            std::memcpy(to.data, from.data(), from.size());
            to.len = from.size();
        };
        set(g_emergency.close, bytes.close);
        set(g_emergency.exit, bytes.exit);
        set(g_emergency.resume, bytes.resume);
        g_lost_screen.store(false);
        g_armed.store(true);
    }
    // While one handler runs, the others wait: each sees the terminal either
    // held or given back, never half of either.
    sigset_t handled;
    sigemptyset(&handled);
    for (int sig : HANDLED_SIGNALS) sigaddset(&handled, sig);
    struct sigaction act {};
    act.sa_mask = handled;
    act.sa_handler = on_end_signal;
    for (std::size_t i = 0; i < std::size(END_SIGNALS); ++i) ::sigaction(END_SIGNALS[i], &act, &g_old_end[i]);
    // SIGCONT stays open during the stop handler: it comes while that
    // handler is stopped, and must find the terminal marked as handed back.
    g_stop_action = act;
    g_stop_action.sa_handler = on_stop_signal;
    sigdelset(&g_stop_action.sa_mask, SIGCONT);
    ::sigaction(SIGTSTP, &g_stop_action, &g_old_stop);
    struct sigaction cont = act;
    cont.sa_handler = on_continue;
    ::sigaction(SIGCONT, &cont, &g_old_cont);
    struct sigaction winch {};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = on_winch;
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, &g_old_winch);
    g_old_terminate = std::set_terminate(on_terminate);

    tty->restored_ = false;
    (void)tty->out_.write(ENTER_SCREEN);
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
    // The writer thread (out_) ends after this body; it stopped writing in
    // restore(), and a backend whose open() failed never wrote.
    if (own_out_fd_ >= 0) {
        (void)out_.wait();
        ::close(own_out_fd_);
    }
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
        // After this no handler touches the terminal or this backend: one
        // that is under way is waited for.
        SignalBlock block;
        const bool locked = lock_hand_over(true);
        g_armed.store(false);
        saved = g_emergency.saved;
        if (locked) unlock_hand_over();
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
    ::sigaction(SIGTSTP, &g_old_stop, nullptr);
    ::sigaction(SIGCONT, &g_old_cont, nullptr);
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

bool TtyBackend::take_lost_screen() { return g_lost_screen.exchange(false); }

}  // namespace vexlor_tui

#include "vexlor_tui/tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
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
#include <span>
#include <thread>

#include "tty_detail.hpp"
#include "vexlor_core/signal_mask.hpp"
#include "write_detail.hpp"

namespace vexlor_tui {

namespace {

// Bytes that leave the alternate screen and show the cursor.
constexpr std::string_view LEAVE_SCREEN = "\x1b[?1049l\x1b[?25h";
constexpr std::string_view ENTER_SCREEN = "\x1b[?1049h";
// How long the rest of an escape sequence may take to arrive before a lone
// ESC counts as the Esc key.
constexpr int ESCAPE_TIMEOUT_MS = 20;
constexpr std::size_t MAX_SIGNAL_BYTES = 1024;
// A hand-over waits up to HOLD_TIMEOUT for the frame writer to stop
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

// What the hand-overs need to give the terminal back and take it again.
// Written by the opening thread only before the handlers and the job thread
// exist, or with them gone.
struct Emergency {
    int tty_fd = -1;  // modes and input
    int out_fd = -1;  // where frames go
    BackgroundFdOutput* out = nullptr;
    termios saved{};  // the modes found
    termios raw{};    // the viewer's
    Bytes close, exit, resume;
};
Emergency g_emergency;
// The viewer holds the terminal: hand-overs act. Set once g_emergency is
// written, which stays unchanged until it is cleared.
std::atomic<bool> g_armed{false};
// See lock_hand_over.
std::atomic<bool> g_hand_over{false};
std::atomic<bool> g_lost_screen{false};
std::atomic<bool> g_open{false};
int g_winch_pipe[2] = {-1, -1};

// Signals that end the process; their handler gives the terminal back first.
constexpr int END_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// While the viewer runs, the opening thread blocks these, and every other
// thread but the job thread blocks all signals (vexlor_core::
// AllSignalsBlocked): stops and continues stay pending for the job thread to
// act on, and ending signals and SIGTTOU reach only it.
constexpr int OPENER_BLOCKS[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGTTOU};
// What the job thread leaves unblocked: the ending signals, whose handler
// then runs on it, and SIGTTOU, so that taking the terminal from behind the
// shell stops the process (below).
constexpr int JOB_THREAD_TAKES[] = {SIGINT, SIGTERM, SIGHUP, SIGTTOU};
struct sigaction g_old_end[3];
struct sigaction g_old_stop, g_old_winch;
sigset_t g_old_mask;  // the opening thread's, put back by restore()
std::terminate_handler g_old_terminate = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers use these flags");

sigset_t set_of(std::span<const int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : signals) sigaddset(&set, sig);
    return set;
}

// Async-signal-safe: writes `parts` in order by `deadline_ms`; false when
// time ran out (or the terminal failed) first.
bool write_parts_by(std::initializer_list<std::string_view> parts, long long deadline_ms) {
    for (const std::string_view part : parts)
        if (detail::write_all(g_emergency.out_fd, part, deadline_ms) != 0) return false;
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
        const long long began = detail::now_ms();
        if (!write_parts_by(parts, began + FLUSH_AFTER.count())) {
            // Whatever part of the bytes got in may be dropped with the rest:
            // all of them again, from the closing bytes on.
            ::tcflush(g_emergency.out_fd, TCOFLUSH);
            (void)write_parts_by(parts, began + SIGNAL_WRITE_TIMEOUT.count());
        }
    }
    ::tcsetattr(g_emergency.tty_fd, TCSANOW, &g_emergency.saved);
}

// One hand-over of the terminal at a time: the job thread, an ending
// signal's handler or restore() holds this while it gives the terminal back
// or takes it again. Async-signal-safe; with `wait`, a holder is waited for
// up to LOCK_TIMEOUT (then false, and the caller goes on regardless).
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

// Blocks `signals` on the calling thread for its lifetime.
class Blocked {
public:
    explicit Blocked(std::span<const int> signals) {
        const sigset_t set = set_of(signals);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~Blocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    Blocked(const Blocked&) = delete;
    Blocked& operator=(const Blocked&) = delete;

private:
    sigset_t old_;
};

// Takes the terminal again after a stop: its modes (which may wait, stopped,
// until the process is in the foreground), then the screen and the caller's
// set-up, and wakes the input loop to draw everything. Nothing queued is
// dropped: the shell wrote to the terminal while the viewer was stopped.
// Output cut short by a stop this process did not see (SIGSTOP) is closed
// first. On the job thread.
void take_again() {
    // Continued behind the shell (`bg`, a SIGCONT from elsewhere), setting
    // the modes draws SIGTTOU, which stops the process as it stops any
    // background job that touches its terminal; `fg` continues it and the
    // call is made again, now in the foreground. An ending signal meanwhile
    // runs its handler on this thread and ends the process.
    while (::tcsetattr(g_emergency.tty_fd, TCSANOW, &g_emergency.raw) != 0 && errno == EINTR) {
    }
    bool held = false;
    {
        const Blocked ending(END_SIGNALS);
        const bool locked = lock_hand_over(true);
        if (g_armed.load()) held = g_emergency.out->hold_from_signal(HOLD_TIMEOUT);
        if (locked) unlock_hand_over();
    }
    // However long the terminal takes: a set-up cut short would leave it
    // half set up under the frames that follow. An ending signal meanwhile
    // hands the terminal back over whatever got out.
    if (held)
        for (const std::string_view part : {g_emergency.close.view(), ENTER_SCREEN, g_emergency.resume.view()})
            (void)detail::write_all(g_emergency.out_fd, part);
    const Blocked ending(END_SIGNALS);
    const bool locked = lock_hand_over(true);
    if (g_armed.load()) {
        g_lost_screen.store(true);
        g_emergency.out->release_from_signal();
        const char byte = 'c';
        (void)!::write(g_winch_pipe[1], &byte, 1);
    }
    if (locked) unlock_hand_over();
}

// Reads whatever `fd` (non-blocking) has, so that it polls quiet again.
void drain(int fd) {
    signalfd_siginfo info[4];
    while (::read(fd, info, sizeof info) > 0) {
    }
}

}  // namespace

// The thread that answers stops and continues. Every other thread blocks
// SIGTSTP and SIGCONT, so a stop stays pending, where this thread sees it
// through a signalfd, until the terminal has been given back; only then is
// it let through to take its default action, the stop itself. A continue
// that came after it has discarded it by then, so the kernel keeps the
// order: the last of a stop and a continue wins, whatever the timing.
class TtyBackend::JobControl {
public:
    // Throws std::system_error when the descriptors or the thread cannot be
    // had. `stops_ignored`: SIGTSTP was ignored when the viewer started, and
    // stays so.
    explicit JobControl(bool stops_ignored) : stops_ignored_(stops_ignored) {
        const auto fail = [this] {
            const std::error_code ec(errno, std::generic_category());
            close_all();
            throw std::system_error(ec);
        };
        const int stop[] = {SIGTSTP}, cont[] = {SIGCONT};
        const sigset_t stop_set = set_of(stop), cont_set = set_of(cont);
        stop_fd_ = ::signalfd(-1, &stop_set, SFD_NONBLOCK | SFD_CLOEXEC);
        if (stop_fd_ < 0) fail();
        cont_fd_ = ::signalfd(-1, &cont_set, SFD_NONBLOCK | SFD_CLOEXEC);
        if (cont_fd_ < 0) fail();
        if (::pipe2(quit_, O_CLOEXEC | O_NONBLOCK) < 0) fail();
        try {
            const vexlor_core::AllSignalsBlocked blocked;
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            close_all();
            throw;
        }
    }
    ~JobControl() {
        const char byte = 'q';
        (void)!::write(quit_[1], &byte, 1);
        thread_.join();
        close_all();
    }
    JobControl(const JobControl&) = delete;
    JobControl& operator=(const JobControl&) = delete;

private:
    void run() {
        sigset_t mask;
        sigfillset(&mask);
        for (const int sig : JOB_THREAD_TAKES) sigdelset(&mask, sig);
        ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        for (;;) {
            pollfd fds[3] = {{quit_[0], POLLIN, 0}, {stop_fd_, POLLIN, 0}, {cont_fd_, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents != 0) return;
            if (fds[1].revents & POLLIN) {
                if (stops_ignored_) {
                    drain(stop_fd_);
                } else {
                    stop();
                }
            } else if (fds[2].revents & POLLIN) {
                // A continue after a stop this process could not see
                // (SIGSTOP): the shell has put its own modes back.
                drain(cont_fd_);
                take_again();
                drain(cont_fd_);
            }
        }
    }

    // A stop is pending: gives the terminal back, lets the stop through (it
    // stops every thread, this one in the call that unblocks it) unless a
    // continue has discarded it meanwhile, then takes the terminal again.
    void stop() {
        bool armed = false;
        {
            const Blocked ending(END_SIGNALS);
            const bool locked = lock_hand_over(true);
            armed = g_armed.load();
            if (armed) hand_back();
            if (locked) unlock_hand_over();
        }
        const int stop_signal[] = {SIGTSTP};
        const sigset_t stop_set = set_of(stop_signal);
        ::pthread_sigmask(SIG_UNBLOCK, &stop_set, nullptr);
        ::pthread_sigmask(SIG_BLOCK, &stop_set, nullptr);
        // The continue that ended the stop, or discarded it.
        drain(cont_fd_);
        if (armed) take_again();
        // Continues that came while taking the terminal waited for the
        // foreground: it is taken now.
        drain(cont_fd_);
    }

    void close_all() {
        for (int* fd : {&stop_fd_, &cont_fd_, &quit_[0], &quit_[1]}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }

    const bool stops_ignored_;
    int stop_fd_ = -1, cont_fd_ = -1;
    int quit_[2] = {-1, -1};
    std::thread thread_;
};

namespace {

// Standard output's terminal opened anew, in non-blocking mode: the frame
// writer then never sleeps inside write(), so a hand-over can always stop
// it between two writes, and the mode stays off the descriptor that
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
    // From here on a stop, a continue or an ending signal waits until the
    // handlers and the job thread are there (or, should opening fail, until
    // the mask is put back).
    const sigset_t opener_blocks = set_of(OPENER_BLOCKS);
    ::pthread_sigmask(SIG_BLOCK, &opener_blocks, &g_old_mask);
    const int own_out = open_own_output();
    std::unique_ptr<TtyBackend> tty;
    try {
        tty.reset(new TtyBackend(own_out >= 0 ? own_out : STDOUT_FILENO));
    } catch (const std::system_error& e) {
        if (own_out >= 0) ::close(own_out);
        ::pthread_sigmask(SIG_SETMASK, &g_old_mask, nullptr);
        g_open = false;
        return std::unexpected(e.code());
    }
    tty->own_out_fd_ = own_out;
    const auto fail = [&](std::error_code ec) -> std::unexpected<std::error_code> {
        if (tty->tty_fd_ >= 0) ::close(tty->tty_fd_);
        tty->tty_fd_ = -1;
        tty->restored_ = true;
        ::pthread_sigmask(SIG_SETMASK, &g_old_mask, nullptr);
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

    // While one ending handler runs, the others wait, and it may set the
    // terminal's modes from the background (when the process is ending
    // stopped behind the shell).
    struct sigaction act {};
    act.sa_mask = opener_blocks;
    act.sa_handler = on_end_signal;
    for (std::size_t i = 0; i < std::size(END_SIGNALS); ++i) ::sigaction(END_SIGNALS[i], &act, &g_old_end[i]);
    // A stop takes its default action once the job thread lets it through,
    // unless stops were ignored to begin with.
    ::sigaction(SIGTSTP, nullptr, &g_old_stop);
    const bool stops_ignored = g_old_stop.sa_handler == SIG_IGN;
    if (!stops_ignored) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(SIGTSTP, &dfl, nullptr);
    }
    struct sigaction winch {};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = on_winch;
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, &g_old_winch);
    g_old_terminate = std::set_terminate(on_terminate);

    tty->restored_ = false;
    try {
        tty->job_control_ = std::make_unique<JobControl>(stops_ignored);
    } catch (const std::system_error& e) {
        tty->restore();
        return std::unexpected(e.code());
    }
    (void)tty->out_.write(ENTER_SCREEN);
    (void)tty->out_.flush();
    if (auto ec = tty->out_.wait()) {
        tty->restore();
        return std::unexpected(ec);
    }
    return tty;
}

TtyBackend::TtyBackend(int out_fd) : out_(out_fd) {}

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
    // No stop or continue is answered from here on; one under way is
    // finished first.
    job_control_.reset();
    termios saved{};
    {
        // After this no handler touches the terminal or this backend: one
        // that is under way is waited for.
        const bool locked = lock_hand_over(true);
        g_armed.store(false);
        saved = g_emergency.saved;
        if (locked) unlock_hand_over();
    }
    // An ending signal now ends the process at once, even while the
    // terminal takes nothing of what is written below.
    const sigset_t ending = set_of(END_SIGNALS);
    ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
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
    ::sigaction(SIGWINCH, &g_old_winch, nullptr);
    std::set_terminate(g_old_terminate);
    ::close(g_winch_pipe[0]);
    ::close(g_winch_pipe[1]);
    g_winch_pipe[0] = g_winch_pipe[1] = -1;
    g_open = false;
    const std::error_code ec = write_ec ? write_ec : modes_ec;
    if (ec) {
        const std::string line = "vexlor: could not restore the terminal: " + ec.message() + "\n";
        (void)detail::write_all(STDERR_FILENO, line);
    }
    // A stop that came meanwhile takes effect now, with the terminal given back.
    ::pthread_sigmask(SIG_SETMASK, &g_old_mask, nullptr);
}

void TtyBackend::suspend() { (void)::kill(0, SIGTSTP); }

bool TtyBackend::take_lost_screen() { return g_lost_screen.exchange(false); }

}  // namespace vexlor_tui

// The real `vexlor` binary run with a given command line, exactly the given
// environment and chosen standard streams; its status, stdout and stderr
// collected. Shared by the end-to-end tests of the program.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexlor::testing_support {

using Strings = std::vector<std::string>;

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct Streams {
    std::string input;           // written to a pipe on stdin (unless stdin_tty)
    bool stdin_tty = false;      // stdin is the slave side of a pseudo-terminal
    bool stdout_tty = false;     // stdout is the slave side of a pseudo-terminal
    bool stdout_closed = false;  // nobody reads stdout: writes fail with EPIPE
    std::chrono::seconds limit{30};
};

// Runs the binary with `args` and exactly `env` as its environment. Input is
// fed while the output is read, so neither side can stall the other. A child
// still running after `streams.limit` is killed so a hang fails the test
// instead of the suite.
inline RunResult run_vexlor(const Strings& args, const Strings& env, const Streams& streams = {}) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    EXPECT_EQ(pipe(in_pipe), 0);
    EXPECT_EQ(pipe(out_pipe), 0);
    EXPECT_EQ(pipe(err_pipe), 0);
    int master = -1, slave = -1;
    const bool tty = streams.stdin_tty || streams.stdout_tty;
    if (tty) {
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }

    Strings argv_s{VEXLOR_BIN};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    Strings env_s = env;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(streams.stdin_tty ? slave : in_pipe[0], 0);
        dup2(streams.stdout_tty ? slave : out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], master, slave})
            if (fd > 2) close(fd);
        signal(SIGPIPE, SIG_DFL);  // as a shell would start it
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (streams.stdout_closed) close(out_pipe[0]);
    close(err_pipe[1]);
    if (tty) close(slave);
    signal(SIGPIPE, SIG_IGN);

    RunResult r;
    std::string tty_out;
    struct Source {
        int fd;
        std::string* into;
    };
    std::vector<Source> open_fds{{err_pipe[0], &r.err}};
    if (!streams.stdout_closed) open_fds.push_back({out_pipe[0], &r.out});
    if (tty) open_fds.push_back({master, streams.stdout_tty ? &r.out : &tty_out});
    std::string_view rest = streams.input;
    int to_child = in_pipe[1];
    if (streams.stdin_tty || rest.empty()) close(std::exchange(to_child, -1));

    const auto deadline = std::chrono::steady_clock::now() + streams.limit;
    while ((!open_fds.empty() || to_child >= 0) && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> pfds;
        for (const auto& s : open_fds) pfds.push_back({s.fd, POLLIN, 0});
        if (to_child >= 0) pfds.push_back({to_child, POLLOUT, 0});
        if (poll(pfds.data(), pfds.size(), 200) < 0 && errno != EINTR) break;
        if (to_child >= 0 && pfds.back().revents) {
            const ssize_t n = write(to_child, rest.data(), std::min<std::size_t>(rest.size(), 65536));
            if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
            if (n <= 0 || rest.empty()) close(std::exchange(to_child, -1));
        }
        for (std::size_t i = open_fds.size(); i-- > 0;) {
            if (pfds[i].revents == 0) continue;
            char buf[65536];
            const ssize_t n = read(pfds[i].fd, buf, sizeof buf);
            if (n > 0) {
                open_fds[i].into->append(buf, static_cast<std::size_t>(n));
            } else {
                close(pfds[i].fd);  // end of file, or EIO once the pty's slave side is gone
                open_fds.erase(open_fds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // The pty master never sees end of file while the child lives; stop
        // once the child has exited and the pipes are drained.
        if (tty && open_fds.size() == 1 && open_fds.front().fd == master && to_child < 0) {
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                close(master);
                return r;
            }
        }
    }
    if (to_child >= 0) close(to_child);
    for (const auto& s : open_fds) close(s.fd);
    if (!open_fds.empty()) kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

}  // namespace vexlor::testing_support

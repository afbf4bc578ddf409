#include "vexlor/render.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "vexlor_core/fatal.hpp"
#include "vexlor_term/ids.hpp"
#include "vexlor_term/tmux.hpp"

namespace vexlor::render {
namespace {

std::optional<Cells> winsize_of(int fd) {
    struct winsize ws {};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return Cells{ws.ws_col, ws.ws_row};
}

}  // namespace

Cells still_cells(std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                  std::optional<Cells> terminal) {
    Cells dflt{80, 22};
    if (terminal) dflt = {terminal->cols, std::max<std::uint16_t>(terminal->rows > 2 ? terminal->rows - 2 : 0, 8)};
    Cells c;
    c.cols = width ? std::max<std::uint16_t>(*width, 1) : dflt.cols;
    c.rows = height ? std::max<std::uint16_t>(*height, 1) : dflt.rows;
    return c;
}

std::optional<Cells> terminal_cells() {
    const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        const auto c = winsize_of(tty);
        ::close(tty);
        if (c) return c;
    }
    return winsize_of(STDOUT_FILENO);
}

std::string still_bytes(const vexlor_term::compose::FrameOutput& frame, std::uint16_t rows) {
    using vexlor_term::compose::FrameOutput;
    std::string out;
    if (const auto* d = std::get_if<FrameOutput::Direct>(&frame.kind)) {
        // Make room below the cursor (scrolling when needed), go back up,
        // place the image, and end on the line below it.
        out.reserve(d->escape.size() + rows + 24);
        out.append(rows, '\n');
        fmt::format_to(std::back_inserter(out), "\x1b[{}A", rows);
        out += d->escape;
        fmt::format_to(std::back_inserter(out), "\x1b[{}B", rows);
        return out;
    }
    if (const auto* p = std::get_if<FrameOutput::Placeholder>(&frame.kind)) {
        std::size_t size = p->transmit.size();
        for (const auto& row : p->cells)
            for (const auto& cell : row) size += cell.size();
        out.reserve(size + p->cells.size() * 32);
        out += p->transmit;
        for (const auto& row : p->cells) {
            fmt::format_to(std::back_inserter(out), "\x1b[38;2;{};{};{}m", p->color.r, p->color.g, p->color.b);
            for (const auto& cell : row) out += cell;
            out += "\x1b[39m\n";
        }
        return out;
    }
    vexlor_core::fatal("entered unreachable code: unsupported terminals are rejected in main");
}

std::expected<void, IoError> render_static(const vexlor_core::Plot& plot, vexlor_term::RenderMode mode,
                                           std::optional<std::uint16_t> width, std::optional<std::uint16_t> height) {
    // A reader that went away must come back as an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    const auto cell = vexlor_term::detect::detect_cell_px(vexlor_term::detect::FALLBACK_CELL_PX.width,
                                                          vexlor_term::detect::FALLBACK_CELL_PX.height);
    const Cells cells = still_cells(width, height, terminal_cells());
    vexlor_term::compose::FrameRequest req;
    req.scale = 1.0;
    req.image_id = vexlor_term::ids::NEXT_IMAGE_ID.fetch_add(1);
    req.cols = cells.cols;
    req.rows = cells.rows;
    req.cell_w = cell.width;
    req.cell_h = cell.height;
    req.mode = mode;
    req.replace = vexlor_term::detect::kitty_replace_env();
    req.in_tmux = vexlor_term::tmux::in_tmux();
    const std::string bytes = still_bytes(vexlor_term::compose::compose_frame(plot, req), cells.rows);

    // Hold the stdout lock from the first byte to the flush so that nothing
    // else of this process lands inside the frame.
    ::flockfile(stdout);
    std::expected<void, IoError> result;
    if (std::fflush(stdout) != 0) {
        result = std::unexpected(io_error_from_errno(errno));
    } else {
        result = write_all(STDOUT_FILENO, bytes);
        // The bytes went straight to the descriptor: nothing is left to flush.
    }
    ::funlockfile(stdout);
    return result;
}

}  // namespace vexlor::render

#include "vexlor/render.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>

#include "vexlor/app.hpp"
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

Cells fit_frame_limit(Cells cells, std::uint16_t cell_w, std::uint16_t cell_h, bool cols_free, bool rows_free) {
    const std::uint64_t cw = std::max<std::uint16_t>(cell_w, 1), ch = std::max<std::uint16_t>(cell_h, 1);
    std::uint64_t cols = cells.cols, rows = cells.rows;
    if (cols_free)
        cols = std::clamp<std::uint64_t>(std::min<std::uint64_t>(cols, MAX_TERMINAL_COLS), 1,
                                         std::max<std::uint64_t>(MAX_FRAME_SIDE / cw, 1));
    if (rows_free)
        rows = std::clamp<std::uint64_t>(std::min<std::uint64_t>(rows, MAX_TERMINAL_ROWS), 1,
                                         std::max<std::uint64_t>(MAX_FRAME_SIDE / ch, 1));
    if (!frame_fits(cols * cw, rows * ch) && (cols_free || rows_free)) {
        // Both sides within the side limit, the area too large: shrink the
        // free sides (both by the same factor when both are free).
        const double over = static_cast<double>(cols * cw * rows * ch) / static_cast<double>(MAX_FRAME_PIXELS);
        const double factor = cols_free && rows_free ? std::sqrt(over) : over;
        if (cols_free)
            cols = std::max<std::uint64_t>(static_cast<std::uint64_t>(static_cast<double>(cols) / factor), 1);
        if (rows_free)
            rows = std::max<std::uint64_t>(static_cast<std::uint64_t>(static_cast<double>(rows) / factor), 1);
        // Rounding may leave it a cell too large.
        while (!frame_fits(cols * cw, rows * ch) && ((cols_free && cols > 1) || (rows_free && rows > 1))) {
            if (cols_free && cols > 1 && (!rows_free || cols * cw >= rows * ch))
                --cols;
            else
                --rows;
        }
    }
    return {static_cast<std::uint16_t>(cols), static_cast<std::uint16_t>(rows)};
}

vexlor_term::detect::CellPx fit_cell_limit(vexlor_term::detect::CellPx cell) {
    if (frame_fits(cell.width, cell.height)) return cell;
    const double w = cell.width, h = cell.height;
    const double side = static_cast<double>(MAX_FRAME_SIDE);
    const double factor = std::min({side / w, side / h, std::sqrt(static_cast<double>(MAX_FRAME_PIXELS) / (w * h))});
    vexlor_term::detect::CellPx fitted{static_cast<std::uint16_t>(std::max(w * factor, 1.0)),
                                       static_cast<std::uint16_t>(std::max(h * factor, 1.0))};
    while (!frame_fits(fitted.width, fitted.height)) {  // the product rounded a pixel too far
        if (fitted.width >= fitted.height)
            --fitted.width;
        else
            --fitted.height;
    }
    return fitted;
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

    const auto cell = fit_cell_limit(vexlor_term::detect::detect_cell_px(vexlor_term::detect::FALLBACK_CELL_PX.width,
                                                                         vexlor_term::detect::FALLBACK_CELL_PX.height));
    const Cells cells = fit_frame_limit(still_cells(width, height, terminal_cells()), cell.width, cell.height,
                                        !width.has_value(), !height.has_value());
    vexlor_term::compose::FrameRequest req;
    req.scale = 1.0;
    req.image_id = vexlor_term::ids::take_image_id();
    req.cols = cells.cols;
    req.rows = cells.rows;
    req.cell_w = cell.width;
    req.cell_h = cell.height;
    req.mode = mode;
    // The id is new to the terminal: there is no image of ours to delete
    // first, and a deletion could only take away a chart that another
    // command placed.
    req.replace = true;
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

#include "vexlor/follow.hpp"

#include <fmt/format.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "vexlor/app.hpp"
#include "vexlor/build.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/signal_mask.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor::follow {

// ---- channel -------------------------------------------------------------------

Sender::~Sender() {
    if (queue_) close();
}

namespace {

// Queues `block`, waiting while the queue is over its budget; false when the
// receiver is gone.
bool push(detail::LineQueue& queue, detail::Block block) {
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.receiver_gone || queue.queued_bytes < queue.capacity; });
    if (queue.receiver_gone) return false;
    const std::size_t size = detail::queued_size(block);
    queue.blocks.push_back(std::move(block));
    queue.queued_bytes += size;
    lock.unlock();
    queue.changed.notify_all();
    return true;
}

}  // namespace

bool Sender::send(std::string block) { return push(*queue_, detail::Block{std::move(block), false}); }

bool Sender::send_long_line() { return push(*queue_, detail::Block{std::string(), true}); }

void Sender::close(std::optional<std::string> error) {
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->closed) return;
        queue_->closed = true;
        queue_->error = std::move(error);
    }
    queue_->changed.notify_all();
}

void Sender::fail(std::exception_ptr failure) {
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->closed) return;
        queue_->closed = true;
        queue_->failure = std::move(failure);
    }
    queue_->changed.notify_all();
}

Receiver::~Receiver() {
    if (!queue_) return;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->receiver_gone = true;
        queue_->blocks.clear();
        queue_->queued_bytes = 0;
    }
    queue_->changed.notify_all();
}

Receiver::Poll Receiver::take(std::string_view& line, bool wait) {
    for (;;) {
        if (pos_ < block_.size()) {
            // Blocks end in "\n"; a block that does not ends its last line.
            std::size_t nl = block_.find('\n', pos_);
            if (nl == std::string::npos) nl = block_.size();
            std::string_view l(block_.data() + pos_, nl - pos_);
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            pos_ = nl + 1;
            line = l;
            return Poll::Line;
        }
        if (long_line_) {
            long_line_ = false;
            return Poll::LongLine;
        }
        std::unique_lock lock(queue_->mutex);
        if (wait) queue_->changed.wait(lock, [&] { return !queue_->blocks.empty() || queue_->closed; });
        if (queue_->blocks.empty()) {
            if (!queue_->closed) return Poll::Empty;
            // On the main thread, on to the one fatal path.
            if (queue_->failure) std::rethrow_exception(queue_->failure);
            return Poll::Closed;
        }
        detail::Block& front = queue_->blocks.front();
        queue_->queued_bytes -= detail::queued_size(front);
        block_ = std::move(front.lines);
        long_line_ = front.long_line;
        queue_->blocks.pop_front();
        pos_ = 0;
        lock.unlock();
        queue_->changed.notify_all();
    }
}

Receiver::Poll Receiver::try_next(std::string_view& line) { return take(line, false); }

Receiver::Poll Receiver::next(std::string_view& line) { return take(line, true); }

std::optional<std::string> Receiver::error() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->closed ? queue_->error : std::nullopt;
}

std::pair<Sender, Receiver> channel(std::size_t capacity) {
    auto queue = std::make_shared<detail::LineQueue>();
    queue->capacity = capacity;
    return {Sender(queue), Receiver(queue)};
}

// ---- reader thread -------------------------------------------------------------

namespace {

// Most that one read(2) asks for. Every line that starts within a read and
// ends in it is shorter, so only the line that a read continues can grow
// past the limit.
constexpr std::size_t READ_BLOCK = 64 * 1024;
constexpr std::size_t MAX_LINE = input::MAX_LINE_BYTES;
static_assert(READ_BLOCK <= MAX_LINE);

std::size_t offset(const std::string& buf, const void* at) {
    return static_cast<std::size_t>(static_cast<const char*>(at) - buf.data());
}

void read_lines(Sender& tx, int fd) {
    // buf[0, used) holds the start of a line whose line feed has not come
    // yet, at most MAX_LINE bytes. While `dropping`, the line being read is
    // known to be longer and its bytes are let go as they come.
    std::string buf(READ_BLOCK, '\0');
    std::size_t used = 0;
    bool dropping = false;
    for (;;) {
        // Room for a line of the limit and one read at most, reached straight
        // from half of it: the last step copies half the limit, not all of it.
        if (buf.size() - used < READ_BLOCK / 2) {
            constexpr std::size_t MOST = MAX_LINE + READ_BLOCK;
            buf.resize(4 * buf.size() > MOST ? MOST : std::max(2 * buf.size(), used + READ_BLOCK));
        }
        const ssize_t n = ::read(fd, buf.data() + used, std::min(buf.size() - used, READ_BLOCK));
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            if (err == EAGAIN || err == EWOULDBLOCK) {
                // A producer may have made the shared pipe non-blocking: wait for data instead.
                pollfd p{fd, POLLIN, 0};
                (void)::poll(&p, 1, -1);
                continue;
            }
            tx.close(io_error_from_errno(err).message);
            return;
        }
        if (n == 0) {
            // A last line without a line feed still counts.
            if (used > 0 && !tx.send(std::string(buf.data(), used) + '\n')) return;
            tx.close();
            return;
        }
        // Only the bytes just read can hold a new line feed: a long line
        // is not scanned again on every read.
        const std::size_t fresh = used;
        used += static_cast<std::size_t>(n);
        const void* first = ::memchr(buf.data() + fresh, '\n', used - fresh);
        std::size_t start = 0;  // the first byte not yet sent or let go
        if (dropping) {
            if (first == nullptr) {
                used = 0;
                continue;
            }
            dropping = false;
            start = offset(buf, first) + 1;
        } else if (const std::size_t end = first ? offset(buf, first) : used; end > MAX_LINE) {
            if (!tx.send_long_line()) return;
            if (first == nullptr) {
                dropping = true;
                used = 0;
                continue;
            }
            start = end + 1;
        }
        const std::size_t from = std::max(start, fresh);
        if (const void* last = ::memrchr(buf.data() + from, '\n', used - from)) {
            const std::size_t end = offset(buf, last) + 1;
            // The block gets a buffer of its own size, so what waits in the
            // channel is what the budget counts.
            if (!tx.send(std::string(buf.data() + start, end - start))) return;
            start = end;
        }
        // Nothing sent: the line keeps its place (moving it onto itself on
        // every read would touch the whole line again and again).
        if (start == 0) continue;
        std::memmove(buf.data(), buf.data() + start, used - start);
        used -= start;
    }
}

// The reader thread: nothing it throws may escape a detached thread, so it
// goes to the receiver, which rethrows it on the main thread.
void run_reader(Sender tx, int fd) {
    try {
        read_lines(tx, fd);
    } catch (...) {
        tx.fail(std::current_exception());
    }
}

}  // namespace

void spawn_reader(Sender tx, int fd) {
    try {
        // The reader takes no signals: the viewer's terminal layer expects them.
        const vexlor_core::AllSignalsBlocked blocked;
        std::thread(run_reader, std::move(tx), fd).detach();
    } catch (const std::system_error&) {
        vexlor_core::fatal("failed to spawn thread");
    }
}

// ---- follower ------------------------------------------------------------------

namespace {

// A line that is empty or holds only Unicode white space.
bool is_blank(std::string_view line) {
    for (const char ch : line) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ' || (b >= 9 && b <= 13)) continue;
        // Other ASCII is never white space; beyond ASCII let the field
        // splitter decide (it knows every White_Space character).
        if (b < 0x80) return false;
        return input::fields(line, input::Delimiter::whitespace()).empty();
    }
    return true;
}

// The stored x offsets of the first trace and the origin they count from,
// when it is a 2D scatter, line, step or bar trace (a bar's positions count
// from the origin of the axis they lie on).
struct FirstXs {
    const std::vector<float>* xs = nullptr;
    double origin = 0.0;
};

FirstXs first_trace_xs(const vexlor_core::Plot& plot) {
    if (plot.traces.empty()) return {};
    const vexlor_core::Trace& t = plot.traces.front();
    if (const auto* s = t.as<vexlor_core::Scatter2d>()) return {&s->xs, t.x_origin()};
    if (const auto* l = t.as<vexlor_core::Line2d>()) return {&l->xs, t.x_origin()};
    if (const auto* b = t.as<vexlor_core::Bar2d>())
        return {&b->xs, b->orientation == vexlor_core::Orientation::Vertical ? t.x_origin() : t.y_origin()};
    return {};
}

}  // namespace

std::optional<vexlor_core::Window> tail_window(const vexlor_core::Plot& plot, const Tail& tail) {
    const FirstXs first = first_trace_xs(plot);
    const std::vector<float>* const xs = first.xs;
    if (!xs || xs->empty()) return std::nullopt;
    const auto value = [&](std::size_t i) { return vexlor_core::with_origin((*xs)[i], first.origin); };
    const double last = value(xs->size() - 1);
    if (const auto* span = std::get_if<tail::Span>(&tail)) {
        const double lo = last - span->x;
        if (lo > value(0) && last > lo) return vexlor_core::Window{lo, last};
    } else if (const auto* samples = std::get_if<tail::Samples>(&tail)) {
        if (xs->size() > samples->n) {
            const double lo = value(xs->size() - samples->n);
            if (last > lo) return vexlor_core::Window{lo, last};
        }
    }
    return std::nullopt;
}

namespace {

// Sets the view rule's window; true when the stored window changed.
bool apply_tail(vexlor_core::Plot& plot, const Tail& tail) {
    const auto w = tail_window(plot, tail);
    if (!w || plot.x_window == w) return false;
    plot.x_window = w;
    return true;
}

}  // namespace

std::size_t Follower::collect() {
    if (ys_.size() != handles.size()) ys_.resize(handles.size());
    std::string_view line;
    // Lines that give no row (blank or bad) are bounded too, so that a
    // stream of them cannot hold the viewer in one tick. Rows held back from
    // an earlier tick do not count against this one.
    const std::size_t rows_limit = xs_.size() + MAX_ROWS_PER_TICK;
    bool drained = false;
    for (std::size_t taken = 0; xs_.size() < rows_limit && taken < MAX_LINES_PER_TICK; ++taken) {
        const Receiver::Poll poll = rx.try_next(line);
        if (poll == Receiver::Poll::Empty) {
            drained = true;
            break;
        }
        if (poll == Receiver::Poll::Closed) {
            ended = true;
            break;
        }
        ++lines;
        if (poll == Receiver::Poll::LongLine) {
            ++skipped;
            if (!first_error) first_error = input::line_too_long(lines);
            continue;
        }
        if (is_blank(line)) continue;
        std::expected<void, std::string> parsed;
        if (!vexlor_core::is_valid_utf8(line)) {
            parsed = std::unexpected(fmt::format("line {}: not valid UTF-8", lines));
        } else {
            parsed = schema.parse_row_into(line, lines, false, row_);
        }
        if (!parsed) {
            ++skipped;
            if (!first_error) first_error = std::move(parsed.error());
            continue;
        }
        xs_.push_back(row_.x);
        for (std::size_t k = 0; k < ys_.size() && k < row_.ys.size(); ++k) ys_[k].push_back(row_.ys[k]);
    }
    behind_ = !drained && !ended;
    return xs_.size();
}

bool Follower::due() const {
    if (xs_.empty()) return false;
    if (!hist || ended || append_took_ < HIST_HOLD_FROM) return true;
    return std::chrono::steady_clock::now() - appended_at_ >= HIST_HOLD_FACTOR * append_took_;
}

bool Follower::append_collected(vexlor_core::Plot& plot) {
    if (!due()) return false;
    const auto started = std::chrono::steady_clock::now();
    // A histogram's x axis shows values, never dates; horizontal bars carry
    // their dated positions on y.
    if (!hist) {
        std::optional<double>& epoch = epoch_on_y ? plot.y_epoch : plot.x_epoch;
        if (!epoch) epoch = schema.epoch;
    }
    // Each series' origins follow its whole list, as a still frame of the
    // same rows would choose them: how the input happened to be cut into
    // passes means nothing.
    for (std::size_t k = 0; k < handles.size() && k < ys_.size(); ++k) {
        const std::span<const double> ys = ys_[k];
        if (hist)
            (void)plot.extend_values_f64(handles[k], ys);
        else
            (void)plot.extend_xy_f64(handles[k], std::span<const double>(xs_).first(std::min(xs_.size(), ys.size())),
                                     ys);
        ys_[k].clear();
    }
    xs_.clear();
    if (hist) {
        appended_at_ = std::chrono::steady_clock::now();
        append_took_ = appended_at_ - started;
    }
    if (live && !std::holds_alternative<tail::Off>(tail) && !plot.traces.empty()) apply_tail(plot, tail);
    return true;
}

bool Follower::drain(vexlor_core::Plot& plot) {
    collect();
    return append_collected(plot);
}

std::optional<std::string> Follower::report() const {
    if (!first_error) return std::nullopt;
    if (skipped == 1) return fmt::format("skipped 1 unparsable line — {}", *first_error);
    return fmt::format("skipped {} unparsable lines — first was {}", skipped, *first_error);
}

// ---- start ---------------------------------------------------------------------

std::expected<Started, std::string> start_from(Receiver rx, const build::ChartKind& kind,
                                               const std::optional<std::string>& delimiter, bool header) {
    std::string text;
    std::size_t lines = 0, non_blank = 0;
    const std::size_t wanted = header ? 2 : 1;
    std::string_view line;
    while (non_blank < wanted) {
        const Receiver::Poll poll = rx.next(line);
        if (poll == Receiver::Poll::Closed) {
            if (auto err = rx.error()) return std::unexpected("stdin: " + *err);
            break;
        }
        ++lines;
        // The first rows are a table: a line too long to read is refused.
        if (poll == Receiver::Poll::LongLine) return std::unexpected(input::line_too_long(lines));
        if (!vexlor_core::is_valid_utf8(line))
            return std::unexpected(std::string("stdin: stream did not contain valid UTF-8"));
        text.append(line);
        text += '\n';
        if (!is_blank(line)) ++non_blank;
    }
    // With too few lines the table reader names what is missing.
    auto table = input::parse(text, delimiter, header, input::XColumn::Keep);
    if (!table) return std::unexpected(std::move(table.error()));
    vexlor_core::Plot plot = build::build_plot(kind, *table);

    Follower follower(std::move(rx));
    follower.schema = table->schema;
    for (std::size_t k = 0; k < table->ys.size(); ++k) follower.handles.push_back(k);
    follower.lines = lines;
    follower.hist = std::holds_alternative<build::kind::Hist>(kind);
    const auto* bar = std::get_if<build::kind::Bar>(&kind);
    follower.epoch_on_y = bar != nullptr && bar->horizontal;
    return Started{std::move(plot), std::move(follower)};
}

std::expected<Started, std::string> start(const build::ChartKind& kind, const std::optional<std::string>& delimiter,
                                          bool header) {
    auto [tx, rx] = channel();
    spawn_reader(std::move(tx), STDIN_FILENO);
    return start_from(std::move(rx), kind, delimiter, header);
}

// ---- hooks ---------------------------------------------------------------------

interactive::Hooks hooks(std::shared_ptr<Follower> follower) {
    interactive::Hooks h;
    h.on_tick = [follower](vexlor_tui::state::PlotState& state, double) {
        if (follower->ended) return;
        // The plot is reached (and so marked changed) only when rows go in.
        if (follower->collect() > 0 && follower->due()) follower->append_collected(state.plot_mut());
    };
    h.on_event = [follower](vexlor_tui::state::PlotState&, const vexlor_tui::PlotEvent& event) {
        if (std::holds_alternative<vexlor_tui::PlotEvent::XWindowChanged>(event.kind)) follower->live = false;
    };
    h.on_key = [follower](vexlor_tui::state::PlotState& state, const vexlor_tui::KeyCode& key) {
        if (!key.is_char(U'f')) return false;
        follower->live = true;
        if (const auto w = tail_window(state.plot(), follower->tail); w && state.plot().x_window != w)
            state.plot_mut().x_window = w;
        return true;
    };
    h.behind = [follower] { return !follower->ended && follower->behind(); };
    h.pick = false;
    h.spin = false;
    return h;
}

}  // namespace vexlor::follow

namespace vexlor {

std::expected<void, IoError> run_follow(const build::ChartKind& kind, const Args& args, vexlor_term::RenderMode mode,
                                        const output::Drivers& drivers) {
    auto started = follow::start(kind, args.delimiter, args.header);
    if (!started) return std::unexpected(IoError{std::move(started.error())});
    vexlor_core::Plot plot = std::move(started->plot);
    auto follower = std::make_shared<follow::Follower>(std::move(started->follower));

    if (args.window) {
        follower->tail = follow::tail::Samples{*args.window};
        plot.range_slider = true;
    } else if (args.last) {
        follower->tail = follow::tail::Span{*args.last};
        plot.range_slider = true;
    } else {
        plot.range_slider = args.range_slider;
    }
    if (auto applied = apply_axes(plot, args); !applied) return std::unexpected(IoError{applied.error().message});

    const output::Output viewer{output::Output::Interactive{mode}};
    auto viewed = output::show(std::move(plot), output::request(args), viewer, follow::hooks(follower), drivers);
    if (!viewed) return viewed;
    if (auto line = follower->report()) print_error(*line);
    if (auto err = follower->rx.error()) return std::unexpected(IoError{"stdin: " + *err});
    return {};
}

}  // namespace vexlor

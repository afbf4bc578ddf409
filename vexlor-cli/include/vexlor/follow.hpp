// Follow mode: a live chart of rows that keep arriving on standard input.
// A reader thread reads the input in blocks and hands whole lines over a
// bounded channel; the viewer's tick hook drains the channel (at most
// MAX_ROWS_PER_TICK rows a tick), parses the rows with the table's schema and
// appends them to the chart. With a view rule (--window, --last) the x view
// keeps following the newest rows until the user moves it; the key f makes it
// follow again. A line longer than input::MAX_LINE_BYTES is let go by the
// reader as it arrives and counted as a skipped line; anything the reader
// thread throws is rethrown on the main thread.
//
// Consumed by: the entry (vexlor::run_follow).
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vexlor/chart_kind.hpp"
#include "vexlor/cli.hpp"
#include "vexlor/input.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor/output.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_term/detect.hpp"

namespace vexlor::follow {

// Most rows appended per tick; the rest wait in the channel for the next one.
inline constexpr std::size_t MAX_ROWS_PER_TICK = 20000;
// Most lines taken per tick, rows or not: a flood of blank or unparsable
// lines waits for the next tick like rows do, and the viewer stays responsive.
inline constexpr std::size_t MAX_LINES_PER_TICK = 5 * MAX_ROWS_PER_TICK;
// Bytes of text the channel holds before the reader waits for the drawer: a
// fast producer cannot grow memory while the viewer is slower, and no row
// is ever dropped.
inline constexpr std::size_t CHANNEL_BYTES = std::size_t{4} << 20;

// The view rule.
namespace tail {
struct Off {};  // the x view is never moved by follow mode
struct Samples {
    std::size_t n = 0;  // keep the last n samples of the first series in view
};
struct Span {
    double x = 0.0;  // keep the last x units of the first series in view
};
}  // namespace tail
using Tail = std::variant<tail::Off, tail::Samples, tail::Span>;

namespace detail {
// One queued piece of the input: whole lines, each ending in "\n", then, when
// `long_line` is set, one line longer than input::MAX_LINE_BYTES that the
// reader dropped.
struct Block {
    std::string lines;
    bool long_line = false;
};

// What one queued block counts against the budget: its text and a share for
// the queue's own bookkeeping, so that many tiny blocks are bounded too.
inline std::size_t queued_size(const Block& block) { return block.lines.size() + 64; }

// What the reader and the follower share: blocks of whole lines queued up to
// a byte budget.
struct LineQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> blocks;
    std::size_t queued_bytes = 0;
    std::size_t capacity = CHANNEL_BYTES;
    bool closed = false;               // the sender is gone: no more blocks
    bool receiver_gone = false;        // the receiver is gone: sending fails
    std::optional<std::string> error;  // why reading stopped, when not at the end of the input
    std::exception_ptr failure;        // what the reader thread threw, for the receiver to rethrow
};
}  // namespace detail

// The sending end: owned by the reader thread. Closes the channel when it goes.
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::LineQueue> queue) : queue_(std::move(queue)) {}
    Sender(Sender&&) = default;
    Sender& operator=(Sender&&) = default;
    ~Sender();

    // Queues a block of whole lines (each ending in "\n"), waiting while the
    // queue is over its budget. False when the receiver is gone.
    bool send(std::string block);
    // Queues a line longer than input::MAX_LINE_BYTES, dropped unread, after
    // the lines sent before. False when the receiver is gone.
    bool send_long_line();
    // Closes the channel; `error` tells the receiver that the input did not
    // end but failed ("Input/output error (os error 5)").
    void close(std::optional<std::string> error = std::nullopt);
    // Closes the channel because the reader thread threw `failure`: the
    // receiver rethrows it once every line sent before is taken.
    void fail(std::exception_ptr failure);

private:
    std::shared_ptr<detail::LineQueue> queue_;
};

// The receiving end: owned by the follower. Lines come out one at a time,
// without their "\n" and without one "\r" before it.
class Receiver {
public:
    // LongLine: a line too long to read came next (`line` is not set).
    enum class Poll { Line, LongLine, Empty, Closed };

    explicit Receiver(std::shared_ptr<detail::LineQueue> queue) : queue_(std::move(queue)) {}
    Receiver(Receiver&&) = default;
    Receiver& operator=(Receiver&&) = default;
    ~Receiver();

    // The next line without waiting: Line (with `line` valid until the next
    // call) or LongLine, Empty when none is queued yet, Closed when the input
    // has ended and every line was taken. When the reader thread failed, its
    // exception is thrown here instead of Closed.
    Poll try_next(std::string_view& line);
    // The same, waiting without a time limit for a line or the end.
    Poll next(std::string_view& line);
    // The reader's error once the channel is closed because reading failed.
    std::optional<std::string> error() const;

private:
    Poll take(std::string_view& line, bool wait);

    std::shared_ptr<detail::LineQueue> queue_;
    std::string block_;  // the lines of the block being read
    std::size_t pos_ = 0;
    bool long_line_ = false;  // a long line comes after block_
};

// A channel whose queue holds at most `capacity` bytes of waiting text (a
// single longer block still passes).
std::pair<Sender, Receiver> channel(std::size_t capacity = CHANNEL_BYTES);

// Starts the detached reader thread: reads `fd` with read(2) until the end of
// the input, a read error (kept for the receiver) or a receiver that is gone.
// Lines are sent in blocks of whole lines; a last line without "\n" counts.
// A line of more than input::MAX_LINE_BYTES bytes before its "\n" is sent as
// a long line as soon as more than that has arrived, and the rest of it is
// let go as it comes: the thread holds at most about that much. Anything
// thrown on the thread closes the channel with it (Sender::fail). Failing to
// start the thread is a fatal internal error.
void spawn_reader(Sender tx, int fd = STDIN_FILENO);

// Follow mode's state, shared by the viewer's hooks.
struct Follower {
    input::Schema schema;  // the row reader fixed by the first rows
    Receiver rx;
    Tail tail = tail::Off{};
    std::vector<std::size_t> handles;        // trace handle of each series
    std::optional<std::string> first_error;  // message of the first line that failed
    std::size_t lines = 0;                   // lines received, blank ones included; a line's number
    std::size_t skipped = 0;                 // lines that failed to parse or were too long to read
    bool hist = false;                       // rows go to histograms (values only, no x epoch)
    bool ended = false;                      // the channel is closed and drained
    bool live = true;                        // the x view follows the newest rows
    bool epoch_on_y = false;                 // horizontal bars: their dated positions lie on y

    explicit Follower(Receiver receiver) : rx(std::move(receiver)) {}

    // Takes queued lines without waiting until MAX_ROWS_PER_TICK rows are
    // collected, MAX_LINES_PER_TICK lines were taken, the queue is empty or
    // the input has ended (sets `ended`),
    // and appends the rows to `plot`, one extend per series; then applies
    // the view rule when live. True when rows were appended.
    bool drain(vexlor_core::Plot& plot);
    // The first half of drain: parses queued lines into the pending rows
    // (at most MAX_ROWS_PER_TICK new ones a call); the pending count.
    // Touches no plot.
    std::size_t collect();
    // Whether append_collected would append now (see there).
    bool due() const;
    // True when the last collect stopped at its limits with lines still queued.
    bool behind() const { return behind_; }
    // The second half: appends the pending rows as values; false when there
    // are none or they are held back. Each series' origins follow its
    // whole list as a still frame of the same rows chooses them
    // (Plot::extend_xy_f64, extend_values_f64), whatever the passes. Line,
    // step and scatter series, and bars with
    // positions in order, grow in O(new rows); so do histograms under a
    // count or width rule while new values fall inside the binned ones.
    // Other bars and histograms have their metadata rebuilt from the whole
    // series (automatic bins come from the quartiles of all values): when
    // such an append took long (HIST_HOLD_FROM), histogram rows wait until
    // HIST_HOLD_FACTOR times that has passed, so rebinning takes a bounded
    // share of the passes; every row is in once the input has ended.
    bool append_collected(vexlor_core::Plot& plot);
    // The line about skipped lines, if any: "skipped 1 unparsable line — {}"
    // or "skipped {} unparsable lines — first was {}".
    std::optional<std::string> report() const;

    // An append of histogram rows that took at least this long holds the
    // next ones back for HIST_HOLD_FACTOR times as long.
    static constexpr std::chrono::microseconds HIST_HOLD_FROM{2000};
    static constexpr int HIST_HOLD_FACTOR = 4;

private:
    bool behind_ = false;
    std::chrono::steady_clock::time_point appended_at_{};  // when histogram rows were last appended
    std::chrono::steady_clock::duration append_took_{};    // and how long that took
    std::vector<double> xs_;                               // x of each pending row
    std::vector<std::vector<double>> ys_;                  // per series, y of each pending row
    input::Row row_;
};

// The window the view rule asks for on `plot`, if any, in x values: from the
// x values of the first trace (its stored offsets plus its origin) when it
// is a 2D scatter, line, step or bar trace. Samples n: (x[count - n], last)
// once there are more than n values; Span x: (last - x, last) once that
// starts after the first x. Strict comparisons, so NaN sets nothing; Off
// sets nothing.
std::optional<vexlor_core::Window> tail_window(const vexlor_core::Plot& plot, const Tail& tail);

// The first plot and the follower.
struct Started {
    vexlor_core::Plot plot;
    Follower follower;
};

// Starts the reader on standard input and waits until the first rows are in
// (the header and one data row with `header`, else one non-blank line), then
// parses them and builds the chart. Errors: the table reader's message for
// what arrived ("no data on input", ...), input::line_too_long for a line too
// long to read among them, "stdin: {}" for a read error or text that is not
// UTF-8.
std::expected<Started, std::string> start(const build::ChartKind& kind, const std::optional<std::string>& delimiter,
                                          bool header);
// start on lines that arrive through `rx`.
std::expected<Started, std::string> start_from(Receiver rx, const build::ChartKind& kind,
                                               const std::optional<std::string>& delimiter, bool header);

// The viewer hooks of follow mode: the tick drains (and marks the plot
// changed only when rows were appended), XWindowChanged pauses following,
// the key f resumes it (consumed). Picking and auto-spin off.
interactive::Hooks hooks(std::shared_ptr<Follower> follower);

}  // namespace vexlor::follow

namespace vexlor {

// Follow mode after the entry's checks: start, the view rule from --window or
// --last (which switch the range slider on), the axis options, the viewer
// (through `drivers`) with the follow hooks; after the viewer, the
// skipped-lines report on stderr. Errors are one message (the entry prints
// "vexlor: {}", status 2): a failing start or axis option, a viewer I/O
// error, or "stdin: {}" when reading standard input failed.
std::expected<void, IoError> run_follow(const build::ChartKind& kind, const Args& args, vexlor_term::RenderMode mode,
                                        const output::Drivers& drivers = output::Drivers::system());

}  // namespace vexlor

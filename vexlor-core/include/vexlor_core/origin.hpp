// Value origins: the 64-bit value from which a series counts the 32-bit
// offsets it stores for one coordinate. A column of Unix seconds (1.8e9)
// steps by 128 as a 32-bit float, a GPS latitude (37.7749231) by 4e-6, but
// as offsets from an origin among their own values both keep about seven
// significant digits of their spread; data that reach zero within their
// spread (counts, log-scale data, ordinary data) keep origin 0 and are
// stored as they are.
//
// This header holds the one rule that picks an origin (for a whole list, and
// for a list that keeps growing), and the exact conversions between a value
// and its offset. Every series keeps its own origins (Trace::origin,
// trace.hpp); every front end chooses and converts through these.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vexlor_core {

// The origins of one series: the value each of its x, y and z coordinates
// counts from (a 2D series leaves z at 0).
using Origin3 = std::array<double, 3>;

// ---- where the bulk of a list lies ----------------------------------------

// Where most finite values of a list lie: its trimmed low end, median and
// trimmed high end (the tenth and ninetieth percentiles), so that a few stray
// values (a 0 among epoch seconds, one far-off row) do not move them. Empty
// (count 0) for a list without a finite value.
struct Bulk {
    double lo = 0.0;
    double mid = 0.0;
    double hi = 0.0;
    std::size_t count = 0;  // finite values looked at

    bool empty() const { return count == 0; }
    double spread() const { return hi - lo; }
};

// Most values a bulk looks at: longer lists are read at this many evenly
// spaced indices, so a bulk costs the same for 1e3 values as for 1e8.
inline constexpr std::size_t BULK_SAMPLE = 4096;

// Index j (j < BULK_SAMPLE) of the values that bulk_of reads from a list of
// n: j itself when n <= BULK_SAMPLE, else j * n / BULK_SAMPLE.
inline std::size_t bulk_index(std::size_t j, std::size_t n) {
    if (n <= BULK_SAMPLE) return j;
    __extension__ using U128 = unsigned __int128;
    return static_cast<std::size_t>(static_cast<U128>(j) * n / BULK_SAMPLE);
}
// How many values bulk_of reads from a list of n.
inline std::size_t bulk_reads(std::size_t n) { return n < BULK_SAMPLE ? n : BULK_SAMPLE; }

// Calls visit(i) for every index i that the bulk of a list of n reads, in
// increasing order (at most BULK_SAMPLE of them): for a list that is not
// held whole, such as a file read by position (its n bytes standing for the
// list) or several lists taken as one.
template <class Visit>
void for_each_bulk_index(std::size_t n, Visit&& visit) {
    const std::size_t reads = bulk_reads(n);
    for (std::size_t j = 0; j < reads; ++j) visit(bulk_index(j, n));
}

// The bulk of the values read (in any order); values that are not finite,
// or lie outside the f32 range (which a series stores as missing), are
// passed over. `sample` is reordered.
Bulk bulk_of_sample(std::span<double> sample);
// The bulk of a list: its values at the indices for_each_bulk_index visits.
Bulk bulk_of(std::span<const double> values);

// The bulk of several lists taken as one, their values in turn (the groups
// of a box series, a band's two edges, the rows of a surface): read where
// bulk_of reads the joined list, so it costs the same for 3 lists as for
// 3000, and for 1e3 values as for 1e8. lengths[k] is the length of list k,
// value(k, i) its value i.
template <class Value>
Bulk bulk_of_lists(std::span<const std::size_t> lengths, const Value& value) {
    std::size_t total = 0;
    for (const std::size_t n : lengths) total += n;
    std::vector<double> sample;
    sample.reserve(bulk_reads(total));
    std::size_t k = 0, first = 0;  // the list that holds the joined index, and where it starts
    for_each_bulk_index(total, [&](std::size_t i) {
        while (i >= first + lengths[k]) first += lengths[k++];
        sample.push_back(value(k, i - first));
    });
    return bulk_of_sample(sample);
}

// ---- the origin of a whole list --------------------------------------------

// The origin of a list whose bulk is `b`: 0 when the bulk is empty or reaches
// zero within its own spread (the bulk's largest magnitude is at most twice
// its spread); otherwise its median rounded to a multiple of the power of two
// at or below its spread (for a bulk of one value, 2^-36 of its magnitude),
// so that every value of the bulk lies within about one spread of it.
double origin_of_bulk(const Bulk& b);
// origin_of_bulk(bulk_of(values)).
double choose_origin(std::span<const double> values);

// Whether offsets from `origin` keep the bulk's values precise to within
// `margin` times the precision that the bulk's own origin gives: its largest
// offset is at most margin x its spread (or, for a bulk of one value, of
// 2^-36 of its magnitude). An empty bulk is kept precise anywhere.
bool keeps_precise(double origin, const Bulk& b, double margin);

// ---- the origin of a growing list ------------------------------------------

// The origin of one coordinate of a series that keeps growing (follow mode,
// Python's extend). It follows the recent values: a batch of new values
// whose bulk lies far from the origin (a stream resuming after a gap, a call
// of new values) moves it before they are stored; a stray value among values
// that stay near never does, since the recent values' bulk does not move.
// Values that stay near keep it put however long the list grows, and the
// newest values are kept exactly, so that a move decided once most recent
// values lie far stores them exactly from the new origin. Moving costs a
// pass over the list; a move waits until a quarter of the list has been
// appended since the last, so the cost stays a constant per value appended.
// Whether and where it moves depends only on the values in order, except
// that a batch given as a group is also judged on its own.
//
// Use: plan() before storing a batch (it changes nothing), store the batch's
// offsets from the planned origin, and when that succeeded, commit() the
// plan and, on a move, re-store the older values (recent()).
class OriginFollower {
public:
    // Newest values kept exactly.
    static constexpr std::size_t RECENT = 512;
    // The newest values whose bulk decides a move, looked at once every
    // LOOK_EVERY values appended.
    static constexpr std::size_t WINDOW = 256;
    static constexpr std::size_t LOOK_EVERY = 32;
    // A batch of at least this many values given as a group is judged on
    // its own as well.
    static constexpr std::size_t GROUP = 16;
    // A move happens once the recent bulk is offset more than this many
    // times its spread: well before precision is lost, and far enough from
    // the moves' target (within about one spread) that the origin never
    // moves to and fro.
    static constexpr double MOVE_MARGIN = 16.0;
    // A move waits until the values appended since the last number at
    // least 1/MOVE_SHARE of the list.
    static constexpr std::size_t MOVE_SHARE = 4;

    OriginFollower() = default;
    // A follower of a list of `stored` values counting from `origin`, whose
    // newest values are `recent` (oldest first; at most RECENT are kept).
    OriginFollower(double origin, std::size_t stored, std::span<const double> recent);

    double origin() const { return origin_; }
    // The values the list holds.
    std::size_t stored() const { return stored_; }

    // What storing a batch does: the origin it is stored from, whether that
    // is a move, and whether the recent values were looked at.
    struct Plan {
        double origin = 0.0;
        bool moved = false;
        bool looked = false;
    };
    // The plan for appending `batch` (values, in order). The first values of
    // a list take the origin a whole list of them would. `as_group`: the
    // batch is one call's worth of values, judged on its own (by its own
    // bulk, not the recent values') when it holds at least GROUP of them.
    Plan plan(std::span<const double> batch, bool as_group) const;
    // Records that `batch` was stored under `plan` (which plan() gave for
    // this batch and this follower).
    void commit(const Plan& plan, std::span<const double> batch);

    // The exact values of the newest recent_count() values stored, oldest
    // first, into `out` (out.size() == recent_count()).
    std::size_t recent_count() const { return ring_size_; }
    void recent(std::span<double> out) const;

private:
    bool may_move(std::size_t batch) const { return MOVE_SHARE * (credit_ + batch) >= stored_ + batch; }

    double origin_ = 0.0;
    std::size_t stored_ = 0;
    std::size_t credit_ = 0;      // values appended since the last move (all of them before the first)
    std::size_t since_look_ = 0;  // values appended since the recent values were last looked at
    std::vector<double> ring_;    // the newest values, exact; ring_size_ of them ending before ring_head_
    std::size_t ring_head_ = 0, ring_size_ = 0;
};

// ---- conversions -------------------------------------------------------------

// The correctly rounded f32 of the exact difference a - b of two doubles:
// the offset that stores the value a in a series with origin b. A result past
// the f32 range is +-inf; NaN in, or inf - inf, gives NaN. With b = 0 it is
// the plain conversion static_cast<float>(a), bit for bit.
float offset_f32(double a, double b);

// offset_f32(a, origin), bit for bit, without a branch: the form for loops
// over many values (a table's fields as they are read, whole arrays), which
// it lets run at memory speed. Round to odd, then to f32: the rounded
// difference s is nudged one double ulp towards the exact value whenever it
// is inexact and its last bit is even, which keeps a sticky bit that the f32
// rounding then sees (53 bits carry more than 24 + 2, so the two roundings
// give the exact value's f32).
[[gnu::always_inline]] inline float offset_f32_branchless(double a, double origin) {
    const double s = a - origin;
    // TwoSum of a and -origin: s + err == a - origin exactly whenever s is finite.
    const double bb = s - a;
    const double err = (a - (s - bb)) + (-origin - bb);
    const auto u = std::bit_cast<std::uint64_t>(s);
    const auto eu = std::bit_cast<std::uint64_t>(err);
    constexpr std::uint64_t EXP = 0x7FF0000000000000ull;
    // All ones where s is finite, err != 0 (NaN only where s is not finite)
    // and s's last bit is even.
    const std::uint64_t nudge =
        -static_cast<std::uint64_t>((u & EXP) != EXP) & -static_cast<std::uint64_t>((eu << 1) != 0) & ((u & 1u) - 1u);
    // Towards the exact value: +1 (up in magnitude) when err has s's sign, else -1.
    const std::uint64_t step = (((u ^ eu) >> 63) * ~std::uint64_t{1}) + 1u;
    return static_cast<float>(std::bit_cast<double>(u + (nudge & step)));
}

// offset_f32(values[i], origin) into out[i] for every i < len(values);
// `out` must be at least as long. Branch-free per value, so that long lists
// convert at memory speed.
void offsets_f32(std::span<const double> values, double origin, std::span<float> out);
// The same in pieces on the worker pool (one piece for a short list).
void offsets_f32_on_pool(std::span<const double> values, double origin, std::span<float> out);

// Appends offset_f32(values[i], origin) to `list` for every i, written once
// in pieces on the worker pool into storage grown as resize_big grows it
// (append_in_place, big_buffer.hpp). Should growing fail, `list` is as it
// was.
void append_offsets(std::vector<float>& list, std::span<const double> values, double origin);

// The value an offset stands for: origin + offset in f64, and the offset
// itself, untouched (-0 stays -0), when the origin is 0.
inline double with_origin(double offset, double origin) { return origin == 0.0 ? offset : origin + offset; }

// The offset that an offset `offset` from `from` becomes when it counts from
// `to` instead: the correctly rounded f32 of from + offset - to.
float moved_offset(float offset, double from, double to);
// moved_offset of every offset of `list`, in place, in pieces on the worker
// pool; nothing when the two origins are the same.
void move_offsets_on_pool(std::span<float> list, double from, double to);

namespace detail {
// offsets_f32 one value at a time through offset_f32: the reference that
// the bulk form must match bit for bit.
void offsets_f32_reference(std::span<const double> values, double origin, std::span<float> out);
}  // namespace detail

}  // namespace vexlor_core

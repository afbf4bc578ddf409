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
#include <functional>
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

// Most values a bulk looks at. A list of n values is read at every 2^k-th
// index (0, 2^k, 2 x 2^k, ...), k the smallest level at which that is at most
// BULK_SAMPLE values (between BULK_SAMPLE / 2 and BULK_SAMPLE of them once n
// passes it), so a bulk costs the same for 1e3 values as for 1e8, and a list
// that keeps growing can keep the very values a whole list of the same length
// is read at (OriginFollower).
inline constexpr std::size_t BULK_SAMPLE = 4096;

// The level k of a list of n values: the smallest k with ceil(n / 2^k) <= BULK_SAMPLE.
inline unsigned bulk_level(std::size_t n) {
    const std::size_t blocks = n / BULK_SAMPLE + (n % BULK_SAMPLE != 0 ? 1 : 0);
    return blocks <= 1 ? 0u : static_cast<unsigned>(std::bit_width(blocks - 1));
}
// How many values bulk_of reads from a list of n: ceil(n / 2^k).
inline std::size_t bulk_reads(std::size_t n) {
    const unsigned k = bulk_level(n);
    return (n >> k) + ((n & ((std::size_t{1} << k) - 1)) != 0 ? 1 : 0);
}
// Index j (j < bulk_reads(n)) of the values bulk_of reads from a list of n: j x 2^k.
inline std::size_t bulk_index(std::size_t j, std::size_t n) { return j << bulk_level(n); }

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
// The same for the values a list of offsets from `origin` stands for.
Bulk bulk_of_offsets(std::span<const float> offsets, double origin);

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
// Python's extend), so that it draws and reads as the whole list given at
// once would. It keeps the values a whole list of its length is read at
// (bulk_index), so it knows the origin that list would take
// (origin_of_bulk) after every batch, before the batch is stored; how the
// values were cut into batches changes nothing of that. It takes that
// origin whenever moving to it is paid for: a move is a pass over the list,
// and the values passed over in all stay within MOVE_BUDGET times the
// values appended (those of a list it was made from not counted), so the
// cost stays a constant per value however often the whole list's origin
// would change. While the list is short (its newest RECENT values, kept
// exactly, are then all of it) moving is free. An origin that no longer
// keeps the bulk precise (MOVE_MARGIN) moves in any case. A batch of stray
// values (a minority of the list, whatever its size) moves nothing, as it
// moves nothing in a whole list.
//
// Use: plan() before storing a batch (it changes nothing), store the batch's
// offsets from the planned origin, and when that succeeded, commit() the
// plan and, on a move, store the older values again (recent()).
class OriginFollower {
public:
    // Newest values kept exactly.
    static constexpr std::size_t RECENT = 512;
    // Values moves may pass over, per value appended.
    static constexpr std::size_t MOVE_BUDGET = 8;
    // Without a paid move, the origin stays while it keeps the bulk precise
    // within this many times what the whole list's origin gives.
    static constexpr double MOVE_MARGIN = 16.0;

    OriginFollower();
    // A follower of a list of `stored` values counting from `origin`, whose
    // value at index i is value_at(i) (read at the sampled indices and the
    // newest RECENT ones). Holds room for a whole sample, so that commit()
    // never allocates.
    OriginFollower(double origin, std::size_t stored, const std::function<double(std::size_t)>& value_at);

    double origin() const { return origin_; }
    // The values the list holds.
    std::size_t stored() const { return stored_; }
    // The bulk of the whole list (bulk_of of it).
    Bulk bulk() const;

    // One sampled value: its value and its place j in the sample (index j x 2^level).
    struct Sampled {
        double value = 0.0;
        std::size_t j = 0;
    };
    // What storing a batch does: the origin it is stored from and whether
    // that is a move (plus what commit() takes over).
    struct Plan {
        double origin = 0.0;
        bool moved = false;
        std::optional<std::vector<Sampled>> sample;  // the sample after the batch, when made afresh
    };
    // The plan for appending `batch` (values, in order).
    Plan plan(std::span<const double> batch) const;
    // Records that `batch` was stored under `plan` (which plan() gave for
    // this batch and this follower).
    void commit(Plan plan, std::span<const double> batch);

    // How many of the newest values are kept exactly, and the k-th of them
    // (k < recent_count(), oldest first).
    std::size_t recent_count() const { return ring_size_; }
    double recent(std::size_t k) const { return ring_[(ring_head_ + RECENT - ring_size_ + k) % RECENT]; }

private:
    double origin_ = 0.0;
    std::size_t stored_ = 0;
    std::size_t budget_ = 0;       // values moves may still pass over
    unsigned level_ = 0;           // bulk_level(stored_)
    std::vector<Sampled> sorted_;  // the sampled values that count for a bulk, ascending
    std::vector<double> ring_;     // the newest values, exact; ring_size_ of them ending before ring_head_
    std::size_t ring_head_ = 0, ring_size_ = 0;
};

// ---- conversions -------------------------------------------------------------

// The correctly rounded f32 of the exact difference a - b of two doubles:
// the offset that stores the value a in a series with origin b. A result past
// the f32 range is +-inf; NaN in, or inf - inf, gives NaN. With b = 0 it is
// the plain conversion static_cast<float>(a), bit for bit.
float offset_f32(double a, double b);

// TwoSum of a and -b: s + err == a - b exactly whenever s = a - b is finite;
// returns err.
[[gnu::always_inline]] inline double difference_error(double a, double b, double s) {
    const double bb = s - a;
    return (a - (s - bb)) + (-b - bb);
}

// offset_f32(a, origin), bit for bit, without a branch: the form for loops
// over many values (a table's fields as they are read, whole arrays), which
// it lets run at memory speed. Round to odd, then to f32: the rounded
// difference s is nudged one double ulp towards the exact value whenever it
// is inexact and its last bit is even, which keeps a sticky bit that the f32
// rounding then sees (53 bits carry more than 24 + 2, so the two roundings
// give the exact value's f32).
[[gnu::always_inline]] inline float offset_f32_branchless(double a, double origin) {
    const double s = a - origin;
    const double err = difference_error(a, origin, s);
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

// The step of the f32 grid at an offset: the gap between the floats of its
// magnitude (the smallest gap for 0 and subnormals), the precision to which
// it holds the value it stands for. Infinite for inf and NaN.
double offset_step(float offset);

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

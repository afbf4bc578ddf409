#include "vexlor_core/stats.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "model/stats_detail.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core {

namespace {

// The finite values, in input order.
std::vector<float> finite_values(std::span<const float> values) {
    std::vector<float> v;
    v.reserve(values.size());
    for (float x : values)
        if (std::isfinite(x)) v.push_back(x);
    return v;
}

// Order statistics without a full sort: rank(k) is the k-th smallest value
// (0-based). After a selection at k, the values before k are the k smallest
// (in some order) and those after it the rest, so a higher rank only looks
// above k and a lower one only below: a few ranks asked in ascending order
// cost O(n) in all instead of the O(n log n) of sorting.
class Ranks {
public:
    explicit Ranks(std::vector<float>& v) : v_(v) {}
    double rank(std::size_t k) {
        for (const auto& [rk, value] : known_)
            if (rk == k) return value;
        auto at = [&](std::size_t i) { return v_.begin() + static_cast<std::ptrdiff_t>(i); };
        if (k >= split_) {
            std::nth_element(at(split_), at(k), v_.end());
            split_ = k + 1;
        } else {
            std::nth_element(v_.begin(), at(k), at(split_));
        }
        known_.emplace_back(k, v_[k]);
        return v_[k];
    }

private:
    std::vector<float>& v_;
    std::size_t split_ = 0;  // v_[0, split_) holds the split_ smallest values
    std::vector<std::pair<std::size_t, float>> known_;
};

// ceil(x) as a bin count clamped to 1..MAX_BINS (NaN and anything <= 0 give
// 1, anything too large for a count gives MAX_BINS).
std::size_t ceil_bins(double x) {
    const double c = std::ceil(x);
    if (!(c >= 1.0)) return 1;
    if (c >= static_cast<double>(MAX_BINS)) return MAX_BINS;
    return static_cast<std::size_t>(c);
}

std::size_t clamp_bins(std::size_t n) { return std::clamp<std::size_t>(n, 1, MAX_BINS); }

// Number of bins and their width for `count` finite values spanning `span`
// under the rule. `quartiles()` gives the values at the rounded ranks
// round(0.25 (count - 1)) and round(0.75 (count - 1)); it is asked only by
// the automatic rule.
template <class Quartiles>
std::pair<std::size_t, double> bin_shape(Bins rule, std::size_t count, double span, Quartiles quartiles) {
    std::size_t n = 1;
    double w = 1.0;
    switch (rule.kind) {
        case Bins::Kind::Count:
            n = clamp_bins(rule.count);
            w = span > 0.0 ? span / static_cast<double>(n) : 1.0;
            break;
        case Bins::Kind::Width: {
            const double b = rule.width;
            // An infinite width would make one endless bin: treat it like any
            // other unusable width.
            if (b > 0.0 && std::isfinite(b)) {
                // Past MAX_BINS bins of the width asked for, the bins widen
                // to the smallest whole multiple of it that covers the data
                // in MAX_BINS, so that every value still lands in the bin
                // that holds it.
                // (k rounds up, so one more step at most makes up for the
                // rounding of span / (k b); past 2^53 a step is k's own ulp.)
                double k = span > 0.0 ? std::max(1.0, std::ceil(span / (b * static_cast<double>(MAX_BINS)))) : 1.0;
                for (int more = 0; more < 4 && std::ceil(span / (k * b)) > static_cast<double>(MAX_BINS); ++more)
                    k = std::max(k + 1.0, std::nextafter(k, INFINITY));
                w = k * b;
                n = span > 0.0 ? ceil_bins(span / w) : 1;
                if (!std::isfinite(w)) n = 1, w = span;
            } else {
                n = 1;
                w = span > 0.0 ? span : 1.0;
            }
            break;
        }
        case Bins::Kind::Auto: {
            // Freedman-Diaconis on the quartiles at rounded ranks (not the
            // interpolated quartiles of box_stats), Sturges when the data
            // has no spread.
            const auto [q1, q3] = quartiles();
            const double h = 2.0 * (q3 - q1) / std::cbrt(static_cast<double>(count));
            if (span > 0.0 && h > 0.0) {
                n = ceil_bins(span / h);
                w = span / static_cast<double>(n);
            } else {
                n = clamp_bins(static_cast<std::size_t>(std::ceil(std::log2(static_cast<double>(count)))) + 1);
                w = span > 0.0 ? span / static_cast<double>(n) : 1.0;
            }
            break;
        }
    }
    return {n, w};
}

}  // namespace

HistBins detail::bin_values_reference(std::span<const float> values, Bins rule) {
    std::vector<float> v = finite_values(values);
    const std::size_t count = v.size();
    if (count == 0) return HistBins{{}, 0.0, 1.0};

    const auto [min_it, max_it] = std::minmax_element(v.begin(), v.end());
    const double lo = *min_it;
    const double span = static_cast<double>(*max_it) - lo;
    const auto [n, w] = bin_shape(rule, count, span, [&] {
        const double last = static_cast<double>(count - 1);
        Ranks ranks(v);
        const double q1 = ranks.rank(static_cast<std::size_t>(std::round(0.25 * last)));
        const double q3 = ranks.rank(static_cast<std::size_t>(std::round(0.75 * last)));
        return std::pair{q1, q3};
    });

    // Counting does not depend on the order of the values.
    HistBins out{std::vector<std::uint32_t>(n, 0), lo, w};
    const double last_bin = static_cast<double>(n - 1);
    for (float x : v) {
        const double k = std::floor((static_cast<double>(x) - lo) / w);
        std::size_t idx = 0;
        if (k >= last_bin)
            idx = n - 1;
        else if (k > 0.0)
            idx = static_cast<std::size_t>(k);
        ++out.counts[idx];
    }
    return out;
}

std::optional<BoxStats> detail::box_stats_reference(std::span<const float> samples) {
    std::vector<float> v = finite_values(samples);
    if (v.empty()) return std::nullopt;
    const std::size_t count = v.size();
    Ranks ranks(v);
    // Linear interpolation between the two closest ranks; asked for p in
    // ascending order, as Ranks requires.
    auto quantile = [&](double p) {
        const double t = p * static_cast<double>(count - 1);
        const double fi = std::floor(t);
        const auto i = static_cast<std::size_t>(fi);
        const double a = ranks.rank(i);
        const double b = ranks.rank(std::min(i + 1, count - 1));
        return a + (b - a) * (t - fi);
    };
    BoxStats s;
    s.q1 = quantile(0.25);
    s.median = quantile(0.5);
    s.q3 = quantile(0.75);
    const double iqr = s.q3 - s.q1;
    const double low = s.q1 - 1.5 * iqr;
    const double high = s.q3 + 1.5 * iqr;
    // The whiskers end on data: the extreme samples inside the fences.
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();
    for (float f : v) {
        const double x = f;
        if (x < low || x > high) {
            s.outliers.push_back(x);
            continue;
        }
        lower = std::min(lower, x);
        upper = std::max(upper, x);
    }
    std::sort(s.outliers.begin(), s.outliers.end());
    // q1 and q3 lie within the data, so both whiskers exist; the fallbacks
    // only guard against rounding at the extremes of the f64 range.
    s.lower = std::isfinite(lower) ? lower : s.q1;
    s.upper = std::isfinite(upper) ? upper : s.q3;
    return s;
}

// ---- the split forms ------------------------------------------------------------

namespace {

// Inputs smaller than this take the reference forms: their copy is cheap and
// the radix tables would cost more than the values.
constexpr std::size_t SMALL_INPUT = 256;

// Positions from which bar_halfwidth sorts by counting.
constexpr std::size_t SMALL_SORT = 1024;

// A piece of the values is counted in 32-bit counters.
constexpr std::size_t MAX_PIECE = std::size_t{1} << 31;

bool finite_bits(std::uint32_t bits) { return (bits & 0x7f800000u) != 0x7f800000u; }

// Maps a float's bits to a key whose unsigned order is the float order, with
// -0 just below +0: negative values have all bits flipped, the others the
// sign bit set.
std::uint32_t order_key(std::uint32_t bits) { return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u); }
float from_key(std::uint32_t key) { return std::bit_cast<float>((key & 0x80000000u) ? (key & 0x7fffffffu) : ~key); }

// The top 16 bits of a key (sign, exponent and 7 mantissa bits: 1/128 of an
// octave) name its bucket.
struct TopDigit {
    static constexpr std::size_t size() { return std::size_t{1} << 16; }
    static std::uint32_t of(std::uint32_t key) { return key >> 16; }
};
constexpr TopDigit TOP;

// Ranks selected in one go: the two around each of the three quartiles.
constexpr std::size_t MAX_RANKS = 6;

std::size_t usable_pieces(std::size_t n, std::size_t pieces) {
    return std::max({pieces, std::size_t{1}, n / MAX_PIECE + 1});
}

// Keys of the finite values at the given ranks (0-based in ascending order,
// each below the number of finite values), from `top`, the counts of the
// finite values' buckets. The bucket of each rank is read off the counts;
// one more pass then either gathers the keys of the bucket, and a partial
// sort of them finds the rank inside it, or, for a bucket that holds a good
// share of the values (narrow data: timestamps, values around one number),
// counts its keys' low 16 bits, which give the rank's key directly. Exact
// order statistics in linear time, without copying or reordering the values.
std::vector<std::uint32_t> select_keys(std::span<const float> v, std::span<const std::size_t> ranks,
                                       std::span<const std::size_t> top, std::size_t pieces) {
    if (ranks.size() > MAX_RANKS) fatal("select_keys: too many ranks at once");
    struct Want {
        std::size_t rank;  // rank among the keys of the bucket
        std::uint32_t bucket;
    };
    std::size_t total = 0;
    for (std::size_t c : top) total += c;
    std::vector<Want> want;
    for (std::size_t r : ranks) {
        std::uint32_t bucket = 0;
        while (r >= top[bucket]) r -= top[bucket++];
        want.push_back({r, bucket});
    }
    // The distinct buckets, held apart from what the pass writes so that
    // writing cannot alias them; `slot` is a counted bucket's table, or
    // NO_TABLE for a gathered one.
    constexpr std::size_t LOW = std::size_t{1} << 16;
    constexpr std::size_t NO_TABLE = MAX_RANKS;
    const std::size_t large = std::max<std::size_t>(1024, total / 8);
    std::array<std::uint32_t, MAX_RANKS> buckets{};
    std::array<std::size_t, MAX_RANKS> slot{};
    std::size_t nb = 0, tables = 0;
    const auto index_of = [&](std::uint32_t bucket) {
        return static_cast<std::size_t>(
            std::find(buckets.begin(), buckets.begin() + static_cast<std::ptrdiff_t>(nb), bucket) - buckets.begin());
    };
    for (const Want& w : want) {
        if (index_of(w.bucket) != nb) continue;
        slot[nb] = top[w.bucket] > large ? tables++ : NO_TABLE;
        buckets[nb++] = w.bucket;
    }

    struct Piece {
        std::array<std::vector<std::uint32_t>, MAX_RANKS> keys;  // gathered, per bucket
        std::vector<std::uint32_t> low;                          // LOW counts per counted bucket
    };
    std::vector<Piece> per_piece(pieces);
    detail::for_pieces(v.size(), pieces, [&, buckets, slot, nb](std::size_t p, std::size_t begin, std::size_t end) {
        Piece out;
        out.low.assign(tables * LOW, 0);
        std::uint32_t* const low = out.low.data();
        const float* const x = v.data();
        for (std::size_t i = begin; i < end; ++i) {
            const auto bits = std::bit_cast<std::uint32_t>(x[i]);
            if (!finite_bits(bits)) continue;
            const std::uint32_t key = order_key(bits);
            const std::uint32_t bucket = TopDigit::of(key);
            for (std::size_t b = 0; b < nb; ++b) {
                if (bucket != buckets[b]) continue;
                if (slot[b] == NO_TABLE)
                    out.keys[b].push_back(key);
                else
                    ++low[slot[b] * LOW + (key & (LOW - 1))];
                break;
            }
        }
        per_piece[p] = std::move(out);
    });

    std::vector<std::uint32_t> keys(want.size());
    for (std::size_t b = 0; b < nb; ++b) {
        if (slot[b] != NO_TABLE) {
            std::vector<std::size_t> counts(LOW, 0);
            for (const Piece& piece : per_piece)
                for (std::size_t i = 0; i < LOW; ++i) counts[i] += piece.low[slot[b] * LOW + i];
            for (std::size_t k = 0; k < want.size(); ++k) {
                if (want[k].bucket != buckets[b]) continue;
                std::size_t r = want[k].rank;
                std::uint32_t digit = 0;
                while (r >= counts[digit]) r -= counts[digit++];
                keys[k] = (buckets[b] << 16) | digit;
            }
            continue;
        }
        std::vector<std::uint32_t> bucket_keys;
        bucket_keys.reserve(top[buckets[b]]);
        for (const Piece& piece : per_piece)
            bucket_keys.insert(bucket_keys.end(), piece.keys[b].begin(), piece.keys[b].end());
        for (std::size_t k = 0; k < want.size(); ++k) {
            if (want[k].bucket != buckets[b]) continue;
            const auto at = bucket_keys.begin() + static_cast<std::ptrdiff_t>(want[k].rank);
            std::nth_element(bucket_keys.begin(), at, bucket_keys.end());
            keys[k] = *at;
        }
    }
    return keys;
}

// The values at the given ranks of the finite values (see select_keys).
std::vector<float> select_values(std::span<const float> v, std::span<const std::size_t> ranks,
                                 std::span<const std::size_t> top, std::size_t pieces) {
    std::vector<float> out;
    for (std::uint32_t key : select_keys(v, ranks, top, pieces)) out.push_back(from_key(key));
    return out;
}

}  // namespace

std::size_t detail::stat_pieces(std::size_t n) {
    // Below two pieces of POOL_PIECE values the pool's hand-off costs more than it saves.
    const std::size_t threads = worker_threads();
    if (threads <= 1 || n < 2 * POOL_PIECE) return 1;
    return std::min(threads, n / POOL_PIECE);
}

HistBins detail::bin_values_split(std::span<const float> values, Bins rule, std::size_t pieces, Range* finite) {
    pieces = usable_pieces(values.size(), pieces);
    const bool auto_rule = rule.kind == Bins::Kind::Auto;

    // First pass: how many finite values, the first smallest (its zero's sign
    // is the left edge's), the largest and, for the automatic rule, the
    // counts of the top key digits.
    struct Scan {
        std::size_t count = 0;
        float lo = std::numeric_limits<float>::infinity();
        float hi = -std::numeric_limits<float>::infinity();
        std::vector<std::uint32_t> top;
    };
    std::vector<Scan> scans(pieces);
    detail::for_pieces(values.size(), pieces, [&](std::size_t p, std::size_t begin, std::size_t end) {
        Scan s;
        if (auto_rule) s.top.assign(TOP.size(), 0);
        for (std::size_t i = begin; i < end; ++i) {
            const float x = values[i];
            const auto bits = std::bit_cast<std::uint32_t>(x);
            if (!finite_bits(bits)) continue;
            ++s.count;
            if (x < s.lo) s.lo = x;
            if (x > s.hi) s.hi = x;
            if (auto_rule) ++s.top[TOP.of(order_key(bits))];
        }
        scans[p] = std::move(s);
    });
    std::size_t count = 0;
    float lo_f = std::numeric_limits<float>::infinity();
    float hi_f = -std::numeric_limits<float>::infinity();
    for (const Scan& s : scans) {
        count += s.count;
        if (s.lo < lo_f) lo_f = s.lo;  // strict: the earliest piece's keeps a tie
        if (s.hi > hi_f) hi_f = s.hi;
    }
    if (finite && count > 0) *finite = Range{lo_f, hi_f};
    if (count == 0) return HistBins{{}, 0.0, 1.0};

    const double lo = lo_f;
    const double span = static_cast<double>(hi_f) - lo;
    const auto [n, w] = bin_shape(rule, count, span, [&] {
        std::vector<std::size_t> top(TOP.size(), 0);
        for (const Scan& s : scans)
            for (std::size_t i = 0; i < s.top.size(); ++i) top[i] += s.top[i];
        const double last = static_cast<double>(count - 1);
        const std::array<std::size_t, 2> ranks{static_cast<std::size_t>(std::round(0.25 * last)),
                                               static_cast<std::size_t>(std::round(0.75 * last))};
        const std::vector<float> q = select_values(values, ranks, top, pieces);
        return std::pair{static_cast<double>(q[0]), static_cast<double>(q[1])};
    });

    // Every value lies at or above lo and w is positive and finite, so the
    // bin position is never negative and truncation is the floor: a value
    // falls into bin min(trunc((x - lo) / w), n - 1), as in the reference.
    const double last_bin = static_cast<double>(n - 1);
    const std::size_t bins = n;
    const double width = w;
    std::vector<std::vector<std::uint32_t>> tables(pieces);
    detail::for_pieces(values.size(), pieces, [&](std::size_t p, std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t> counts(bins, 0);
        for (std::size_t i = begin; i < end; ++i) {
            const float x = values[i];
            if (!finite_bits(std::bit_cast<std::uint32_t>(x))) continue;
            const double k = (static_cast<double>(x) - lo) / width;
            ++counts[k >= last_bin ? bins - 1 : static_cast<std::size_t>(k)];
        }
        tables[p] = std::move(counts);
    });
    // Counts wrap at 2^32 exactly as the reference's do.
    HistBins out{std::vector<std::uint32_t>(n, 0), lo, w};
    for (const auto& t : tables)
        for (std::size_t i = 0; i < n; ++i) out.counts[i] += t[i];
    return out;
}

std::optional<BoxStats> detail::box_stats_split(std::span<const float> samples, std::size_t pieces) {
    pieces = usable_pieces(samples.size(), pieces);

    // First pass: how many finite samples, which zeros occur, and the counts
    // of the top key digits.
    struct Scan {
        std::size_t count = 0;
        bool negative_zero = false;
        bool positive_zero = false;
        std::vector<std::uint32_t> top;
    };
    std::vector<Scan> scans(pieces);
    detail::for_pieces(samples.size(), pieces, [&](std::size_t p, std::size_t begin, std::size_t end) {
        Scan s;
        s.top.assign(TOP.size(), 0);
        for (std::size_t i = begin; i < end; ++i) {
            const auto bits = std::bit_cast<std::uint32_t>(samples[i]);
            if (!finite_bits(bits)) continue;
            ++s.count;
            s.negative_zero |= bits == 0x80000000u;
            s.positive_zero |= bits == 0u;
            ++s.top[TOP.of(order_key(bits))];
        }
        scans[p] = std::move(s);
    });
    std::size_t count = 0;
    bool negative_zero = false, positive_zero = false;
    std::vector<std::size_t> top(TOP.size(), 0);
    for (const Scan& s : scans) {
        count += s.count;
        negative_zero |= s.negative_zero;
        positive_zero |= s.positive_zero;
        for (std::size_t i = 0; i < s.top.size(); ++i) top[i] += s.top[i];
    }
    if (count == 0) return std::nullopt;
    // With both zeros present, which of them a rank or a whisker lands on
    // depends on the order the reference leaves its copy in: let it decide.
    if (negative_zero && positive_zero) return box_stats_reference(samples);

    // The two ranks around each quartile's position.
    struct Position {
        double t, fi;
        std::size_t i, j;
    };
    const auto position = [&](double p) {
        const double t = p * static_cast<double>(count - 1);
        const double fi = std::floor(t);
        const auto i = static_cast<std::size_t>(fi);
        return Position{t, fi, i, std::min(i + 1, count - 1)};
    };
    const std::array<Position, 3> at{position(0.25), position(0.5), position(0.75)};
    std::vector<std::size_t> ranks;
    for (const Position& q : at) {
        ranks.push_back(q.i);
        ranks.push_back(q.j);
    }
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    const std::vector<float> values = select_values(samples, ranks, top, pieces);
    const auto value_at = [&](std::size_t r) -> double {
        return values[static_cast<std::size_t>(std::lower_bound(ranks.begin(), ranks.end(), r) - ranks.begin())];
    };
    const auto quantile = [&](const Position& q) {
        const double a = value_at(q.i);
        const double b = value_at(q.j);
        return a + (b - a) * (q.t - q.fi);
    };

    BoxStats s;
    s.q1 = quantile(at[0]);
    s.median = quantile(at[1]);
    s.q3 = quantile(at[2]);
    const double iqr = s.q3 - s.q1;
    const double low = s.q1 - 1.5 * iqr;
    const double high = s.q3 + 1.5 * iqr;

    // Whiskers and outliers. Equal samples have equal bits here (one kind of
    // zero at most), so neither the whisker ends nor the sorted outliers
    // depend on the order the samples are visited in.
    struct Tail {
        double lower = std::numeric_limits<double>::infinity();
        double upper = -std::numeric_limits<double>::infinity();
        std::vector<double> outliers;
    };
    std::vector<Tail> tails(pieces);
    detail::for_pieces(samples.size(), pieces, [&](std::size_t p, std::size_t begin, std::size_t end) {
        Tail t;
        for (std::size_t i = begin; i < end; ++i) {
            const float f = samples[i];
            if (!finite_bits(std::bit_cast<std::uint32_t>(f))) continue;
            const double x = f;
            if (x < low || x > high) {
                t.outliers.push_back(x);
                continue;
            }
            t.lower = std::min(t.lower, x);
            t.upper = std::max(t.upper, x);
        }
        tails[p] = std::move(t);
    });
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();
    std::size_t outliers = 0;
    for (const Tail& t : tails) outliers += t.outliers.size();
    s.outliers.reserve(outliers);
    for (const Tail& t : tails) {
        lower = std::min(lower, t.lower);
        upper = std::max(upper, t.upper);
        s.outliers.insert(s.outliers.end(), t.outliers.begin(), t.outliers.end());
    }
    std::sort(s.outliers.begin(), s.outliers.end());
    s.lower = std::isfinite(lower) ? lower : s.q1;
    s.upper = std::isfinite(upper) ? upper : s.q3;
    return s;
}

HistBins bin_values(std::span<const float> values, Bins rule) {
    if (values.size() < SMALL_INPUT) return detail::bin_values_reference(values, rule);
    return detail::bin_values_split(values, rule, detail::stat_pieces(values.size()));
}

std::optional<BoxStats> box_stats(std::span<const float> samples) {
    if (samples.size() < SMALL_INPUT) return detail::box_stats_reference(samples);
    return detail::box_stats_split(samples, detail::stat_pieces(samples.size()));
}

float detail::bar_halfwidth_reference(std::span<const float> positions) {
    std::vector<float> p;
    p.reserve(positions.size());
    for (float x : positions)
        if (std::isfinite(x)) p.push_back(x);
    std::sort(p.begin(), p.end());
    float gap = std::numeric_limits<float>::infinity();
    bool found = false;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const float d = p[i] - p[i - 1];
        if (d > 0.0f && d < gap) {
            gap = d;
            found = true;
        }
    }
    return found ? 0.4f * gap : 0.4f;
}

float detail::bar_halfwidth_radix(std::span<const float> positions) {
    // The finite positions as order keys, sorted by three counting passes
    // (11, 11 and 10 bits, least significant first). The keys put -0 before
    // +0 where a comparison sort leaves them in any order, but a gap next to
    // a zero is the same for either zero, and the gap between the two zeros
    // is 0 either way.
    std::vector<std::uint32_t> keys;
    keys.reserve(positions.size());
    for (float x : positions) {
        const auto bits = std::bit_cast<std::uint32_t>(x);
        if (finite_bits(bits)) keys.push_back(order_key(bits));
    }
    constexpr std::array<unsigned, 3> SHIFTS{0, 11, 22};
    constexpr std::size_t RADIX = std::size_t{1} << 11;
    std::array<std::array<std::size_t, RADIX>, 3> counts{};
    for (std::uint32_t k : keys)
        for (std::size_t d = 0; d < 3; ++d) ++counts[d][(k >> SHIFTS[d]) & (RADIX - 1)];
    std::vector<std::uint32_t> other(keys.size());
    for (std::size_t d = 0; d < 3; ++d) {
        std::size_t at = 0;
        for (auto& c : counts[d]) at += std::exchange(c, at);
        for (std::uint32_t k : keys) other[counts[d][(k >> SHIFTS[d]) & (RADIX - 1)]++] = k;
        keys.swap(other);
    }
    float gap = std::numeric_limits<float>::infinity();
    bool found = false;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const float d = from_key(keys[i]) - from_key(keys[i - 1]);
        if (d > 0.0f && d < gap) {
            gap = d;
            found = true;
        }
    }
    return found ? 0.4f * gap : 0.4f;
}

float bar_halfwidth(std::span<const float> positions) {
    // Counting sorts cost more than a comparison sort on a few positions.
    if (positions.size() < SMALL_SORT) return detail::bar_halfwidth_reference(positions);
    return detail::bar_halfwidth_radix(positions);
}

}  // namespace vexlor_core

#include "vexlor_core/origin.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "base/avx2_clones.hpp"
#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core {

Bulk bulk_of_sample(std::span<double> sample) {
    // Values a series stores as missing (NaN, infinite, past the f32 range)
    // take no part.
    constexpr double MOST = std::numeric_limits<float>::max();
    const auto end = std::partition(sample.begin(), sample.end(), [](double v) { return std::fabs(v) <= MOST; });
    const auto n = static_cast<std::size_t>(end - sample.begin());
    if (n == 0) return {};
    // The tenth and ninetieth percentiles (nearest rank): from ten values on,
    // a stray value at either end is left out.
    const std::size_t trim = n / 10;
    const auto at = [&](std::size_t k) {
        std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(k), end);
        return sample[k];
    };
    Bulk b;
    b.count = n;
    b.mid = at((n - 1) / 2);
    b.lo = at(trim);
    b.hi = at(n - 1 - trim);
    return b;
}

Bulk bulk_of(std::span<const double> values) {
    std::vector<double> sample;
    sample.reserve(bulk_reads(values.size()));
    for_each_bulk_index(values.size(), [&](std::size_t i) { sample.push_back(values[i]); });
    return bulk_of_sample(sample);
}

Bulk bulk_of_offsets(std::span<const float> offsets, double origin) {
    const std::size_t n = offsets.size();
    const std::size_t reads = bulk_reads(n);
    std::vector<double> sample(reads);
    for (std::size_t j = 0; j < reads; ++j) sample[j] = with_origin(offsets[bulk_index(j, n)], origin);
    return bulk_of_sample(sample);
}

namespace {

// The spread that precision is measured against: the bulk's own, or for a
// bulk of one value 2^-36 of its magnitude (far finer than an f32 step
// there, and still a whole number of steps of the f64 values).
double precision_spread(const Bulk& b) {
    return std::max(b.spread(), std::ldexp(std::max(std::fabs(b.lo), std::fabs(b.hi)), -36));
}

}  // namespace

double origin_of_bulk(const Bulk& b) {
    if (b.empty()) return 0.0;
    if (b.lo <= 0.0 && b.hi >= 0.0) return 0.0;
    if (std::max(std::fabs(b.lo), std::fabs(b.hi)) <= 2.0 * b.spread()) return 0.0;
    // A power of two at or below the spread: the median rounded to a
    // multiple of it has few significant bits, so that the shift between
    // two such origins is exact.
    const double step = std::ldexp(1.0, std::ilogb(precision_spread(b)));
    return std::round(b.mid / step) * step;
}

double choose_origin(std::span<const double> values) { return origin_of_bulk(bulk_of(values)); }

bool keeps_precise(double origin, const Bulk& b, double margin) {
    if (b.empty()) return true;
    const double d = std::max(std::fabs(b.lo - origin), std::fabs(b.hi - origin));
    return d <= margin * precision_spread(b);
}

// ---- OriginFollower ------------------------------------------------------------

namespace {

using Sampled = OriginFollower::Sampled;

// Whether a value counts for a bulk (bulk_of_sample's test).
bool counts(double v) { return std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()); }

bool value_less(const Sampled& a, const Sampled& b) { return a.value < b.value; }

// The bulk of a sample's counted values, ascending: bulk_of_sample's ranks.
Bulk bulk_of_sorted(std::span<const Sampled> s) {
    const std::size_t n = s.size();
    if (n == 0) return {};
    const std::size_t trim = n / 10;
    return Bulk{s[trim].value, s[(n - 1) / 2].value, s[n - 1 - trim].value, n};
}

// The r-th smallest (from 0) of the values of `a` and `b`, both ascending,
// r < len(a) + len(b), `b` short: the split where the r + 1 smallest take t
// values of b and the rest of a.
double rank_of_union(std::span<const Sampled> a, std::span<const double> b, std::size_t r) {
    const std::size_t most = std::min(b.size(), r + 1);
    for (std::size_t t = 0; t <= most; ++t) {
        const std::size_t na = r + 1 - t;
        if (na > a.size()) continue;
        const bool a_first = t == b.size() || na == 0 || a[na - 1].value <= b[t];
        const bool b_first = na == a.size() || t == 0 || b[t - 1] <= a[na].value;
        if (a_first && b_first) {
            const double from_a = na > 0 ? a[na - 1].value : -std::numeric_limits<double>::infinity();
            const double from_b = t > 0 ? b[t - 1] : -std::numeric_limits<double>::infinity();
            return std::max(from_a, from_b);
        }
    }
    return std::numeric_limits<double>::quiet_NaN();  // not reached for r in range
}

// New sampled values a batch brings in few enough to be judged without a
// fresh copy of the sample.
constexpr std::size_t FEW = 16;

}  // namespace

OriginFollower::OriginFollower(double origin, std::size_t stored, const std::function<double(std::size_t)>& value_at)
    : origin_(origin), stored_(stored), level_(bulk_level(stored)), ring_(RECENT) {
    const std::size_t reads = bulk_reads(stored);
    sorted_.reserve(BULK_SAMPLE);
    for (std::size_t j = 0; j < reads; ++j) {
        const double v = value_at(j << level_);
        if (counts(v)) sorted_.push_back({v, j});
    }
    std::sort(sorted_.begin(), sorted_.end(), value_less);
    ring_size_ = std::min(stored, RECENT);
    for (std::size_t k = 0; k < ring_size_; ++k) ring_[k] = value_at(stored - ring_size_ + k);
    ring_head_ = ring_size_ % RECENT;
}

OriginFollower::OriginFollower() : OriginFollower(0.0, 0, [](std::size_t) { return 0.0; }) {}

Bulk OriginFollower::bulk() const { return bulk_of_sorted(sorted_); }

OriginFollower::Plan OriginFollower::plan(std::span<const double> batch) const {
    Plan p{origin_, false, std::nullopt};
    if (batch.empty()) return p;
    const std::size_t total = stored_ + batch.size();
    const unsigned level = bulk_level(total);
    const std::size_t stride = std::size_t{1} << level;
    // The batch's values that a whole list of `total` reads: indices that
    // are multiples of the stride.
    const std::size_t first = (stored_ + stride - 1) / stride * stride;
    const std::size_t fresh = first < total ? (total - 1 - first) / stride + 1 : 0;
    Bulk b;
    if (level == level_ && fresh <= FEW) {
        // A few more values: the ranks of the sample with them, read off
        // the sorted sample without copying it.
        double few[FEW];
        std::size_t k = 0;
        for (std::size_t i = first; i < total; i += stride)
            if (counts(batch[i - stored_])) few[k++] = batch[i - stored_];
        std::sort(few, few + k);
        const std::size_t n = sorted_.size() + k;
        if (n > 0) {
            const std::size_t trim = n / 10;
            const std::span<const double> added(few, k);
            b = Bulk{rank_of_union(sorted_, added, trim), rank_of_union(sorted_, added, (n - 1) / 2),
                     rank_of_union(sorted_, added, n - 1 - trim), n};
        }
    } else {
        // The sample afresh: the values kept that the new level still
        // reads, and the batch's.
        std::vector<Sampled> s;
        s.reserve(sorted_.size() + fresh);
        const unsigned up = level - level_;
        for (const Sampled& e : sorted_)
            if ((e.j & ((std::size_t{1} << up) - 1)) == 0) s.push_back({e.value, e.j >> up});
        const std::size_t kept = s.size();
        for (std::size_t i = first; i < total; i += stride)
            if (counts(batch[i - stored_])) s.push_back({batch[i - stored_], i >> level});
        std::sort(s.begin() + static_cast<std::ptrdiff_t>(kept), s.end(), value_less);
        std::inplace_merge(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(kept), s.end(), value_less);
        b = bulk_of_sorted(s);
        p.sample = std::move(s);
    }
    const double target = origin_of_bulk(b);
    if (target == origin_) return p;
    // Free while all of the list is kept exactly, else paid from the
    // budget (with the batch's share); otherwise only for precision.
    const bool paid = stored_ <= RECENT || budget_ + MOVE_BUDGET * batch.size() >= stored_;
    if (paid || !keeps_precise(origin_, b, MOVE_MARGIN)) {
        p.origin = target;
        p.moved = true;
    }
    return p;
}

void OriginFollower::commit(Plan plan, std::span<const double> batch) {
    if (batch.empty()) return;
    const std::size_t total = stored_ + batch.size();
    if (plan.sample) {
        sorted_.assign(plan.sample->begin(), plan.sample->end());  // keeps the reserved room
        level_ = bulk_level(total);
    } else {
        const std::size_t stride = std::size_t{1} << level_;
        for (std::size_t i = (stored_ + stride - 1) / stride * stride; i < total; i += stride) {
            const double v = batch[i - stored_];
            if (!counts(v)) continue;
            const Sampled e{v, i >> level_};
            sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), e, value_less), e);
        }
    }
    for (const double v : batch.size() > RECENT ? batch.last(RECENT) : batch) {
        ring_[ring_head_] = v;
        ring_head_ = (ring_head_ + 1) % RECENT;
        ring_size_ = std::min(ring_size_ + 1, RECENT);
    }
    budget_ += MOVE_BUDGET * batch.size();
    if (plan.moved && stored_ > RECENT) budget_ -= std::min(budget_, stored_);
    stored_ = total;
    if (plan.moved) origin_ = plan.origin;
}

float offset_f32(double a, double b) {
    const double s = a - b;
    const float r = static_cast<float>(s);
    if (!std::isfinite(s)) return r;
    const double err = difference_error(a, b, s);
    // s is the exact difference rounded once, so rounding it to f32 gives
    // the exact difference's f32 unless s sits exactly halfway between two
    // floats while the exact value does not: then err says which side wins.
    if (err == 0.0) return r;
    // An f32 overflow stands for 2^128, the next step past the largest float.
    const double rd = std::isinf(r) ? std::copysign(0x1p128, static_cast<double>(r)) : static_cast<double>(r);
    const double d = s - rd;
    if (d == 0.0) return r;
    const float other =
        std::nextafter(r, d > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
    const double od = std::isinf(other) ? std::copysign(0x1p128, static_cast<double>(other)) : other;
    if (s != (rd + od) / 2.0) return r;
    // Exactly on the tie: the exact value lies on err's side of it.
    return (err > 0.0) == (od > rd) ? other : r;
}

// Built for AVX2 beside the base instruction set: the base set has no
// 64-bit integer compare, so only the AVX2 build runs four values a step.
VEXLOR_AVX2_CLONES void offsets_f32(std::span<const double> values, double origin, std::span<float> out) {
    // Only integer and float operations on masks, no branch: the loop vectorises.
    const std::size_t n = values.size();
    const double* in = values.data();
    float* dst = out.data();
    for (std::size_t i = 0; i < n; ++i) dst[i] = offset_f32_branchless(in[i], origin);
}

void offsets_f32_on_pool(std::span<const double> values, double origin, std::span<float> out) {
    parallel_ranges(values.size(), POOL_PIECE, [&](std::size_t from, std::size_t to) {
        offsets_f32(values.subspan(from, to - from), origin, out.subspan(from, to - from));
    });
}

void append_offsets(std::vector<float>& list, std::span<const double> values, double origin) {
    append_in_place(list, values.size(), [&](std::span<float> room) { offsets_f32_on_pool(values, origin, room); });
}

double offset_step(float offset) {
    if (!std::isfinite(offset)) return std::numeric_limits<double>::infinity();
    const float a = std::fabs(offset);
    if (a < std::numeric_limits<float>::min()) return std::ldexp(1.0, -149);
    return std::ldexp(1.0, std::ilogb(a) - 23);
}

float moved_offset(float offset, double from, double to) {
    // The shift between two origins is exact in f64 whenever both are
    // rounded as origin_of_bulk rounds them at magnitudes less than 2^53
    // steps apart; offset_f32 then rounds the exact value once.
    return offset_f32(static_cast<double>(offset), to - from);
}

void move_offsets_on_pool(std::span<float> list, double from, double to) {
    if (from == to) return;
    parallel_ranges(list.size(), POOL_PIECE, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) list[i] = moved_offset(list[i], from, to);
    });
}

void detail::offsets_f32_reference(std::span<const double> values, double origin, std::span<float> out) {
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = offset_f32(values[i], origin);
}

}  // namespace vexlor_core

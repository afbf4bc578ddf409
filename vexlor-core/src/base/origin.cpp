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

namespace {

// TwoSum of a and -b: s + err == a - b exactly whenever s is finite.
[[gnu::always_inline]] inline double difference_error(double a, double b, double s) {
    const double nb = -b;
    const double bb = s - a;
    return (a - (s - bb)) + (nb - bb);
}

}  // namespace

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

OriginFollower::OriginFollower(double origin, std::size_t stored, std::span<const double> recent)
    : origin_(origin), stored_(stored), credit_(stored), since_look_(LOOK_EVERY), ring_(RECENT) {
    if (recent.size() > RECENT) recent = recent.last(RECENT);
    std::copy(recent.begin(), recent.end(), ring_.begin());
    ring_size_ = recent.size();
    ring_head_ = ring_size_ % RECENT;
}

void OriginFollower::recent(std::span<double> out) const {
    const std::size_t start = (ring_head_ + RECENT - ring_size_) % RECENT;
    for (std::size_t k = 0; k < ring_size_ && k < out.size(); ++k) out[k] = ring_[(start + k) % RECENT];
}

OriginFollower::Plan OriginFollower::plan(std::span<const double> batch, bool as_group) const {
    Plan p{origin_, false, false};
    // Moves wait for their share of appended values: nothing to decide
    // before then.
    if (batch.empty() || !may_move(batch.size())) return p;
    std::optional<double> target;
    if (stored_ == 0 || (as_group && batch.size() >= GROUP)) {
        // The first values of a list, or a call of values judged on its
        // own: its bulk alone decides (the first values take the origin a
        // whole list would; a later call moves only when it lies far).
        const Bulk b = bulk_of(batch);
        p.looked = true;
        if (stored_ == 0)
            target = origin_of_bulk(b);
        else if (!keeps_precise(origin_, b, MOVE_MARGIN))
            target = origin_of_bulk(b);
    } else if (since_look_ + batch.size() >= LOOK_EVERY) {
        // The newest WINDOW values as they will be once the batch is in.
        const std::size_t from_batch = std::min(batch.size(), WINDOW);
        const std::size_t from_ring = std::min(ring_size_, WINDOW - from_batch);
        std::vector<double> window(from_ring + from_batch);
        if (from_ring > 0) {
            std::vector<double> all(ring_size_);
            recent(all);
            std::copy(all.end() - static_cast<std::ptrdiff_t>(from_ring), all.end(), window.begin());
        }
        std::copy(batch.end() - static_cast<std::ptrdiff_t>(from_batch), batch.end(),
                  window.begin() + static_cast<std::ptrdiff_t>(from_ring));
        const Bulk b = bulk_of_sample(window);
        p.looked = true;
        if (!keeps_precise(origin_, b, MOVE_MARGIN)) target = origin_of_bulk(b);
    }
    if (target && *target != origin_) {
        p.origin = *target;
        p.moved = true;
    }
    return p;
}

void OriginFollower::commit(const Plan& plan, std::span<const double> batch) {
    if (ring_.size() != RECENT) ring_.assign(RECENT, 0.0);
    for (const double v : batch.size() > RECENT ? batch.last(RECENT) : batch) {
        ring_[ring_head_] = v;
        ring_head_ = (ring_head_ + 1) % RECENT;
        ring_size_ = std::min(ring_size_ + 1, RECENT);
    }
    stored_ += batch.size();
    credit_ += batch.size();
    since_look_ = plan.looked ? 0 : since_look_ + batch.size();
    if (plan.moved) {
        origin_ = plan.origin;
        credit_ = batch.size();
    }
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

// Four-lane vectors for the hot scans of long lists (GCC's vector
// extensions): the lane types, the finiteness mask, and a smallest and
// largest value per lane that also finds the first zero. Each scan keeps a
// scalar loop beside its lanes for the tail of a list and for compilers
// without the extensions (VEXLOR_LANES unset).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__GNUC__) && !defined(__clang__)
#define VEXLOR_LANES 1

namespace vexlor_core::lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

inline constexpr float INF = std::numeric_limits<float>::infinity();
inline constexpr float FMAX = std::numeric_limits<float>::max();
inline constexpr std::int32_t NO_INDEX = std::numeric_limits<std::int32_t>::max();

// Four floats from memory that need not be aligned.
[[gnu::always_inline]] inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// All ones in the lanes whose value is finite.
[[gnu::always_inline]] inline I4 finite4(F4 v) {
    const F4 fmax = {FMAX, FMAX, FMAX, FMAX};
    return (v >= -fmax) & (v <= fmax);
}

// The smallest and largest of the values that count, lane by lane, and in
// each lane the index of the first of them that is a zero. A value that does
// not count is replaced by one that cannot win, so no lane branches.
struct MinMax4 {
    F4 lo = {INF, INF, INF, INF};
    F4 hi = {-INF, -INF, -INF, -INF};
    I4 zero_at = {NO_INDEX, NO_INDEX, NO_INDEX, NO_INDEX};

    // Takes v where `ok` is set; `at` holds each lane's index (ascending
    // from call to call, so the first zero of a lane is its least index).
    [[gnu::always_inline]] void take(F4 v, I4 ok, I4 at) {
        const F4 none_lo = {INF, INF, INF, INF};
        const F4 a = ok ? v : none_lo, b = ok ? v : -none_lo;
        lo = a < lo ? a : lo;
        hi = b > hi ? b : hi;
        const F4 zero = {};
        const I4 z = ok & (v == zero);
        const I4 none = {NO_INDEX, NO_INDEX, NO_INDEX, NO_INDEX};
        const I4 zi = z ? at : none;
        zero_at = zi < zero_at ? zi : zero_at;
    }
    // The same without the zeros' indices, for scans that need none.
    [[gnu::always_inline]] void take(F4 v, I4 ok) {
        const F4 none_lo = {INF, INF, INF, INF};
        const F4 a = ok ? v : none_lo, b = ok ? v : -none_lo;
        lo = a < lo ? a : lo;
        hi = b > hi ? b : hi;
    }
};

}  // namespace vexlor_core::lanes

#endif

namespace vexlor_core::detail {

// A smallest and largest value and the index of the first zero among the
// values taken, for the scalar loops beside the lanes and for folding lanes
// and pieces together.
struct FirstMinMax {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    std::size_t zero_at = SIZE_MAX;

    void take(float v, std::size_t at) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        if (v == 0.0f && at < zero_at) zero_at = at;
    }
    void take(const FirstMinMax& o) {
        lo = std::min(lo, o.lo);
        hi = std::max(hi, o.hi);
        zero_at = std::min(zero_at, o.zero_at);
    }
#ifdef VEXLOR_LANES
    // Lane l of `m` (its indices counted from `base`).
    void take_lane(const lanes::MinMax4& m, int l, std::size_t base) {
        lo = std::min(lo, m.lo[l]);
        hi = std::max(hi, m.hi[l]);
        if (m.zero_at[l] != lanes::NO_INDEX) zero_at = std::min(zero_at, base + static_cast<std::size_t>(m.zero_at[l]));
    }
#endif
    bool empty() const { return !(lo <= hi); }
    // An end as one value after another would leave it: min and max keep
    // the first of equal values, and of zeros that is the first zero taken,
    // whose sign `value_at` tells.
    template <class ValueAt>
    std::pair<float, float> settled(ValueAt value_at) const {
        float a = lo, b = hi;
        if (zero_at != SIZE_MAX) {
            if (a == 0.0f) a = value_at(zero_at);
            if (b == 0.0f) b = value_at(zero_at);
        }
        return {a, b};
    }
};

}  // namespace vexlor_core::detail

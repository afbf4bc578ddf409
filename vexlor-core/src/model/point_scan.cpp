#include "model/point_scan.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "model/meta_detail.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// Points per piece of work on the pool (768 KiB).
constexpr std::size_t PIECE = std::size_t{1} << 16;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float FMAX = std::numeric_limits<float>::max();

// What one piece adds, numerically (the sign of a zero end is settled
// afterwards): per axis the smallest and largest finite coordinate, and
// whether any coordinate of the piece is not finite.
struct Piece {
    P3 lo{INF, INF, INF};
    P3 hi{-INF, -INF, -INF};
    bool all_finite = true;
};

Piece scan_piece(const P3* pts, std::size_t n) {
    Piece p;
    std::size_t k = 0;
#if defined(__GNUC__) && !defined(__clang__)
    // Four points are twelve floats, three four-lane vectors whose lanes hold
    // the axes x y z x | y z x y | z x y z: each lane keeps its own extremes,
    // and a coordinate that is not finite is replaced by one that cannot win.
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int __attribute__((vector_size(16)));
    const F4 none_lo = {INF, INF, INF, INF}, none_hi = -none_lo;
    const F4 fmax = {FMAX, FMAX, FMAX, FMAX};
    F4 lo[3] = {none_lo, none_lo, none_lo}, hi[3] = {none_hi, none_hi, none_hi};
    I4 bad = {0, 0, 0, 0};
    // The points as one run of floats, read bytewise.
    static_assert(sizeof(P3) == 3 * sizeof(float));
    const auto* f = reinterpret_cast<const unsigned char*>(pts);
    for (; k + 4 <= n; k += 4) {
        for (std::size_t v = 0; v < 3; ++v) {
            F4 c;
            std::memcpy(&c, f + (3 * k + 4 * v) * sizeof(float), sizeof c);
            const I4 ok = (c >= -fmax) & (c <= fmax);
            bad |= ~ok;
            const F4 a = ok ? c : none_lo, b = ok ? c : none_hi;
            lo[v] = a < lo[v] ? a : lo[v];
            hi[v] = b > hi[v] ? b : hi[v];
        }
    }
    for (std::size_t v = 0; v < 3; ++v) {
        for (std::size_t l = 0; l < 4; ++l) {
            const std::size_t axis = (4 * v + l) % 3;
            p.lo[axis] = std::min(p.lo[axis], lo[v][l]);
            p.hi[axis] = std::max(p.hi[axis], hi[v][l]);
        }
    }
    for (std::size_t l = 0; l < 4; ++l) p.all_finite = p.all_finite && bad[l] == 0;
#endif
    for (; k < n; ++k) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const float c = pts[k][axis];
            if (!std::isfinite(c)) {
                p.all_finite = false;
                continue;
            }
            p.lo[axis] = std::min(p.lo[axis], c);
            p.hi[axis] = std::max(p.hi[axis], c);
        }
    }
    return p;
}

// Whether a point counts on `axis`.
bool counts(const P3& p, std::size_t axis, bool per_axis) {
    if (per_axis) return std::isfinite(p[axis]);
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// A range taken one value after another keeps the first of equal values,
// which for a zero end is the zero of the first point that counts with that
// value: the lanes and pieces may have met a zero of the other sign first.
float first_zero(float end, std::span<const P3> pts, std::size_t axis, bool per_axis) {
    if (end != 0.0f) return end;
    for (const P3& p : pts)
        if (p[axis] == 0.0f && counts(p, axis, per_axis)) return p[axis];
    return end;
}

}  // namespace

PointScan scan_points_in_turn(std::span<const P3> pts, bool per_axis) {
    PointScan s;
    for (const P3& p : pts) {
        if (per_axis)
            widen_xyz_per_axis(s.extent, p);
        else
            s.counted += widen_xyz_finite(s.extent, p) ? 1u : 0u;
    }
    if (per_axis) s.counted = pts.size();
    return s;
}

PointScan scan_points(std::span<const P3> pts, bool per_axis) {
    const std::size_t n = pts.size();
    const std::size_t pieces = (n + PIECE - 1) / PIECE;
    std::vector<Piece> parts(pieces);
    std::vector<std::size_t> counted(pieces, 0);
    parallel_for(pieces, [&](std::size_t q) {
        const std::size_t a = q * PIECE, len = std::min(PIECE, n - a);
        parts[q] = scan_piece(pts.data() + a, len);
        if (per_axis || parts[q].all_finite) {
            counted[q] = len;
            return;
        }
        // A piece with a missing coordinate, as a line or mesh has at its
        // breaks: a point counts only whole, so the piece is taken point by point.
        const PointScan s = scan_points_in_turn(pts.subspan(a, len), false);
        parts[q].lo = s.extent.min;
        parts[q].hi = s.extent.max;
        counted[q] = s.counted;
    });
    PointScan out;
    for (std::size_t q = 0; q < pieces; ++q) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            out.extent.min[axis] = std::min(out.extent.min[axis], parts[q].lo[axis]);
            out.extent.max[axis] = std::max(out.extent.max[axis], parts[q].hi[axis]);
        }
        out.counted += counted[q];
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        out.extent.min[axis] = first_zero(out.extent.min[axis], pts, axis, per_axis);
        out.extent.max[axis] = first_zero(out.extent.max[axis], pts, axis, per_axis);
    }
    return out;
}

}  // namespace vexlor_core::detail

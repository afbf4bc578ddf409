#include "model/point_scan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/lanes.hpp"
#include "model/meta_detail.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// What one piece adds: per axis the smallest and largest coordinate that
// counts with the first zero among them (indices within the piece), the
// points that count, and whether every coordinate of the piece is finite.
struct Piece {
    std::array<FirstMinMax, 3> axis;
    std::size_t counted = 0;
    bool all_finite = true;
};

// A piece with every coordinate on its own: those that are finite count.
Piece scan_piece(const P3* pts, std::size_t n) {
    Piece p;
    std::size_t k = 0;
#ifdef VEXLOR_LANES
    // Four points are twelve floats, three four-lane vectors whose lanes hold
    // the axes x y z x | y z x y | z x y z of the points k + 0 0 0 1 | 1 1 2
    // 2 | 2 3 3 3: each lane keeps its own extremes and first zero.
    using lanes::F4;
    using lanes::I4;
    lanes::MinMax4 m[3];
    const I4 first[3] = {{0, 0, 0, 1}, {1, 1, 2, 2}, {2, 3, 3, 3}};
    I4 bad = {0, 0, 0, 0};
    // The points as one run of floats.
    static_assert(sizeof(P3) == 3 * sizeof(float));
    const auto* f = reinterpret_cast<const unsigned char*>(pts);
    for (; k + 4 <= n; k += 4) {
        const auto at = static_cast<std::int32_t>(k);
        const I4 base = {at, at, at, at};
        for (std::size_t v = 0; v < 3; ++v) {
            F4 c;
            std::memcpy(&c, f + (3 * k + 4 * v) * sizeof(float), sizeof c);
            const I4 ok = lanes::finite4(c);
            bad |= ~ok;
            m[v].take(c, ok, base + first[v]);
        }
    }
    for (std::size_t v = 0; v < 3; ++v)
        for (int l = 0; l < 4; ++l) p.axis[(4 * v + static_cast<std::size_t>(l)) % 3].take_lane(m[v], l, 0);
    for (std::size_t l = 0; l < 4; ++l) p.all_finite = p.all_finite && bad[l] == 0;
#endif
    for (; k < n; ++k) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const float c = pts[k][axis];
            if (!std::isfinite(c)) {
                p.all_finite = false;
                continue;
            }
            p.axis[axis].take(c, k);
        }
    }
    p.counted = n;
    return p;
}

// A piece with a missing coordinate, as a line or mesh has at its breaks,
// when a point counts only whole: point by point.
Piece scan_piece_whole(const P3* pts, std::size_t n) {
    Piece p;
    p.all_finite = false;
    for (std::size_t k = 0; k < n; ++k) {
        const P3& q = pts[k];
        if (!(std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]))) continue;
        for (std::size_t axis = 0; axis < 3; ++axis) p.axis[axis].take(q[axis], k);
        ++p.counted;
    }
    return p;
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
    const std::size_t pieces = (n + POOL_PIECE - 1) / POOL_PIECE;
    std::vector<Piece> parts(pieces);
    parallel_for(pieces, [&](std::size_t q) {
        const std::size_t a = q * POOL_PIECE, len = std::min(POOL_PIECE, n - a);
        parts[q] = scan_piece(pts.data() + a, len);
        if (!per_axis && !parts[q].all_finite) parts[q] = scan_piece_whole(pts.data() + a, len);
    });
    std::array<FirstMinMax, 3> all;
    PointScan out;
    for (std::size_t q = 0; q < pieces; ++q) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            FirstMinMax& m = parts[q].axis[axis];
            if (m.zero_at != SIZE_MAX) m.zero_at += q * POOL_PIECE;
            all[axis].take(m);
        }
        out.counted += parts[q].counted;
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (all[axis].empty()) continue;
        const auto [lo, hi] = all[axis].settled([&](std::size_t i) { return pts[i][axis]; });
        out.extent.min[axis] = lo;
        out.extent.max[axis] = hi;
    }
    return out;
}

}  // namespace vexlor_core::detail

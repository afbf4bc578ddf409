/*
 * Builds closed triangle meshes around a 3D polyline. catmull_rom can densify the control points
 * first; tangents then gives one unit direction per path point, and transport carries a normal
 * along those tangents by the smallest rotation at each step, so cross-sections do not spin around
 * the path. tube places a circle of points at each path point and ribbon places a four-corner
 * rectangle, both using the tangent and transported normal. stitch joins consecutive rings with
 * quads and closes both ends with fans around the ring centroids.
 */
#include "vexlor_core/ribbon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace vexlor_core::ribbon {

namespace {

// Lengths at or below this count as zero, which selects the fallback branches.
constexpr float EPS = 1e-9f;
constexpr float TWO_PI = 6.2831855f;

P3 add(const P3& a, const P3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 scale(const P3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
P3 divide(const P3& a, float s) { return {a[0] / s, a[1] / s, a[2] / s}; }
float dot(const P3& a, const P3& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }
float length(const P3& a) { return std::sqrt(dot(a, a)); }
P3 cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// a * b + c points for counts that come from the caller; a count no point
// list can hold could never be allocated, so it takes the allocation-failure path.
std::size_t checked_count(std::size_t a, std::size_t b, std::size_t c) {
    std::size_t r = 0;
    // Throws bad_alloc when a*b or +c overflows size_t or exceeds what a point vector can hold.
    if (__builtin_mul_overflow(a, b, &r) || __builtin_add_overflow(r, c, &r) || r > std::vector<P3>().max_size()) {
        throw std::bad_alloc();
    }
    return r;
}

// The seed normal: the coordinate axis along which the tangent is smallest,
// made perpendicular to it.
P3 first_normal(const P3& t) {
    // Picks the smallest-magnitude component, e.g. t = (0.9, 0.1, 0.4): y beats x, z does not beat
    // y, so axis 1.
    std::size_t axis = std::fabs(t[1]) < std::fabs(t[0]) ? 1 : 0;
    if (std::fabs(t[2]) < std::fabs(t[axis])) axis = 2;
    P3 e = {0.0f, 0.0f, 0.0f};
    e[axis] = 1.0f;
    const P3 n = sub(e, scale(t, dot(t, e)));
    const float len = length(n);
    // A fixed normal stands in when the projection vanishes.
    return len > EPS ? divide(n, len) : P3{0.0f, 0.0f, 1.0f};
}

}  // namespace

std::vector<P3> catmull_rom(std::span<const P3> points, std::size_t n) {
    const std::size_t count = points.size();
    // Fewer than two points or zero samples per segment return the input unchanged.
    if (count < 2 || n == 0) return {points.begin(), points.end()};
    std::vector<P3> out;
    // count-1 segments of n samples plus the final point, e.g. 3 points and n = 4 give 9.
    out.reserve(checked_count(count - 1, n, 1));
    const auto nf = static_cast<float>(n);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // At the ends the missing neighbour is clamped to the end point itself.
        const P3& p0 = points[i == 0 ? 0 : i - 1];
        const P3& p1 = points[i];
        const P3& p2 = points[i + 1];
        const P3& p3 = points[std::min(i + 2, count - 1)];
        for (std::size_t l = 0; l < n; ++l) {
            // u runs over [0, 1), so each segment's end is produced by the next segment's u = 0,
            // and the last point is appended after the loop.
            const float u = static_cast<float>(l) / nf;
            const float u2 = u * u;
            const float u3 = u2 * u;
            P3 q;
            for (std::size_t c = 0; c < 3; ++c) {
                const float a = 2.0f * p1[c];
                const float b = p2[c] - p0[c];
                const float d = ((2.0f * p0[c] - 5.0f * p1[c]) + 4.0f * p2[c]) - p3[c];
                const float e = ((3.0f * p1[c] - p0[c]) - 3.0f * p2[c]) + p3[c];
                // At u = 0 this reduces to p1; at u = 1 it would reach p2.
                q[c] = 0.5f * (((a + u * b) + u2 * d) + u3 * e);
            }
            out.push_back(q);
        }
    }
    out.push_back(points[count - 1]);
    return out;
}

std::vector<P3> tangents(std::span<const P3> path) {
    const std::size_t count = path.size();
    std::vector<P3> out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Central difference inside the path, one-sided at the ends, e.g. k = 0 uses path[1] -
        // path[0].
        const P3 d = sub(path[std::min(k + 1, count - 1)], path[k == 0 ? 0 : k - 1]);
        const float len = length(d);
        if (len > EPS) {
            out.push_back(divide(d, len));
        } else {
            // Repeated points reuse the previous tangent, or +x when the first one is degenerate.
            out.push_back(k == 0 ? P3{1.0f, 0.0f, 0.0f} : out.back());
        }
    }
    return out;
}

std::vector<P3> transport(std::span<const P3> tangents) {
    std::vector<P3> out;
    if (tangents.empty()) return out;
    out.reserve(tangents.size());
    P3 n = first_normal(tangents[0]);
    out.push_back(n);
    for (std::size_t i = 1; i < tangents.size(); ++i) {
        const P3& tp = tangents[i - 1];
        const P3& tc = tangents[i];
        const P3 c = cross(tp, tc);
        const float clen = length(c);
        // Parallel or opposite tangents give a zero cross product and leave n unrotated.
        if (clen > EPS) {
            // Rodrigues: the smallest rotation taking tp to tc, applied to n.
            const P3 k = divide(c, clen);
            // atan2 of sin and cos gives the angle without acos domain trouble near 0.
            const float theta = std::atan2(clen, dot(tp, tc));
            const float cs = std::cos(theta);
            const float sn = std::sin(theta);
            const P3 kxn = cross(k, n);
            const float kn = dot(k, n);
            for (std::size_t a = 0; a < 3; ++a) n[a] = (n[a] * cs + kxn[a] * sn) + (k[a] * kn) * (1.0f - cs);
        }
        // Rounding drifts; keep the normal perpendicular to the tangent.
        const P3 q = sub(n, scale(tc, dot(n, tc)));
        const float qlen = length(q);
        // If n collapses onto the tangent, the previous normal is kept.
        if (qlen > EPS) n = divide(q, qlen);
        out.push_back(n);
    }
    return out;
}

Mesh stitch(std::span<const std::vector<P3>> rings) {
    Mesh mesh;
    // An empty list, an empty ring or rings of unequal size give an empty mesh.
    if (rings.empty()) return mesh;
    const std::size_t r = rings.size();
    const std::size_t m = rings[0].size();
    if (m == 0) return mesh;
    for (const auto& ring : rings) {
        if (ring.size() != m) return mesh;
    }
    const std::size_t n_vertices = checked_count(r, m, 2);
    // Triangles store uint32 indices, so every vertex index must fit.
    if (n_vertices > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();

    mesh.vertices.reserve(n_vertices);
    // Point j of ring l lands at index l*m + j; the two centroids follow at r*m and r*m + 1.
    for (const auto& ring : rings) mesh.vertices.insert(mesh.vertices.end(), ring.begin(), ring.end());
    const float inv_m = 1.0f / static_cast<float>(m);
    for (const auto* ring : {&rings.front(), &rings.back()}) {
        P3 sum = {0.0f, 0.0f, 0.0f};
        for (const P3& p : *ring) sum = add(sum, p);
        mesh.vertices.push_back(scale(sum, inv_m));
    }

    const auto u32 = [](std::size_t v) { return static_cast<std::uint32_t>(v); };
    // 2m(r-1) side triangles plus 2m cap triangles is exactly 2mr.
    mesh.triangles.reserve(2 * m * r);
    for (std::size_t l = 0; l + 1 < r; ++l) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::uint32_t a = u32(l * m + j - 1);
            const std::uint32_t b = u32((l + 1) * m + j - 1);
            // j % m wraps the last column to 0, e.g. m = 4, l = 0, j = 4 gives a=3, b=7, c=4, d=0.
            const std::uint32_t c = u32((l + 1) * m + j % m);
            const std::uint32_t d = u32(l * m + j % m);
            mesh.triangles.push_back({a, b, c});
            mesh.triangles.push_back({a, c, d});
        }
    }
    const std::uint32_t first_centre = u32(r * m);
    const std::size_t last = (r - 1) * m;
    for (std::size_t j = 1; j <= m; ++j) {
        // The two fans list ring points in opposite orders.
        mesh.triangles.push_back({first_centre, u32(j % m), u32(j - 1)});
        mesh.triangles.push_back({first_centre + 1, u32(last + j - 1), u32(last + j % m)});
    }
    return mesh;
}

Mesh tube(std::span<const P3> path, std::span<const float> radii, std::size_t sides) {
    if (path.size() < 2 || radii.empty()) return {};
    // Fewer than three sides cannot enclose a tube.
    sides = std::max<std::size_t>(sides, 3);
    // Run first so an unrepresentable size throws before any ring is allocated.
    checked_count(path.size(), sides, 2);  // the ring points must be countable before any is built
    const std::vector<P3> t = tangents(path);
    const std::vector<P3> nrm = transport(t);
    const auto sides_f = static_cast<float>(sides);

    std::vector<std::vector<P3>> rings(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // A shorter radii list repeats its last radius for the remaining points.
        const float radius = radii[std::min(i, radii.size() - 1)];
        const P3 b = cross(t[i], nrm[i]);
        auto& ring = rings[i];
        ring.reserve(sides);
        for (std::size_t k = 0; k < sides; ++k) {
            const float theta = static_cast<float>(k) * TWO_PI / sides_f;
            const float cs = std::cos(theta);
            const float sn = std::sin(theta);
            P3 p;
            // Centre plus radius times (cos θ along the normal + sin θ along the binormal).
            for (std::size_t c = 0; c < 3; ++c) p[c] = path[i][c] + radius * (cs * nrm[i][c] + sn * b[c]);
            ring.push_back(p);
        }
    }
    return stitch(rings);
}

Mesh ribbon(std::span<const P3> path, std::span<const P3> guides, std::span<const float> widths, float thickness) {
    if (path.size() < 2 || widths.empty()) return {};
    const std::vector<P3> t = tangents(path);
    const std::vector<P3> nrm = transport(t);
    const float half_t = thickness * 0.5f;

    std::vector<std::vector<P3>> rings(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Without a guide for this point, the transported normal serves as one.
        const P3& guide = i < guides.size() ? guides[i] : nrm[i];
        const P3 tg = cross(t[i], guide);
        const float tg_len = length(tg);
        // e_w lies across the band; e_t, the guide's part perpendicular to the
        // path, is the direction of the band's thickness.
        const P3 e_w = tg_len > EPS ? divide(tg, tg_len) : cross(t[i], nrm[i]);
        const P3 e_t = cross(e_w, t[i]);
        // A shorter widths list repeats its last width.
        const float half_w = widths[std::min(i, widths.size() - 1)] * 0.5f;
        const P3& p = path[i];
        const P3 up = scale(e_t, half_t);
        const P3 across = scale(e_w, half_w);
        // Corners go around the rectangle in order (+up+across, +up-across, -up-across,
        // -up+across), so consecutive points share an edge.
        rings[i] = {add(add(p, up), across), sub(add(p, up), across), sub(sub(p, up), across), add(sub(p, up), across)};
    }
    return stitch(rings);
}

}  // namespace vexlor_core::ribbon

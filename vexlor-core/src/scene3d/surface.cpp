// Shaded surfaces and meshes inside the 3D scene pass: Gouraud-shaded
// triangles coloured by height (or a solid colour), lit by a two-sided light
// fixed to the camera, faded with depth; an optional wireframe over surfaces.
// Also the surface builder and the mesh index check.
#include "vexlor_core/surface.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "scene3d/layers3d.hpp"
#include "scene3d/projection_detail.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/parallel.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {

namespace {

// Light direction in view coordinates (length about 0.998, left unnormalised).
constexpr float LIGHT_X = -0.35f, LIGHT_Y = 0.5f, LIGHT_Z = -0.79f;
constexpr float AMBIENT = 0.55f;
constexpr float DIFFUSE = 0.45f;
// Normals shorter than this are not lit (shade 1).
constexpr float MIN_NORMAL = 1e-9f;
// Smallest height range a colormap is stretched over.
constexpr float MIN_Z_RANGE = 1e-6f;
// Wireframe lines are this bright relative to the surface colour.
constexpr float WIRE_BRIGHTNESS = 0.4f;

P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Height colouring of one trace: the colormap over [zmin, zmin + zr], or the
// solid colour.
struct HeightColor {
    std::optional<Colormap> colormap;
    Rgb solid;
    float zmin = 0.0f;
    float zr = MIN_Z_RANGE;
    Rgb at(float z) const { return colormap ? colormap_eval(*colormap, (z - zmin) / zr) : solid; }
};

// Base colour lit by normal n (two-sided: a face turned away is as bright as
// one facing the light), truncated to bytes, then faded at the depth.
Rgb lit_color(const Scene3d& sc, const P3& n, Rgb base, float depth) {
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    float shade = 1.0f;
    if (len > MIN_NORMAL) {
        const float dot = n[0] * LIGHT_X + n[1] * LIGHT_Y + n[2] * LIGHT_Z;
        shade = AMBIENT + DIFFUSE * std::fabs(dot) / len;
    }
    const Rgb shaded{trunc_channel(static_cast<float>(base.r) * shade),
                     trunc_channel(static_cast<float>(base.g) * shade),
                     trunc_channel(static_cast<float>(base.b) * shade)};
    return sc.fade(shaded, depth);
}

// The height colouring of a surface: z range over its finite heights.
HeightColor height_color(const Surface3d& t) {
    const std::size_t cells = t.xs.size() * t.ys.size();
    float zmin = std::numeric_limits<float>::infinity();
    float zmax = -std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < cells && k < t.zs.size(); ++k) {
        const float z = t.zs[k];
        if (!std::isfinite(z)) continue;
        zmin = std::min(zmin, z);
        zmax = std::max(zmax, z);
    }
    return HeightColor{t.colormap, t.color, zmin, std::max(zmax - zmin, MIN_Z_RANGE)};
}

// Calls f(i) for every i < n, on the worker threads in pieces when n is
// large; f must not depend on the order.
template <class F>
void each_index(std::size_t n, const F& f) {
    constexpr std::size_t PIECE = 4096;
    if (n < 2 * PIECE) {
        for (std::size_t i = 0; i < n; ++i) f(i);
        return;
    }
    parallel_for((n + PIECE - 1) / PIECE, [&](std::size_t k) {
        for (std::size_t i = k * PIECE; i < std::min(n, (k + 1) * PIECE); ++i) f(i);
    });
}

}  // namespace

std::vector<std::optional<ShadedVertex>> shade_surface(const Scene3d& sc, const Surface3d& t) {
    std::vector<std::optional<ShadedVertex>> out;
    const std::size_t nx = t.xs.size();
    const std::size_t ny = t.ys.size();
    if (nx < 2 || ny < 2) return out;
    if (t.zs.size() / nx < ny) return out;  // fewer than nx * ny heights (checked without overflow)
    const std::size_t cells = nx * ny;

    // A grid point is a sample when its x, y and z are all finite. View
    // coordinates once per grid point, shared by the normals of its neighbours.
    std::vector<std::uint8_t> ok(cells);
    std::vector<P3> view(cells);
    each_index(cells, [&](std::size_t k) {
        const std::size_t j = k / nx, i = k % nx;
        ok[k] = std::isfinite(t.zs[k]) && std::isfinite(t.xs[i]) && std::isfinite(t.ys[j]);
        if (ok[k]) view[k] = sc.proj.view(P3{t.xs[i], t.ys[j], t.zs[k]});
    });
    const HeightColor hc = height_color(t);
    out.resize(cells);
    each_index(cells, [&](std::size_t k) {
        const std::size_t j = k / nx, i = k % nx;
        if (!ok[k]) return;
        // Central differences, falling back to the point itself where a
        // neighbour is missing.
        const std::size_t im = (i > 0 && ok[k - 1]) ? k - 1 : k;
        const std::size_t ip = (i + 1 < nx && ok[k + 1]) ? k + 1 : k;
        const std::size_t jm = (j > 0 && ok[k - nx]) ? k - nx : k;
        const std::size_t jp = (j + 1 < ny && ok[k + nx]) ? k + nx : k;
        const P3 n = cross(sub(view[ip], view[im]), sub(view[jp], view[jm]));
        const P3 q = sc.proj.place(view[k]);
        out[k] = ShadedVertex{q[0], q[1], q[2], lit_color(sc, n, hc.at(t.zs[k]), q[2])};
    });
    return out;
}

namespace {

// The rows a triangle can write (those of its bounding box, exactly as
// Framebuffer::tri_shaded finds them) and its work, about its box's area.
detail::RowSpan triangle_span(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c) {
    const double y_lo = std::floor(std::min({a.y, b.y, c.y})), y_hi = std::ceil(std::max({a.y, b.y, c.y}));
    const double width = std::ceil(std::max({a.x, b.x, c.x})) - std::floor(std::min({a.x, b.x, c.x}));
    if (!std::isfinite(y_lo + y_hi + width)) return {};
    return {y_lo, y_hi, (std::min(width, 1e6) + 1.0) * (std::min(y_hi - y_lo, 1e6) + 1.0)};
}

class SurfaceLayer final : public detail::Layer3d {
public:
    SurfaceLayer(const Scene3d& sc, const Surface3d& t) : t_(t), v_(shade_surface(sc, t)) {
        if (v_.empty()) return;
        nx_ = t.xs.size(), ny_ = t.ys.size();
        cells_ = detail::PrimitiveList((nx_ - 1) * (ny_ - 1));
        if (!t.wireframe) return;
        hc_ = height_color(t);
        // Pulled slightly towards the viewer so the lines win over their own surface.
        bias_ = -0.01f * sc.drange;
        sc_ = sc;
        wires_ = detail::PrimitiveList(ny_ * (nx_ - 1) + nx_ * (ny_ - 1));
    }

    void plan_rows(const detail::WriteBox& box, std::vector<double>& work) override {
        cells_.plan_rows(box, work, [&](std::size_t k) { return cell_span(k); });
        wires_.plan_rows(box, work, [&](std::size_t k) { return wire_span(k); });
    }

    void draw(Framebuffer& fb, detail::Rows rows) const override {
        cells_.draw(rows, [&](std::size_t k) {
            const Cell c = cell(k);
            if (!c.p00 || !c.p01 || !c.p11 || !c.p10) return;  // a hole
            fb.tri_shaded_rows(*c.p00, *c.p01, *c.p11, rows.y0, rows.y1);
            fb.tri_shaded_rows(*c.p00, *c.p11, *c.p10, rows.y0, rows.y1);
        });
        wires_.draw(rows, [&](std::size_t k) {
            const auto [a, b] = wire(k);
            if (!v_[a] || !v_[b]) return;
            const Rgb base = hc_.at((t_.zs[a] + t_.zs[b]) * 0.5f);
            const Rgb dim{trunc_channel(static_cast<float>(base.r) * WIRE_BRIGHTNESS),
                          trunc_channel(static_cast<float>(base.g) * WIRE_BRIGHTNESS),
                          trunc_channel(static_cast<float>(base.b) * WIRE_BRIGHTNESS)};
            const Rgb c = sc_.fade(dim, (v_[a]->z + v_[b]->z) * 0.5f);
            detail::line_segment_rows(fb, P3{v_[a]->x, v_[a]->y, v_[a]->z + bias_},
                                      P3{v_[b]->x, v_[b]->y, v_[b]->z + bias_}, c, rows);
        });
    }

private:
    // Cell k of the grid, between columns i - 1 and i and rows j and j + 1
    // (k = j (nx - 1) + i - 1): two triangles.
    struct Cell {
        const std::optional<ShadedVertex>&p00, &p01, &p11, &p10;
    };
    Cell cell(std::size_t k) const {
        const std::size_t j = k / (nx_ - 1), i = k % (nx_ - 1) + 1;
        return {v_[j * nx_ + i - 1], v_[j * nx_ + i], v_[(j + 1) * nx_ + i], v_[(j + 1) * nx_ + i - 1]};
    }
    detail::RowSpan cell_span(std::size_t k) const {
        const Cell c = cell(k);
        if (!c.p00 || !c.p01 || !c.p11 || !c.p10) return {};
        const detail::RowSpan a = triangle_span(*c.p00, *c.p01, *c.p11), b = triangle_span(*c.p00, *c.p11, *c.p10);
        return {std::fmin(a.lo, b.lo), std::fmax(a.hi, b.hi), a.work + b.work};
    }
    // Wire k: the grid lines along each row first, then those along each column.
    std::pair<std::size_t, std::size_t> wire(std::size_t k) const {
        const std::size_t along_rows = ny_ * (nx_ - 1);
        if (k < along_rows) {
            const std::size_t a = k / (nx_ - 1) * nx_ + k % (nx_ - 1);
            return {a, a + 1};
        }
        k -= along_rows;
        const std::size_t a = k % (ny_ - 1) * nx_ + k / (ny_ - 1);
        return {a, a + nx_};
    }
    detail::RowSpan wire_span(std::size_t k) const {
        const auto [a, b] = wire(k);
        if (!v_[a] || !v_[b]) return {};
        return detail::segment_span(P3{v_[a]->x, v_[a]->y, 0.0f}, P3{v_[b]->x, v_[b]->y, 0.0f}, 1.0, 1.0);
    }

    const Surface3d& t_;
    std::vector<std::optional<ShadedVertex>> v_;
    std::size_t nx_ = 0, ny_ = 0;
    detail::PrimitiveList cells_, wires_;
    HeightColor hc_;
    float bias_ = 0.0f;
    Scene3d sc_;
};

}  // namespace

std::unique_ptr<detail::Layer3d> detail::surface_layer(const Scene3d& sc, const Surface3d& t) {
    return std::make_unique<SurfaceLayer>(sc, t);
}

namespace {

bool usable_triangle(const std::array<std::uint32_t, 3>& tri, const std::vector<std::uint8_t>& ok) {
    const std::size_t nv = ok.size();
    return tri[0] < nv && tri[1] < nv && tri[2] < nv && ok[tri[0]] && ok[tri[1]] && ok[tri[2]];
}

std::vector<std::uint8_t> mesh_samples(const Mesh3d& t) {
    std::vector<std::uint8_t> ok(t.vertices.size());
    for (std::size_t v = 0; v < ok.size(); ++v) ok[v] = detail::finite3(t.vertices[v]);
    return ok;
}

}  // namespace

std::vector<std::optional<ShadedVertex>> shade_mesh(const Scene3d& sc, const Mesh3d& t) {
    const std::size_t nv = t.vertices.size();
    const std::vector<std::uint8_t> ok = mesh_samples(t);
    float zmin = std::numeric_limits<float>::infinity();
    float zmax = -std::numeric_limits<float>::infinity();
    // The colour range spans every finite z, also of vertices that are not
    // drawn because x or y is missing.
    for (const P3& v : t.vertices) {
        if (!std::isfinite(v[2])) continue;
        zmin = std::min(zmin, v[2]);
        zmax = std::max(zmax, v[2]);
    }
    const HeightColor hc{t.colormap, t.color, zmin, std::max(zmax - zmin, MIN_Z_RANGE)};

    std::vector<P3> view(nv);
    each_index(nv, [&](std::size_t v) {
        if (ok[v]) view[v] = sc.proj.view(t.vertices[v]);
    });
    // Area-weighted vertex normals: every triangle before any colour.
    std::vector<P3> normal(nv, P3{0.0f, 0.0f, 0.0f});
    for (const auto& tri : t.triangles) {
        if (!usable_triangle(tri, ok)) continue;
        const P3& a = view[tri[0]];
        const P3 n = cross(sub(view[tri[1]], a), sub(view[tri[2]], a));
        for (const std::uint32_t v : tri) {
            for (std::size_t c = 0; c < 3; ++c) normal[v][c] += n[c];
        }
    }
    std::vector<std::optional<ShadedVertex>> out(nv);
    each_index(nv, [&](std::size_t v) {
        if (!ok[v]) return;
        const P3 q = sc.proj.place(view[v]);
        out[v] = ShadedVertex{q[0], q[1], q[2], lit_color(sc, normal[v], hc.at(t.vertices[v][2]), q[2])};
    });
    return out;
}

namespace {

class MeshLayer final : public detail::Layer3d {
public:
    MeshLayer(const Scene3d& sc, const Mesh3d& t) : t_(t), v_(shade_mesh(sc, t)), list_(t.triangles.size()) {}

    void plan_rows(const detail::WriteBox& box, std::vector<double>& work) override {
        list_.plan_rows(box, work, [&](std::size_t k) { return span(k); });
    }

    void draw(Framebuffer& fb, detail::Rows rows) const override {
        list_.draw(rows, [&](std::size_t k) {
            const auto& tri = t_.triangles[k];
            if (tri[0] >= v_.size() || tri[1] >= v_.size() || tri[2] >= v_.size()) return;
            const auto& a = v_[tri[0]];
            const auto& b = v_[tri[1]];
            const auto& c = v_[tri[2]];
            if (a && b && c) fb.tri_shaded_rows(*a, *b, *c, rows.y0, rows.y1);
        });
    }

private:
    detail::RowSpan span(std::size_t k) const {
        const auto& tri = t_.triangles[k];
        if (tri[0] >= v_.size() || tri[1] >= v_.size() || tri[2] >= v_.size()) return {};
        const auto& a = v_[tri[0]];
        const auto& b = v_[tri[1]];
        const auto& c = v_[tri[2]];
        if (!a || !b || !c) return {};
        return triangle_span(*a, *b, *c);
    }

    const Mesh3d& t_;
    std::vector<std::optional<ShadedVertex>> v_;
    detail::PrimitiveList list_;
};

}  // namespace

std::unique_ptr<detail::Layer3d> detail::mesh_layer(const Scene3d& sc, const Mesh3d& t) {
    return std::make_unique<MeshLayer>(sc, t);
}

std::expected<void, std::string> check_mesh_indices(std::size_t n_vertices, std::span<const std::uint32_t> indices) {
    for (const std::uint32_t i : indices) {
        if (i >= n_vertices)
            return std::unexpected(fmt::format("triangle index {} names no vertex; the mesh has {}", i, n_vertices));
    }
    return {};
}

}  // namespace vexlor_core

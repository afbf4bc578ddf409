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
#include <vector>

#include "scene3d/projection_detail.hpp"
#include "vexlor_core/numeric.hpp"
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

}  // namespace

std::vector<std::optional<ShadedVertex>> shade_surface(const Scene3d& sc, const Surface3d& t) {
    std::vector<std::optional<ShadedVertex>> out;
    const std::size_t nx = t.xs.size();
    const std::size_t ny = t.ys.size();
    if (nx < 2 || ny < 2) return out;
    if (t.zs.size() / nx < ny) return out;  // fewer than nx * ny heights (checked without overflow)
    const std::size_t cells = nx * ny;

    // A grid point is a sample when its x, y and z are all finite.
    std::vector<std::uint8_t> ok(cells);
    for (std::size_t j = 0; j < ny; ++j) {
        for (std::size_t i = 0; i < nx; ++i) {
            ok[j * nx + i] = std::isfinite(t.zs[j * nx + i]) && std::isfinite(t.xs[i]) && std::isfinite(t.ys[j]);
        }
    }
    const HeightColor hc = height_color(t);

    // View coordinates once per grid point, shared by the normals of its neighbours.
    std::vector<P3> view(cells);
    for (std::size_t j = 0; j < ny; ++j) {
        for (std::size_t i = 0; i < nx; ++i) {
            const std::size_t k = j * nx + i;
            if (ok[k]) view[k] = sc.proj.view(P3{t.xs[i], t.ys[j], t.zs[k]});
        }
    }
    out.resize(cells);
    for (std::size_t j = 0; j < ny; ++j) {
        for (std::size_t i = 0; i < nx; ++i) {
            const std::size_t k = j * nx + i;
            if (!ok[k]) continue;
            // Central differences, falling back to the point itself where a
            // neighbour is missing.
            const std::size_t im = (i > 0 && ok[k - 1]) ? k - 1 : k;
            const std::size_t ip = (i + 1 < nx && ok[k + 1]) ? k + 1 : k;
            const std::size_t jm = (j > 0 && ok[k - nx]) ? k - nx : k;
            const std::size_t jp = (j + 1 < ny && ok[k + nx]) ? k + nx : k;
            const P3 n = cross(sub(view[ip], view[im]), sub(view[jp], view[jm]));
            const P3 q = sc.proj.place(view[k]);
            out[k] = ShadedVertex{q[0], q[1], q[2], lit_color(sc, n, hc.at(t.zs[k]), q[2])};
        }
    }
    return out;
}

void draw_surface3d(Framebuffer& fb, const Scene3d& sc, const Surface3d& t) {
    const std::vector<std::optional<ShadedVertex>> v = shade_surface(sc, t);
    if (v.empty()) return;
    const std::size_t nx = t.xs.size();
    const std::size_t ny = t.ys.size();

    for (std::size_t j = 0; j + 1 < ny; ++j) {
        for (std::size_t i = 1; i < nx; ++i) {
            const auto& p00 = v[j * nx + i - 1];
            const auto& p01 = v[j * nx + i];
            const auto& p11 = v[(j + 1) * nx + i];
            const auto& p10 = v[(j + 1) * nx + i - 1];
            if (!p00 || !p01 || !p11 || !p10) continue;  // a hole
            fb.tri_shaded(*p00, *p01, *p11);
            fb.tri_shaded(*p00, *p11, *p10);
        }
    }

    if (!t.wireframe) return;
    const HeightColor hc = height_color(t);
    // Pulled slightly towards the viewer so the lines win over their own surface.
    const float bias = -0.01f * sc.drange;
    const auto wire = [&](std::size_t a, std::size_t b) {
        if (!v[a] || !v[b]) return;
        const Rgb base = hc.at((t.zs[a] + t.zs[b]) * 0.5f);
        const Rgb dim{trunc_channel(static_cast<float>(base.r) * WIRE_BRIGHTNESS),
                      trunc_channel(static_cast<float>(base.g) * WIRE_BRIGHTNESS),
                      trunc_channel(static_cast<float>(base.b) * WIRE_BRIGHTNESS)};
        const Rgb c = sc.fade(dim, (v[a]->z + v[b]->z) * 0.5f);
        line_segment(fb, P3{v[a]->x, v[a]->y, v[a]->z + bias}, P3{v[b]->x, v[b]->y, v[b]->z + bias}, c);
    };
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i + 1 < nx; ++i) wire(j * nx + i, j * nx + i + 1);
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j + 1 < ny; ++j) wire(j * nx + i, (j + 1) * nx + i);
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
    for (std::size_t v = 0; v < nv; ++v) {
        if (ok[v]) view[v] = sc.proj.view(t.vertices[v]);
    }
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
    for (std::size_t v = 0; v < nv; ++v) {
        if (!ok[v]) continue;
        const P3 q = sc.proj.place(view[v]);
        out[v] = ShadedVertex{q[0], q[1], q[2], lit_color(sc, normal[v], hc.at(t.vertices[v][2]), q[2])};
    }
    return out;
}

void draw_mesh3d(Framebuffer& fb, const Scene3d& sc, const Mesh3d& t) {
    const std::vector<std::optional<ShadedVertex>> v = shade_mesh(sc, t);
    for (const auto& tri : t.triangles) {
        if (tri[0] >= v.size() || tri[1] >= v.size() || tri[2] >= v.size()) continue;
        const auto& a = v[tri[0]];
        const auto& b = v[tri[1]];
        const auto& c = v[tri[2]];
        if (a && b && c) fb.tri_shaded(*a, *b, *c);
    }
}

std::expected<void, std::string> check_mesh_indices(std::size_t n_vertices, std::span<const std::uint32_t> indices) {
    for (const std::uint32_t i : indices) {
        if (i >= n_vertices)
            return std::unexpected(fmt::format("triangle index {} names no vertex; the mesh has {}", i, n_vertices));
    }
    return {};
}

}  // namespace vexlor_core

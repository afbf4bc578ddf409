// Built meshes drawn through the 3D scene's mesh path: a closed convex mesh
// must come out as one solid convex blot, without cracks or stray triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "vexlor_core/marching.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/ribbon.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

struct Blot {
    std::size_t area = 0;
    std::size_t x0 = SIZE_MAX, x1 = 0, y0 = SIZE_MAX, y1 = 0;
    std::size_t gappy_rows = 0;  // rows whose drawn pixels are not one run
    std::size_t shades = 0;      // distinct colours
};

// Everything drawn in the frame (no box, no legend: only the mesh).
Blot measure(const Framebuffer& fb) {
    Blot b;
    std::set<std::tuple<int, int, int>> colours;
    for (std::size_t y = 0; y < fb.height(); ++y) {
        std::size_t first = SIZE_MAX, last = 0, count = 0;
        for (std::size_t x = 0; x < fb.width(); ++x) {
            if (!fb.is_drawn(x, y)) continue;
            first = std::min(first, x), last = x, ++count;
            const Rgb c = fb.pixel(x, y);
            colours.insert({c.r, c.g, c.b});
        }
        if (count == 0) continue;
        b.area += count;
        b.x0 = std::min(b.x0, first), b.x1 = std::max(b.x1, last);
        b.y0 = std::min(b.y0, y), b.y1 = y;
        if (count != last - first + 1) ++b.gappy_rows;
    }
    b.shades = colours.size();
    return b;
}

Framebuffer draw(const Mesh& mesh, std::optional<Colormap> colormap) {
    Plot p;
    p.show_box = false;
    p.add_mesh3d(mesh.vertices, mesh.triangles, Rgb{200, 100, 0}, colormap, std::nullopt);
    return vexlor_testing::render(p, 400, 400);
}

TEST(MeshRender, MarchingCubesSphereIsASolidDisc) {
    const std::size_t n = 40;
    const float h = 2.0f / static_cast<float>(n - 1);
    std::vector<float> v(n * n * n);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t i = 0; i < n; ++i) {
                const float x = -1 + h * static_cast<float>(i), y = -1 + h * static_cast<float>(j),
                            z = -1 + h * static_cast<float>(k);
                v[i + n * (j + n * k)] = std::sqrt(x * x + y * y + z * z) - 0.8f;
            }
        }
    }
    const Mesh mesh = marching::marching_cubes(v, n, n, n, h, 0.0f, {-1, -1, -1});
    const Blot b = measure(draw(mesh, Colormap::Viridis));
    ASSERT_GT(b.area, 0u);
    const double w = static_cast<double>(b.x1 - b.x0 + 1), hgt = static_cast<double>(b.y1 - b.y0 + 1);
    EXPECT_GT(w, 100);
    EXPECT_NEAR(w / hgt, 1.0, 0.03);
    EXPECT_NEAR(static_cast<double>(b.area) / (w * hgt), std::numbers::pi / 4, 0.02);
    EXPECT_EQ(b.gappy_rows, 0u);
    EXPECT_GT(b.shades, 50u);  // lit and coloured by height, not flat
}

TEST(MeshRender, TubeAndRibbonAreSolidConvexBlots) {
    // A straight tube and a flat band seen from the default camera both
    // project to convex shapes: every row of drawn pixels is one run.
    const std::vector<P3> path = ribbon::catmull_rom(std::vector<P3>{{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 6);
    const std::vector<float> radius = {0.3f};
    const std::vector<P3> up = {{0, 0, 1}};
    const std::vector<float> width = {0.8f};
    struct Case {
        std::string name;
        Mesh mesh;
    };
    const Case cases[] = {
        {"tube", ribbon::tube(path, radius, 12)},
        {"ribbon", ribbon::ribbon(path, std::vector<P3>(path.size(), up[0]), width, 0.2f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Blot b = measure(draw(c.mesh, std::nullopt));
        EXPECT_GT(b.area, 10000u);
        EXPECT_EQ(b.gappy_rows, 0u);
        EXPECT_GT(b.shades, 3u);
    }
}

}  // namespace
}  // namespace vexlor_core

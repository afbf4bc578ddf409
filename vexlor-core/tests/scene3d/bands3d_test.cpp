// The 3D scene pass drawn in horizontal bands on the worker threads against
// the same scene drawn in one go: every pixel's colour, depth and drawn flag
// must match, whatever the band count the draw call is given (more bands
// than rows included), at full and at reduced scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "raster/same_frame.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/marching.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/ribbon.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// How the scene's traces reach the frame: all of them through the pass's
// draw_traces3d (every band draws every trace), or each through its own
// kind's drawer (banded on its own).
enum class Route { Pass, PerTrace };

// The box and the plot's traces as the 3D pass draws them, in `bands`
// bands, into a w x h frame at resolution `scale`.
Framebuffer draw_scene(const Plot& p, std::size_t w, std::size_t h, double scale, unsigned bands, Route route) {
    Framebuffer fb(w, h);
    Scene3d sc = make_scene3d(p, w, h, scale);
    if (p.show_box) draw_box3d(fb, sc);
    if (route == Route::Pass) {
        draw_traces3d(fb, sc, p, bands);
        return fb;
    }
    for (const Trace& t : p.traces) {
        if (const auto* s = t.as<Scatter3d>()) draw_scatter3d(fb, sc, *s, bands);
        if (const auto* g = t.as<Graph3d>()) draw_graph3d(fb, sc, *g, bands);
        if (const auto* l = t.as<Line3d>()) draw_line3d(fb, sc, *l, bands);
        if (const auto* f = t.as<Surface3d>()) draw_surface3d(fb, sc, *f, bands);
        if (const auto* m = t.as<Mesh3d>()) draw_mesh3d(fb, sc, *m, bands);
    }
    return fb;
}

// The scene drawn in one band, then in each band count, by both routes, at
// 480 x 320 and at the half-size frame of scale 0.5: every banded frame must
// be the one-band frame.
void expect_same_in_bands(const Plot& p) {
    struct Size {
        std::size_t w, h;
        double scale;
    };
    for (const Size size : {Size{480, 320, 1.0}, Size{240, 160, 0.5}}) {
        SCOPED_TRACE("scale " + std::to_string(size.scale));
        for (const Route route : {Route::Pass, Route::PerTrace}) {
            SCOPED_TRACE(route == Route::Pass ? "whole pass" : "per trace");
            const Framebuffer want = draw_scene(p, size.w, size.h, size.scale, 1, route);
            for (const unsigned bands : {2u, 3u, 7u, 16u, 61u, 500u}) {
                SCOPED_TRACE(std::to_string(bands) + " bands");
                expect_same_frame(draw_scene(p, size.w, size.h, size.scale, bands, route), want);
            }
        }
    }
}

// A seen-from-above plot with its pan off-centre, so that the reduced scale
// moves the scene too.
Plot base_plot() {
    Plot p;
    p.camera.pan_x = 30.0;
    p.camera.pan_y = -12.0;
    return p;
}

// A torus of u x v quads, two triangles each.
Mesh torus(std::uint32_t u, std::uint32_t v) {
    Mesh m;
    for (std::uint32_t i = 0; i < u; ++i)
        for (std::uint32_t j = 0; j < v; ++j) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(u);
            const float b = 6.2831853f * static_cast<float>(j) / static_cast<float>(v);
            m.vertices.push_back({(2.0f + 0.7f * std::cos(b)) * std::cos(a), (2.0f + 0.7f * std::cos(b)) * std::sin(a),
                                  0.7f * std::sin(b)});
        }
    for (std::uint32_t i = 0; i < u; ++i)
        for (std::uint32_t j = 0; j < v; ++j) {
            const std::uint32_t a = i * v + j, b = (i + 1) % u * v + j, c = (i + 1) % u * v + (j + 1) % v,
                                d = i * v + (j + 1) % v;
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
    return m;
}

// A wavy height field on an nx x ny grid, with holes where `holes` says.
void add_surface(Plot& p, std::size_t nx, std::size_t ny, bool wireframe, bool holes, std::optional<Colormap> map) {
    std::vector<float> xs(nx), ys(ny), zs;
    for (std::size_t i = 0; i < nx; ++i) xs[i] = -3.0f + 6.0f * static_cast<float>(i) / static_cast<float>(nx - 1);
    for (std::size_t j = 0; j < ny; ++j) ys[j] = -3.0f + 6.0f * static_cast<float>(j) / static_cast<float>(ny - 1);
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i)
            zs.push_back(holes && (i * 7 + j * 3) % 23 == 0 ? NaN : std::sin(xs[i]) * std::cos(ys[j]) * 1.5f);
    p.add_surface3d(std::move(xs), std::move(ys), std::move(zs), Rgb{200, 100, 0}, map, wireframe, "hill");
}

// n points in a normal cloud, every 97th missing.
std::vector<P3> cloud(std::uint32_t seed, std::size_t n, float spread) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, spread);
    std::vector<P3> pts(n);
    for (std::size_t i = 0; i < n; ++i) pts[i] = i % 97 == 5 ? P3{NaN, 0.0f, 0.0f} : P3{g(rng), g(rng), g(rng)};
    return pts;
}

// A graph of n nodes of every shape, size and colour, bordered, with edge
// colours on some edges and labels when asked.
void add_graph(Plot& p, std::size_t n, bool labels) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 7);
    std::vector<P3> pos(n);
    std::vector<Rgb> colours(n);
    std::vector<float> sizes(n);
    std::vector<Shape> shapes(n);
    for (std::size_t i = 0; i < n; ++i) {
        pos[i] = {u(rng), u(rng), u(rng)};
        colours[i] = Rgb{static_cast<std::uint8_t>(pick(rng) * 30), 120, static_cast<std::uint8_t>(i % 251)};
        sizes[i] = static_cast<float>(pick(rng)) * 1.5f;  // 0 draws the smallest mark
        shapes[i] = static_cast<Shape>(i % 8);
    }
    pos[7] = {NaN, 0.0f, 0.0f};
    sizes[9] = NaN;
    std::vector<EdgeIdx> edges;
    for (std::size_t i = 0; i + 1 < n; ++i)
        edges.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>((i * 7 + 3) % n)});
    edges.push_back({0, static_cast<std::uint32_t>(n + 4)});  // names no node
    const auto h = p.add_graph3d(std::move(pos), std::move(colours), std::move(edges), 2.0f, std::move(sizes),
                                 std::vector<Rgb>(n / 3, Rgb{250, 250, 250}), std::move(shapes), "g");
    auto& g = std::get<Graph3d>(p.traces[h].kind);
    g.borders = std::vector<Rgb>(n / 2, Rgb{250, 250, 0});
    if (labels) {
        std::vector<std::string> l(n);
        for (std::size_t i = 0; i < n; ++i) l[i] = std::to_string(i % 50);
        g.labels = std::move(l);
    }
}

// A helix of n points, with breaks, ending far off the frame.
std::vector<P3> helix(std::size_t n) {
    std::vector<P3> pts;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * 0.01f;
        pts.push_back({std::cos(t * 3.0f) * (1.0f + t * 0.1f), std::sin(t * 2.3f), t * 0.2f});
        if (i % 500 == 250) pts.push_back({0.0f, NaN, 0.0f});
    }
    return pts;
}

TEST(Banded3d, MeshesMatchTheOneBandFrame) {
    struct Case {
        const char* name;
        Mesh mesh;
        std::optional<Colormap> colormap;
    };
    std::vector<P3> path;
    std::vector<P3> guides;
    std::vector<float> radii, widths;
    for (int i = 0; i < 120; ++i) {
        const float t = static_cast<float>(i) * 0.05f;
        path.push_back({std::cos(t), std::sin(t), t * 0.2f});
        guides.push_back({0.0f, 0.0f, 1.0f});
        radii.push_back(0.1f + 0.05f * std::sin(t));
        widths.push_back(0.4f);
    }
    const std::size_t n = 24;
    std::vector<float> field(n * n * n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t i = 0; i < n; ++i) {
                const float x = static_cast<float>(i) - 11.5f, y = static_cast<float>(j) - 11.5f,
                            z = static_cast<float>(k) - 11.5f;
                field[i + n * (j + n * k)] = std::sqrt(x * x + y * y + z * z) + std::sin(x) * 1.5f;
            }
    Mesh broken = torus(30, 20);
    broken.vertices[5] = {NaN, 0.0f, 0.0f};
    broken.triangles.push_back({0, 1, 100000});  // names no vertex
    const Case cases[] = {
        {"torus, colormap", torus(120, 90), Colormap::Plasma},
        {"torus, solid", torus(40, 24), std::nullopt},
        {"tube", ribbon::tube(path, radii, 12), std::nullopt},
        {"ribbon", ribbon::ribbon(path, guides, widths, 0.05f), Colormap::Viridis},
        {"marching cubes", marching::marching_cubes(field, n, n, n, 1.0f, 9.0f, P3{0, 0, 0}), Colormap::Viridis},
        {"missing vertices and indices", broken, Colormap::Plasma},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.mesh.triangles.empty());
        Plot p = base_plot();
        p.add_mesh3d(c.mesh.vertices, c.mesh.triangles, Rgb{144, 133, 233}, c.colormap, "m");
        expect_same_in_bands(p);
    }
}

TEST(Banded3d, SurfacesMatchTheOneBandFrame) {
    struct Case {
        const char* name;
        std::size_t nx, ny;
        bool wireframe, holes;
        std::optional<Colormap> colormap;
    };
    const Case cases[] = {
        {"shaded", 120, 90, false, false, Colormap::Viridis},
        {"wireframe", 60, 40, true, false, Colormap::Viridis},
        {"wireframe with holes, solid", 50, 70, true, true, std::nullopt},
        {"coarse", 6, 5, true, false, Colormap::Plasma},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = base_plot();
        add_surface(p, c.nx, c.ny, c.wireframe, c.holes, c.colormap);
        expect_same_in_bands(p);
    }
}

TEST(Banded3d, ScattersGraphsAndLinesMatchTheOneBandFrame) {
    struct Case {
        const char* name;
        void (*add)(Plot&);
    };
    const Case cases[] = {
        {"scatter, selected and hovered points",
         [](Plot& p) {
             p.add_scatter3d(cloud(7, 20000, 1.0f), Rgb{230, 60, 120}, 2.0f, "a");
             p.add_scatter3d(cloud(8, 5000, 0.6f), Rgb{60, 230, 120}, 1.0f, "b");
             p.selected = Element::node(17);
             p.hovered = Element::node(20003);
         }},
        {"graph, every shape, selected node, hovered edge",
         [](Plot& p) {
             add_graph(p, 400, false);
             p.selected = Element::node(4);
             p.hovered = Element::edge(6);
         }},
        {"graph, hovered node, selected edge",
         [](Plot& p) {
             add_graph(p, 300, false);
             p.hovered = Element::node(11);
             p.selected = Element::edge(3);
         }},
        {"graph with labels", [](Plot& p) { add_graph(p, 60, true); }},
        {"thin line",
         [](Plot& p) {
             p.add_line3d(helix(3000), Rgb{240, 200, 10}, 1.0f, "l");
         }},
        {"thick line",
         [](Plot& p) {
             p.add_line3d(helix(3000), Rgb{240, 200, 10}, 5.0f, "l");
         }},
        {"lines from far away",
         [](Plot& p) {
             p.bounds = Bounds3d{P3{-1, -1, -1}, P3{1, 1, 1}};
             p.add_line3d({{-1e12f, 0.2f, 0.1f}, {1e12f, -0.1f, 0.3f}, {0.3f, 3e11f, -2e11f}}, Rgb{9, 200, 9}, 1.0f,
                          "thin");
             p.add_line3d({{-1e12f, 0.5f, -0.1f}, {1e12f, 0.1f, 0.2f}}, Rgb{200, 9, 9}, 6.0f, "thick");
         }},
        {"wide lines and huge marks",
         [](Plot& p) {
             p.add_line3d(helix(40), Rgb{240, 200, 10}, 60.0f, "wide");
             p.add_line3d(helix(30), Rgb{20, 200, 210}, 1e10f, "wider than the frame");
             p.add_scatter3d(cloud(3, 5, 1.0f), Rgb{230, 60, 120}, std::numeric_limits<float>::infinity(), "s");
             p.selected = Element::node(2);
         }},
        {"equal depths: the later trace wins",
         [](Plot& p) {
             const Mesh m = torus(50, 30);
             p.add_mesh3d(m.vertices, m.triangles, Rgb{144, 133, 233}, std::nullopt, "m1");
             p.add_mesh3d(m.vertices, m.triangles, Rgb{14, 233, 33}, std::nullopt, "m2");
             p.add_scatter3d(cloud(4, 6000, 1.0f), Rgb{230, 60, 120}, 2.0f, "s1");
             p.add_scatter3d(cloud(4, 6000, 1.0f), Rgb{30, 60, 220}, 2.0f, "s2");
         }},
        {"everything over everything",
         [](Plot& p) {
             const Mesh m = torus(60, 40);
             p.add_mesh3d(m.vertices, m.triangles, Rgb{144, 133, 233}, Colormap::Plasma, "m");
             add_surface(p, 40, 30, true, true, Colormap::Viridis);
             p.add_scatter3d(cloud(9, 8000, 1.5f), Rgb{230, 60, 120}, 1.5f, "s");
             p.add_line3d(helix(2000), Rgb{240, 200, 10}, 3.0f, "l");
             add_graph(p, 100, false);
             p.hovered = Element::node(8050);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = base_plot();
        c.add(p);
        expect_same_in_bands(p);
    }
}

// Hidden and muted traces draw nothing in any band but keep the node numbers
// of those after them.
TEST(Banded3d, HiddenAndMutedTracesKeepTheNumbersOfThoseAfter) {
    Plot p = base_plot();
    p.add_scatter3d(cloud(1, 3000, 1.0f), Rgb{230, 60, 120}, 2.0f, "hidden");
    p.add_scatter3d(cloud(2, 3000, 1.0f), Rgb{60, 60, 220}, 2.0f, "muted");
    add_graph(p, 50, false);
    p.add_scatter3d(cloud(3, 3000, 1.0f), Rgb{60, 230, 120}, 2.0f, "shown");
    ASSERT_TRUE(p.set_visible(0, false).has_value());
    ASSERT_TRUE(p.toggle_muted(1).has_value());
    p.selected = Element::node(6000 + 50 + 12);
    expect_same_in_bands(p);
}

}  // namespace
}  // namespace vexlor_core

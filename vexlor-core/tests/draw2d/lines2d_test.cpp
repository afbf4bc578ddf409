// Points, lines and error bars of the 2D pass, and the stamping fast paths
// checked against the plain framebuffer primitives they must match.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw2d/draw_series.hpp"
#include "draw2d/render2d_detail.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_testing/render.hpp"

namespace vexlor_core {
namespace {

constexpr Rgb RED{255, 0, 0};
constexpr Rgb BLUE{0, 0, 255};
constexpr Rgb INK{200, 10, 90};  // a trace colour that no chrome uses
const double NaN = std::numeric_limits<double>::quiet_NaN();

using Pixels = std::set<std::pair<int, int>>;

Pixels pixels_of(const Framebuffer& fb, Rgb c) {
    Pixels out;
    for (std::size_t y = 0; y < fb.height(); ++y)
        for (std::size_t x = 0; x < fb.width(); ++x)
            if (fb.is_drawn(x, y) && fb.pixel(x, y) == c) out.insert({static_cast<int>(x), static_cast<int>(y)});
    return out;
}

void expect_same_frame(const Framebuffer& a, const Framebuffer& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    std::size_t diff = 0;
    for (std::size_t y = 0; y < a.height(); ++y)
        for (std::size_t x = 0; x < a.width(); ++x)
            if (a.is_drawn(x, y) != b.is_drawn(x, y) || a.pixel(x, y) != b.pixel(x, y)) {
                if (diff++ < 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
            }
    EXPECT_EQ(diff, 0u);
}

// ---- stamping fast paths against the primitives ------------------------------

struct StampCase {
    const char* name;
    float r;
    std::vector<std::pair<float, float>> centres;
    std::optional<ClipRect> clip;
};

std::vector<std::pair<float, float>> random_walk(std::uint32_t seed, std::size_t n, float step, float x, float y) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, step);
    std::vector<std::pair<float, float>> out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back({x, y});
        x += std::fabs(d(rng)) * 0.3f;
        y += d(rng);
    }
    return out;
}

std::vector<std::pair<float, float>> scattered(std::uint32_t seed, std::size_t n, float w, float h) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ux(-10.0f, w + 10.0f), uy(-10.0f, h + 10.0f);
    std::vector<std::pair<float, float>> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({ux(rng), uy(rng)});
    return out;
}

// The centres of a dense line's stamps: a fast wave sweeping up and down
// while x creeps right, a few dozen samples per pixel column, each segment
// stamped one pixel apart. Most stamps retrace covered ground and add a pixel
// or two at the stroke's edge.
std::vector<std::pair<float, float>> dense_sweep(std::size_t n, float per_px, float height, float x, float y) {
    std::vector<std::pair<float, float>> out;
    float px = x, py = y;
    for (std::size_t i = 1; i <= n; ++i) {
        const float qx = x + static_cast<float>(i) / per_px;
        const float qy = y + height * std::sin(static_cast<float>(i) * 0.37f) + 0.02f * static_cast<float>(i % 7);
        const float k = std::max(1.0f, std::ceil(std::max(std::fabs(qx - px), std::fabs(qy - py))));
        for (float j = 0.0f; j <= k; ++j) out.push_back({px + (qx - px) * j / k, py + (qy - py) * j / k});
        px = qx, py = qy;
    }
    return out;
}

std::vector<StampCase> stamp_cases() {
    return {
        {"dense sweep r0.5", 0.5f, dense_sweep(1500, 40.0f, 8.0f, 5.0f, 20.0f), std::nullopt},
        {"dense sweep r1", 1.0f, dense_sweep(1500, 40.0f, 12.0f, 5.0f, 20.0f), std::nullopt},
        {"dense sweep r1.37 clipped", 1.37f, dense_sweep(1500, 25.0f, 15.0f, -2.0f, 20.0f), ClipRect{3, 6, 55, 31}},
        {"dense sweep r3.5", 3.5f, dense_sweep(1200, 30.0f, 10.0f, 8.0f, 18.0f), std::nullopt},
        {"dense sweep r10", 10.0f, dense_sweep(800, 20.0f, 6.0f, 10.0f, 20.0f), std::nullopt},
        {"dense sweep r23.9", 23.9f, dense_sweep(400, 10.0f, 9.0f, 20.0f, 20.0f), std::nullopt},
        {"dense sweep r26 clipped", 26.0f, dense_sweep(400, 10.0f, 9.0f, 20.0f, 20.0f), ClipRect{4, 2, 50, 35}},
        {"scattered small", 0.5f, scattered(1, 400, 60, 40), std::nullopt},
        {"scattered thin", 0.75f, scattered(2, 400, 60, 40), std::nullopt},
        {"scattered r2.5", 2.5f, scattered(3, 300, 60, 40), std::nullopt},
        {"scattered r7.2 clipped", 7.2f, scattered(4, 300, 60, 40), ClipRect{5, 3, 50, 33}},
        {"dense walk r4", 4.0f, random_walk(5, 3000, 0.01f, 5.0f, 20.0f), std::nullopt},
        {"walk r1", 1.0f, random_walk(6, 3000, 0.2f, 0.0f, 20.0f), ClipRect{2, 2, 57, 37}},
        {"walk r4 steps", 4.0f, random_walk(7, 3000, 0.45f, -3.0f, 20.0f), std::nullopt},
        {"heavy overdraw", 3.0f, scattered(8, 5000, 30, 20), std::nullopt},
        {"repeated centre", 2.0f, std::vector<std::pair<float, float>>(50, {10.25f, 10.75f}), std::nullopt},
    };
}

TEST(DiscStamping, UnionMatchesFramebufferDiscs) {
    for (const auto& c : stamp_cases()) {
        SCOPED_TRACE(c.name);
        Framebuffer fast(60, 40), slow(60, 40);
        fast.clip = slow.clip = c.clip;
        {
            detail::DiscUnion u(fast, RED);
            for (const auto& [x, y] : c.centres) u.stamp(x, y, c.r);
        }
        for (const auto& [x, y] : c.centres) slow.disc(x, y, 0.0f, c.r, RED);
        expect_same_frame(fast, slow);
    }
}

// A run of discs one step apart along a piece is the same pixels as its
// discs stamped one by one: steep runs (worked row by row) and others, on
// empty ground and over discs already stamped, cut by a clip rectangle.
TEST(DiscStamping, StepsMatchFramebufferDiscs) {
    struct Case {
        const char* name;
        float r;
        double dx_max, dy_max;
        std::optional<ClipRect> clip;
        bool ground;  // discs stamped before the runs
    };
    const Case cases[] = {
        {"steep r0.5", 0.5f, 1.0, 30.0, std::nullopt, false},
        {"steep r1", 1.0f, 1.0, 30.0, std::nullopt, false},
        {"steep r1 over ground", 1.0f, 1.0, 20.0, std::nullopt, true},
        {"steep r1.37 clipped", 1.37f, 1.0, 40.0, ClipRect{6, 4, 50, 30}, true},
        {"steep r4", 4.0f, 1.0, 25.0, std::nullopt, true},
        {"steep r12 clipped", 12.0f, 1.0, 25.0, ClipRect{3, 8, 44, 33}, false},
        {"steep r24", 24.0f, 1.0, 25.0, std::nullopt, true},
        {"steep r26 (no masks)", 26.0f, 1.0, 20.0, std::nullopt, false},
        {"shallow r2", 2.0f, 25.0, 1.0, std::nullopt, true},
        {"slanted r1.5", 1.5f, 12.0, 9.0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> ux(-5.0, 65.0), uy(-5.0, 45.0), u(-1.0, 1.0);
        Framebuffer fast(60, 40), slow(60, 40);
        fast.clip = slow.clip = c.clip;
        {
            detail::DiscUnion un(fast, RED);
            if (c.ground)
                for (const auto& [x, y] : scattered(3, 60, 60, 40)) {
                    un.stamp(x, y, c.r);
                    slow.disc(x, y, 0.0f, c.r, RED);
                }
            for (int i = 0; i < 40; ++i) {
                const double ax = ux(rng), ay = uy(rng), dx = u(rng) * c.dx_max, dy = u(rng) * c.dy_max;
                const double k = std::max(1.0, std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
                un.stamp_steps(ax, ay, dx, dy, k, c.r);
                for (double j = 0.0; j <= k; ++j)
                    slow.disc(static_cast<float>(ax + dx * j / k), static_cast<float>(ay + dy * j / k), 0.0f, c.r, RED);
            }
        }
        expect_same_frame(fast, slow);
    }
}

// A box the union calls covered must be: no disc centred anywhere in it adds
// a pixel. Tall boxes, boxes wider than one 64-bit row word and clipped
// frames take different row paths.
TEST(DiscStamping, CoveredBoxesGainNothing) {
    struct Case {
        const char* name;
        float r;
        double x0, y0, x1, y1;
        std::optional<ClipRect> clip;
    };
    const Case cases[] = {
        {"tall narrow", 3.0f, 20.0, 5.0, 22.5, 30.0, std::nullopt},
        {"short", 1.0f, 10.2, 12.7, 11.9, 13.1, std::nullopt},
        {"wider than a word", 2.5f, 2.0, 10.0, 70.0, 14.0, std::nullopt},
        {"clipped", 7.2f, 30.0, 2.0, 33.0, 35.0, ClipRect{25, 5, 38, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = [&](auto&& f) {
            for (int i = 0; i <= 24; ++i)
                for (int j = 0; j <= 24; ++j)
                    f(static_cast<float>(c.x0 + (c.x1 - c.x0) * i / 24.0),
                      static_cast<float>(c.y0 + (c.y1 - c.y0) * j / 24.0), j);
        };
        // Nothing stamped, the box's own discs (at the edge of covered),
        // wider discs over it (surely covered) and wider discs with a band
        // across the middle left out.
        for (int stage = 0; stage < 4; ++stage) {
            SCOPED_TRACE(stage);
            Framebuffer fb(80, 40);
            fb.clip = c.clip;
            bool covered;
            {
                detail::DiscUnion u(fb, RED);
                if (stage > 0)
                    grid([&](float x, float y, int j) {
                        if (stage != 3 || j < 9 || j > 15) u.stamp(x, y, stage == 1 ? c.r : c.r + 1.5f);
                    });
                covered = u.covers_box(c.x0, c.y0, c.x1, c.y1, c.r);
            }
            if (stage == 0) {
                EXPECT_FALSE(covered);
            }
            if (stage == 2) {
                EXPECT_TRUE(covered);
            }
            if (!covered) continue;
            Framebuffer more = fb;
            grid([&](float x, float y, int) { more.disc(x, y, 0.0f, c.r, RED); });
            std::mt19937 rng(7);
            std::uniform_real_distribution<double> ux(c.x0, c.x1), uy(c.y0, c.y1);
            for (int i = 0; i < 200; ++i)
                more.disc(static_cast<float>(ux(rng)), static_cast<float>(uy(rng)), 0.0f, c.r, RED);
            expect_same_frame(more, fb);
        }
    }
}

TEST(DiscStamping, StamperKeepsPerDiscColoursInOrder) {
    for (const auto& c : stamp_cases()) {
        SCOPED_TRACE(c.name);
        Framebuffer fast(60, 40), slow(60, 40);
        fast.clip = slow.clip = c.clip;
        detail::DiscStamper st(fast);
        for (std::size_t i = 0; i < c.centres.size(); ++i) {
            const Rgb col = (i / 3) % 2 ? RED : BLUE;  // runs of three share a colour
            st.stamp(c.centres[i].first, c.centres[i].second, c.r, col);
            slow.disc(c.centres[i].first, c.centres[i].second, 0.0f, c.r, col);
        }
        expect_same_frame(fast, slow);
    }
}

// Discs far wider than the frame, with centres far outside it or rims
// crossing it, must give the pixels of the plain primitive, whose candidate
// box is cut to the frame first.
TEST(DiscStamping, WideDiscsMatchFramebufferDiscs) {
    struct Disc {
        float x, y, r;
    };
    struct Case {
        const char* name;
        std::vector<Disc> discs;
        std::optional<ClipRect> clip;
    };
    const float F32_MAX = std::numeric_limits<float>::max();
    const Case cases[] = {
        {"just past the skip radius", {{30.25f, 20.75f, 1000.5f}}, std::nullopt},
        {"rim down the frame", {{-5000.25f, 20.5f, 5030.7f}}, std::nullopt},
        {"rim across the frame, clipped", {{30.3f, -1e6f, 1000025.5f}}, ClipRect{5, 3, 50, 33}},
        {"radius past the i32 range", {{30.2f, 19.6f, 3e9f}}, std::nullopt},
        {"centre and radius past the i32 range", {{-3e9f, 20.0f, 3.0000003e9f}}, std::nullopt},
        {"far centre that misses", {{1e12f, 20.0f, 5e11f}}, std::nullopt},
        {"largest radius", {{10.0f, 10.0f, F32_MAX}}, ClipRect{5, 3, 50, 33}},
        {"wide and small in turn",
         {{12.5f, 8.5f, 2.5f}, {-1e10f, 7.0f, 1e10f + 2048.0f}, {40.0f, 30.0f, 3.0f}, {30.0f, 20.0f, 1e10f}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer uni(60, 40), per(60, 40), slow(60, 40);
        uni.clip = per.clip = slow.clip = c.clip;
        {
            detail::DiscUnion u(uni, RED);
            for (const Disc& d : c.discs) u.stamp(d.x, d.y, d.r);
        }
        detail::DiscStamper st(per);
        for (std::size_t i = 0; i < c.discs.size(); ++i) {
            const Disc& d = c.discs[i];
            const Rgb col = i % 2 ? BLUE : RED;
            st.stamp(d.x, d.y, d.r, col);
            slow.disc(d.x, d.y, 0.0f, d.r, col);
        }
        expect_same_frame(per, slow);
        Framebuffer slow_red(60, 40);
        slow_red.clip = c.clip;
        for (const Disc& d : c.discs) slow_red.disc(d.x, d.y, 0.0f, d.r, RED);
        expect_same_frame(uni, slow_red);
    }
}

TEST(DiscStamping, ThinLineMatchesFramebufferLine) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> p(-20.0f, 80.0f), d(-3.0f, 3.0f);
    Framebuffer fast(60, 40), slow(60, 40);
    fast.clip = slow.clip = ClipRect{1, 1, 58, 38};
    detail::ThinLine line(fast, RED);
    float x = 10.0f, y = 10.0f;
    for (int i = 0; i < 3000; ++i) {
        // Mostly short steps, now and then a long jump across the frame.
        const float nx = i % 97 == 0 ? p(rng) : x + d(rng);
        const float ny = i % 89 == 0 ? p(rng) : y + d(rng);
        line.segment(x, y, nx, ny);
        slow.line({x, y, 0.0f}, {nx, ny, 0.0f}, RED);
        x = nx, y = ny;
    }
    expect_same_frame(fast, slow);
}

// ---- error bars ---------------------------------------------------------------------

// Identity-like mapping: pixel x = value, pixel y = 100 - value.
AxisMap plain_map() {
    AxisMap m;
    m.sx = 1.0, m.ox = 0.0, m.sy = -1.0, m.oy = 100.0;
    m.x_floor = m.y_floor = -std::numeric_limits<double>::infinity();
    return m;
}

TEST(ErrorBars, BarsAndCapsAtTextScales) {
    struct Case {
        const char* name;
        std::int32_t s;
        std::int32_t cap;
    };
    for (const Case c : {Case{"scale 1", 1, 2}, Case{"scale 2", 2, 4}, Case{"scale 3", 3, 6}}) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(120, 120);
        draw_error_bars(fb, plain_map(), ErrBar{5.0, 10.0}, ErrBar{3.0, 8.0}, c.s, RED, 50.0, 50.0);
        Pixels want;
        // y bar: column 50 from y(58) = 42 to y(47) = 53, caps on rows 42 and 53.
        for (int y = 42; y <= 53; ++y) want.insert({50, y});
        for (int x = 50 - c.cap; x <= 50 + c.cap; ++x) want.insert({x, 42}), want.insert({x, 53});
        // x bar: row 50 from 45 to 60, caps on columns 45 and 60.
        for (int x = 45; x <= 60; ++x) want.insert({x, 50});
        for (int y = 50 - c.cap; y <= 50 + c.cap; ++y) want.insert({45, y}), want.insert({60, y});
        EXPECT_EQ(pixels_of(fb, RED), want);
    }
}

// A point far off the frame maps to a pixel saturated at the i32 range; its
// caps must stay there instead of wrapping round into the frame.
TEST(ErrorBars, PointsFarOffTheFrameDrawOnlyWhatReachesIt) {
    struct Case {
        const char* name;
        double x, y;
        std::optional<ErrBar> x_bar, y_bar;
        Pixels want;
    };
    Pixels across;  // row 50 (y = 50) from edge to edge
    for (int x = 0; x < 120; ++x) across.insert({x, 50});
    const Case cases[] = {
        {"far right, y bar", 1e12, 50.0, std::nullopt, ErrBar{5.0, 5.0}, {}},
        {"far left, y bar", -1e12, 50.0, std::nullopt, ErrBar{5.0, 5.0}, {}},
        {"far above, x bar", 50.0, 1e12, ErrBar{5.0, 5.0}, std::nullopt, {}},
        {"far below, x bar", 50.0, -1e12, ErrBar{5.0, 5.0}, std::nullopt, {}},
        {"far left, x bar across the frame", -1e12, 50.0, ErrBar{0.0, 2e12}, ErrBar{5.0, 5.0}, across},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(120, 120);
        draw_error_bars(fb, plain_map(), c.x_bar, c.y_bar, 2, RED, c.x, c.y);
        EXPECT_EQ(pixels_of(fb, RED), c.want);
    }
}

TEST(ErrorBars, LogAxisSendsNonPositiveEndToTheFloor) {
    AxisMap m = plain_map();
    m.y_log = true;
    m.y_floor = -1.0;  // pixel y of the floor: 100 - (-1) = 101
    m.sy = -10.0;
    Framebuffer fb(120, 120);
    draw_error_bars(fb, m, std::nullopt, ErrBar{5.0, 0.0}, 1, RED, 50.0, 1.0);  // 1 - 5 < 0
    const Pixels got = pixels_of(fb, RED);
    EXPECT_TRUE(got.count({50, 100}));  // y = 1 -> unit 0 -> pixel 100
    EXPECT_TRUE(got.count({50, 110}));  // lower end on the floor: 100 + 10
    EXPECT_TRUE(got.count({48, 110}));  // its cap
}

// ---- series through the 2D pass -------------------------------------------------------

// A plot with fixed ranges and no chrome in the way: the trace's pixels are
// exactly those in its colour.
Plot fixed_plot(std::pair<double, double> xr, std::pair<double, double> yr) {
    Plot p;
    p.x_range = xr;
    p.y_range = yr;
    return p;
}

// The plain rule for a line: every pair of consecutive finite points joined
// by the path of its step mode, each segment stamped with discs one pixel
// apart (or one-pixel lines for thin strokes), inside the clip rectangle.
Framebuffer reference_line(const Plot& p, std::size_t w, std::size_t h, const Line2d& t) {
    const Layout2d l = layout_2d(p, w, h);
    Framebuffer fb(w, h);
    fb.clip = ClipRect{l.x0 + 1, l.y0 + 1, l.x1 - 1, l.y1 - 1};
    const float r = std::max(t.width * static_cast<float>(l.scale) * 0.5f, 0.5f);
    const auto piece = [&](double ax, double ay, double bx, double by) {
        if (ax == bx && ay == by) return;
        if (r <= 0.75f) {
            fb.line({static_cast<float>(ax), static_cast<float>(ay), 0.0f},
                    {static_cast<float>(bx), static_cast<float>(by), 0.0f}, t.color);
            return;
        }
        const double k = std::max(1.0, std::ceil(std::max(std::fabs(bx - ax), std::fabs(by - ay))));
        // Discs centred more than r + 1 outside the frame write nothing:
        // only steps j0..j1, whose centres can reach it, are visited (data
        // billions of pixels away would take forever otherwise).
        double j0 = 0.0, j1 = k;
        const auto reaching = [&](double a, double d, double size) {
            const double lo = -static_cast<double>(r) - 2.0, hi = size - lo;
            if (d == 0.0) {
                if (a < lo || a > hi) j0 = 1.0, j1 = 0.0;
                return;
            }
            const double u = (lo - a) * k / d, v = (hi - a) * k / d;
            j0 = std::max(j0, std::floor(std::min(u, v)) - 1.0);
            j1 = std::min(j1, std::ceil(std::max(u, v)) + 1.0);
        };
        reaching(ax, bx - ax, static_cast<double>(w));
        reaching(ay, by - ay, static_cast<double>(h));
        for (double j = j0; j <= j1; ++j)
            fb.disc(static_cast<float>(ax + (bx - ax) * j / k), static_cast<float>(ay + (by - ay) * j / k), 0.0f, r,
                    t.color);
    };
    for (std::size_t i = 1; i < std::min(t.xs.size(), t.ys.size()); ++i) {
        const double ax = l.map.x_px(t.xs[i - 1]), ay = l.map.y_px(t.ys[i - 1]);
        const double bx = l.map.x_px(t.xs[i]), by = l.map.y_px(t.ys[i]);
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) continue;
        switch (t.step) {
            case StepMode::Linear:
                piece(ax, ay, bx, by);
                break;
            case StepMode::Pre:
                piece(ax, ay, ax, by), piece(ax, by, bx, by);
                break;
            case StepMode::Post:
                piece(ax, ay, bx, ay), piece(bx, ay, bx, by);
                break;
            case StepMode::Mid: {
                const double m = (ax + bx) / 2.0;
                piece(ax, ay, m, ay), piece(m, ay, m, by), piece(m, by, bx, by);
                break;
            }
        }
    }
    return fb;
}

TEST(Line2d, MatchesThePlainStampingRule) {
    struct Case {
        const char* name;
        std::size_t w, h;
        float width;
        StepMode step;
        float jitter;
    };
    const Case cases[] = {
        {"thin at scale 1", 400, 200, 1.0f, StepMode::Linear, 2.0f},
        {"discs of radius 1 at scale 1", 400, 200, 2.0f, StepMode::Linear, 2.0f},
        {"dense thick at scale 2", 800, 480, 2.0f, StepMode::Linear, 0.05f},
        {"noisy thick at scale 2", 800, 480, 3.0f, StepMode::Linear, 3.0f},
        {"pre steps", 800, 480, 2.0f, StepMode::Pre, 1.0f},
        {"post steps", 400, 200, 1.0f, StepMode::Post, 1.0f},
        {"mid steps", 800, 480, 2.0f, StepMode::Mid, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = fixed_plot({0.0, 100.0}, {-30.0, 30.0});
        std::mt19937 rng(42);
        std::normal_distribution<float> d(0.0f, c.jitter);
        std::vector<float> xs, ys;
        float y = 0.0f;
        for (int i = 0; i < 3000; ++i) {
            xs.push_back(static_cast<float>(i) * 0.04f - 10.0f);  // starts left of the range
            ys.push_back(y);
            y = std::clamp(y + d(rng), -40.0f, 40.0f);  // now and then beyond the range
        }
        ys[1500] = std::numeric_limits<float>::quiet_NaN();
        const auto h = p.add_step2d(xs, ys, INK, c.width, c.step, std::nullopt, YAxis::Y);
        const Framebuffer got = vexlor_testing::render(p, c.w, c.h);
        const Framebuffer want = reference_line(p, c.w, c.h, *p.traces[h].as<Line2d>());
        EXPECT_EQ(pixels_of(got, INK), pixels_of(want, INK));
    }
}

// Dense lines, dozens of samples per pixel column sweeping up and down (the
// stroke retraces its own ground all the time), against the plain rule: any
// width from hairline to wide, gaps, log axes, at scale 1 and 2.
TEST(Line2d, DenseLinesMatchThePlainStampingRule) {
    struct Case {
        const char* name;
        std::size_t w, h;
        float width;
        bool y_log;
    };
    const Case cases[] = {
        {"hairline", 400, 240, 0.5f, false},
        {"thin", 400, 240, 1.0f, false},
        {"width 2", 400, 240, 2.0f, false},
        {"width 2 at scale 2", 800, 480, 2.0f, false},
        {"width 3 on a log axis", 400, 240, 3.0f, true},
        {"width 5", 400, 240, 5.0f, false},
        {"width 20", 400, 240, 20.0f, false},
        {"width 8 at scale 2 on a log axis", 800, 480, 8.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = fixed_plot({0.0, 100.0}, {0.5, 3.5});
        p.y_log = c.y_log;
        std::vector<float> xs, ys;
        for (int i = 0; i < 12000; ++i) {
            xs.push_back(static_cast<float>(i) / 120.0f);
            ys.push_back(2.0f + std::sin(static_cast<float>(i) * 0.002f) +
                         0.3f * std::sin(static_cast<float>(i) * 0.37f));
        }
        for (int i = 4000; i < 4040; ++i) ys[static_cast<std::size_t>(i)] = std::numeric_limits<float>::quiet_NaN();
        ys[7000] = -1.0f;  // nothing on a log axis
        const auto h = p.add_line2d(xs, ys, INK, c.width, std::nullopt, YAxis::Y);
        // Every sample stroked: the stamping's own fast paths at 30 samples a column.
        drop_column_summaries(p);
        const Framebuffer got = vexlor_testing::render(p, c.w, c.h);
        const Framebuffer want = reference_line(p, c.w, c.h, *p.traces[h].as<Line2d>());
        EXPECT_EQ(pixels_of(got, INK), pixels_of(want, INK));
    }
}

// A tiny x range puts samples billions of pixels off the frame; the
// stroke's pixels stay those of the plain rule, and no pixel arithmetic may
// overflow on the way (the sanitizer build checks float-to-int conversions).
TEST(Line2d, TinyXRangesPutSamplesFarOffTheFrame) {
    struct Case {
        const char* name;
        std::pair<double, double> x_range;
        StepMode step;
    };
    const Case cases[] = {
        {"line over 0..1e-9", {0.0, 1e-9}, StepMode::Linear},
        {"post steps over 0.5..0.5000001", {0.5, 0.5000001}, StepMode::Post},
        {"pre steps over 0.5..0.5000001", {0.5, 0.5000001}, StepMode::Pre},
        {"mid steps over 1..1.000000001", {1.0, 1.000000001}, StepMode::Mid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = fixed_plot(c.x_range, {-1.0, 3.0});
        const auto h = p.add_step2d({0.0f, 0.5f, 1.0f, 1.5f, 2.0f}, {0.0f, 1.0f, 2.0f, 1.0f, 0.0f}, INK, 2.0f, c.step,
                                    std::nullopt, YAxis::Y);
        const Framebuffer got = vexlor_testing::render(p, 800, 480);
        const Framebuffer want = reference_line(p, 800, 480, *p.traces[h].as<Line2d>());
        const Pixels drawn = pixels_of(got, INK);
        EXPECT_FALSE(drawn.empty());
        EXPECT_EQ(drawn, pixels_of(want, INK));
    }
}

TEST(Line2d, StaysOnePixelInsideThePlotRectangle) {
    Plot p = fixed_plot({0.0, 10.0}, {0.0, 10.0});
    p.add_line2d({-100.0f, 100.0f}, {5.0f, 5.0f}, INK, 4.0f, std::nullopt, YAxis::Y);  // far past both sides
    p.add_line2d({5.0f, 5.0f}, {-100.0f, 100.0f}, INK, 4.0f, std::nullopt, YAxis::Y);
    const Framebuffer fb = vexlor_testing::render(p, 400, 300);
    const Layout2d l = layout_2d(p, 400, 300);
    const Pixels got = pixels_of(fb, INK);
    ASSERT_FALSE(got.empty());
    int x_lo = 1 << 30, x_hi = -1, y_lo = 1 << 30, y_hi = -1;
    for (const auto& [x, y] : got)
        x_lo = std::min(x_lo, x), x_hi = std::max(x_hi, x), y_lo = std::min(y_lo, y), y_hi = std::max(y_hi, y);
    EXPECT_EQ(x_lo, l.x0 + 1);
    EXPECT_EQ(x_hi, l.x1 - 1);
    EXPECT_EQ(y_lo, l.y0 + 1);
    EXPECT_EQ(y_hi, l.y1 - 1);
    EXPECT_EQ(fb.pixel(static_cast<std::size_t>(l.x0), static_cast<std::size_t>(l.map.y_px(5.0) + 0.5)), p.frame);
}

// A stroke far wider than the frame covers all of the plot's inside, in
// bounded time, whatever the width (one that overflows to infinity too).
TEST(Line2d, HugeWidthsCoverThePlot) {
    const float INF = std::numeric_limits<float>::infinity();
    for (const float width : {3e3f, 1e10f, 3e38f, std::numeric_limits<float>::max(), INF}) {
        SCOPED_TRACE(width);
        Plot p = fixed_plot({0.0, 10.0}, {0.0, 10.0});
        // From far outside the plot to the middle of it.
        p.add_line2d({-1e9f, 5.0f}, {5.0f, 5.0f}, INK, width, std::nullopt, YAxis::Y);
        const Framebuffer fb = vexlor_testing::render(p, 120, 90);
        const Layout2d l = layout_2d(p, 120, 90);
        Pixels inside;
        for (int y = l.y0 + 1; y <= l.y1 - 1; ++y)
            for (int x = l.x0 + 1; x <= l.x1 - 1; ++x) inside.insert({x, y});
        EXPECT_EQ(pixels_of(fb, INK), inside);
    }
}

// A piece from a point 1e30 pixels off the frame has more steps than f64
// can count; the part that can reach the frame is stamped on its own, and
// in its place (computing it from the far end would cancel it away).
TEST(Line2d, PiecesFromFarOffKeepTheirPlace) {
    struct Case {
        const char* name;
        float far_x, far_y;
    };
    const Case cases[] = {{"from the left", -1e29f, 5.3f}, {"from below left", -1e29f, -1e29f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot p = fixed_plot({0.0, 10.0}, {0.0, 10.0});
        p.add_line2d({c.far_x, 5.0f}, {c.far_y, 5.3f}, INK, 4.0f, std::nullopt, YAxis::Y);  // radius 2
        const Framebuffer fb = vexlor_testing::render(p, 400, 200);
        const Layout2d l = layout_2d(p, 400, 200);
        const double ax = l.map.x_px(c.far_x), ay = l.map.y_px(c.far_y);
        const double bx = l.map.x_px(5.0), by = l.map.y_px(5.3);
        const Pixels got = pixels_of(fb, INK);
        // Every pixel lies within the radius of the segment (f64 is exact
        // enough for this from the near end), and the stroke reaches its end.
        for (const auto& [x, y] : got) {
            const double px = x + 0.5 - bx, py = y + 0.5 - by;
            const double ux = ax - bx, uy = ay - by, len = std::hypot(ux, uy);
            const double along = (px * ux + py * uy) / len, across = (px * uy - py * ux) / len;
            EXPECT_LE(std::fabs(across), 2.0 + 1e-3) << "pixel " << x << ", " << y;
            EXPECT_GE(along, -2.0 - 1e-3) << "pixel " << x << ", " << y;
        }
        EXPECT_TRUE(got.count({static_cast<int>(std::floor(bx)), static_cast<int>(std::floor(by))}));
        EXPECT_GT(got.size(), 100u);
    }
}

// A width that is not a number stamps the smallest discs; the margins that
// cut a piece from far off down to what can reach the frame must not turn
// NaN with it (they would cut nothing, and the piece take forever).
TEST(Line2d, NaNWidthFromFarOffIsCutToTheFrame) {
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "x window" : "no window");
        Plot p = fixed_plot({0.0, 10.0}, {0.0, 10.0});
        if (window) p.x_window = Window{0.0, 10.0};
        p.add_line2d({-1e9f, 5.0f, 1e9f}, {5.3f, 5.3f, 5.3f}, INK, std::numeric_limits<float>::quiet_NaN(),
                     std::nullopt, YAxis::Y);
        const Framebuffer fb = vexlor_testing::render(p, 120, 90);
        const Layout2d l = layout_2d(p, 120, 90);
        const Pixels got = pixels_of(fb, INK);
        EXPECT_FALSE(got.empty());
        for (const auto& [x, y] : got) {
            EXPECT_TRUE(x > l.x0 && x < l.x1 && y > l.y0 && y < l.y1) << "pixel " << x << ", " << y;
        }
    }
}

TEST(Line2d, MidStepTurnsHalfwayBetweenTheSamples) {
    Plot p = fixed_plot({-1.0, 3.0}, {-1.0, 5.0});
    p.add_step2d({0.0f, 2.0f}, {0.0f, 4.0f}, INK, 1.0f, StepMode::Mid, std::nullopt, YAxis::Y);
    const Framebuffer fb = vexlor_testing::render(p, 400, 200);  // scale 1: one-pixel lines
    const Layout2d l = layout_2d(p, 400, 200);
    const int mx = round_i32(l.map.x_px(1.0));
    const int y_lo = round_i32(l.map.y_px(0.0)), y_hi = round_i32(l.map.y_px(4.0));
    const Pixels got = pixels_of(fb, INK);
    for (int y = y_hi; y <= y_lo; ++y) EXPECT_TRUE(got.count({mx, y})) << "row " << y;
    EXPECT_TRUE(got.count({round_i32(l.map.x_px(0.0)), y_lo}));
    EXPECT_TRUE(got.count({round_i32(l.map.x_px(2.0)), y_hi}));
    EXPECT_FALSE(got.count({mx + 3, (y_lo + y_hi) / 2}));  // nothing but the vertical between the turns
}

TEST(Line2d, DashesGapsAndRestartAfterABreak) {
    const auto render = [](std::vector<float> xs, std::vector<float> ys, std::optional<std::pair<float, float>> dash) {
        Plot p = fixed_plot({0.0, 100.0}, {0.0, 10.0});
        const auto h = p.add_line2d(std::move(xs), std::move(ys), INK, 2.0f, std::nullopt, YAxis::Y);
        p.traces[h].as<Line2d>()->dash = dash;
        return pixels_of(vexlor_testing::render(p, 800, 480), INK);
    };
    const std::vector<float> xs{10.0f, 45.0f, 50.0f, 55.0f, 90.0f}, ys{5.0f, 5.0f, 5.0f, 5.0f, 5.0f};
    const Pixels solid = render(xs, ys, std::nullopt);
    // A zero gap, a non-positive or non-finite length: solid.
    EXPECT_EQ(render(xs, ys, std::make_pair(6.0f, 0.0f)), solid);
    EXPECT_EQ(render(xs, ys, std::make_pair(-6.0f, 3.0f)), solid);
    EXPECT_EQ(render(xs, ys, std::make_pair(std::numeric_limits<float>::infinity(), 3.0f)), solid);
    // Along the centre row the dashed line breaks into runs: 12 px on and
    // 6 px off at scale 2, the gaps narrowed by the round stroke ends.
    const Layout2d l = layout_2d(fixed_plot({0.0, 100.0}, {0.0, 10.0}), 800, 480);
    const int row = round_i32(l.map.y_px(5.0) - 0.5);
    const auto runs = [&](const Pixels& px) {
        int count = 0, prev = -10;
        for (const auto& [x, y] : px)
            if (y == row) count += x != prev + 1, prev = x;
        return count;
    };
    const Pixels dashed = render(xs, ys, std::make_pair(6.0f, 3.0f));
    EXPECT_EQ(runs(solid), 1);
    const double span = l.map.x_px(90.0) - l.map.x_px(10.0);
    EXPECT_NEAR(runs(dashed), span / 18.0, 2.0);

    // After a NaN the pattern starts afresh: the part after the break is the
    // same as a line that starts there.
    std::vector<float> broken_ys = ys;
    broken_ys[2] = std::numeric_limits<float>::quiet_NaN();
    const Pixels broken = render(xs, broken_ys, std::make_pair(6.0f, 3.0f));
    const Pixels tail = render({55.0f, 90.0f}, {5.0f, 5.0f}, std::make_pair(6.0f, 3.0f));
    Pixels broken_tail;
    const int split = round_i32(l.map.x_px(50.0));
    for (const auto& px : broken)
        if (px.first > split) broken_tail.insert(px);
    EXPECT_EQ(broken_tail, tail);
}

TEST(Scatter2d, MissingSamplesDrawNothingAndZeroOnALogAxisSitsOnTheFloor) {
    struct Case {
        const char* name;
        bool log_y;
        float y;
        bool drawn;
    };
    for (const Case c : {Case{"NaN on a linear axis", false, std::numeric_limits<float>::quiet_NaN(), false},
                         Case{"NaN on a log axis", true, std::numeric_limits<float>::quiet_NaN(), false},
                         Case{"infinity on a linear axis", false, std::numeric_limits<float>::infinity(), false},
                         Case{"zero on a log axis", true, 0.0f, true}}) {
        SCOPED_TRACE(c.name);
        Plot p;
        const auto h = p.add_scatter2d({50.0f}, {c.y}, INK, 2.0f, std::nullopt, YAxis::Y);
        auto& s = *p.traces[h].as<Scatter2d>();
        s.y_err = ErrBars{{0.5f}, std::nullopt};
        Layout2d l;
        l.x0 = 0, l.y0 = 0, l.x1 = 119, l.y1 = 119;
        AxisMap m = plain_map();
        if (c.log_y) m.y_log = true, m.y_floor = -1.0, m.sy = -10.0;  // the floor maps to row 110
        Framebuffer fb(120, 120);
        detail::draw_scatter2d(s, detail::SeriesFrame{p, h, fb, l, m, 1, false, nullptr});
        const Pixels got = pixels_of(fb, INK);
        EXPECT_EQ(!got.empty(), c.drawn);
        if (c.drawn) {
            EXPECT_TRUE(got.count({50, 110}));  // the mark on the floor
            // The bar still runs from the data value: up to 0.5 (unit -0.30,
            // row 103, with its cap), down to -0.5 (the floor).
            EXPECT_TRUE(got.count({48, 103}));
            EXPECT_TRUE(got.count({50, 105}));
        }
    }
}

TEST(Line2d, NaNOnALogAxisBreaksTheLine) {
    Plot p = fixed_plot({0.0, 4.0}, {1.0, 1000.0});
    p.y_log = true;
    p.add_line2d({0.0f, 1.0f, 2.0f, 3.0f, 4.0f},
                 {10.0f, 10.0f, std::numeric_limits<float>::quiet_NaN(), 100.0f, 100.0f}, INK, 1.0f, std::nullopt,
                 YAxis::Y);
    const Framebuffer fb = vexlor_testing::render(p, 400, 200);
    const Layout2d l = layout_2d(p, 400, 200);
    const Pixels got = pixels_of(fb, INK);
    // Nothing runs towards the floor around x = 2.
    for (const auto& [x, y] : got) {
        EXPECT_FALSE(x > round_i32(l.map.x_px(1.0)) + 1 && x < round_i32(l.map.x_px(3.0)) - 1)
            << "pixel " << x << ", " << y;
    }
}

// A mark far larger than the frame draws as one just large enough to cover
// it, in every shape and on both the one-colour and the per-point-colour
// path: exactly the pixels of size 400 here (the frame's diagonal is 150).
TEST(Scatter2d, HugeMarksDrawAsFrameCoveringOnes) {
    struct Case {
        const char* name;
        bool own_colours;
        std::optional<Shape> shape;
    };
    const Case cases[] = {
        {"one colour", false, std::nullopt}, {"own colours", true, std::nullopt},
        {"disc", true, Shape::Disc},         {"ring", false, Shape::Ring},
        {"square", true, Shape::Square},     {"triangle", true, Shape::Triangle},
        {"diamond", true, Shape::Diamond},   {"open diamond", true, Shape::DiamondOpen},
        {"dot", true, Shape::Dot},           {"star", true, Shape::Star},
    };
    const auto render = [](const Case& c, float size) {
        Plot p = fixed_plot({0.0, 10.0}, {0.0, 10.0});
        const auto h = p.add_scatter2d({1.0f, 9.0f}, {1.0f, 9.0f}, INK, 1.0f, std::nullopt, YAxis::Y);
        auto& s = *p.traces[h].as<Scatter2d>();
        if (c.own_colours) s.point_colors = std::vector<Rgb>{RED};
        s.point_sizes = std::vector<float>{1.0f, size};
        if (c.shape) s.point_shapes = std::vector<Shape>{*c.shape, *c.shape};
        return vexlor_testing::render(p, 120, 90);
    };
    const float INF = std::numeric_limits<float>::infinity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Framebuffer want = render(c, 400.0f);
        for (const float size : {3e9f, 1e10f, 1e12f, 3.4e38f, std::numeric_limits<float>::max(), INF}) {
            SCOPED_TRACE(size);
            expect_same_frame(render(c, size), want);
        }
    }
}

TEST(Scatter2d, PerPointStylesAndErrorBarRules) {
    Plot p = fixed_plot({0.0, 10.0}, {0.0, 10.0});
    const auto h = p.add_scatter2d({2.0f, 5.0f, 8.0f}, {5.0f, 5.0f, 5.0f}, INK, 2.0f, std::nullopt, YAxis::Y);
    auto& s = *p.traces[h].as<Scatter2d>();
    s.point_colors = std::vector<Rgb>{RED};          // only point 0 has its own colour
    s.point_sizes = std::vector<float>{1.0f, 4.0f};  // point 2 takes the series size
    s.point_shapes = std::vector<Shape>{Shape::Disc, Shape::Disc, Shape::Square};
    // Point 0: plus only (symmetric); point 1: minus list too short -> no bar.
    s.y_err = ErrBars{{-1.0f, 1.0f, 1.0f}, std::vector<float>{2.0f}};
    const Framebuffer fb = vexlor_testing::render(p, 800, 480);  // scale 2
    const Layout2d l = layout_2d(p, 800, 480);
    const Pixels red = pixels_of(fb, RED), ink = pixels_of(fb, INK);
    // Point 0 in its own colour with a bar from y = 3 to y = 6 (|-1| up, 2 down).
    EXPECT_TRUE(red.count({round_i32(l.map.x_px(2.0)), round_i32(l.map.y_px(6.0))}));
    EXPECT_TRUE(red.count({round_i32(l.map.x_px(2.0)), round_i32(l.map.y_px(3.0))}));
    // Point 1 has no bar: nothing in its colour far above the mark (radius 8).
    EXPECT_FALSE(ink.count({round_i32(l.map.x_px(5.0)), round_i32(l.map.y_px(5.0)) - 20}));
    // Point 2 is a square of half size 4 (size 2 x scale 2): its corner is set.
    const double cx = l.map.x_px(8.0), cy = l.map.y_px(5.0);
    EXPECT_TRUE(ink.count({static_cast<int>(std::floor(cx + 3.2)), static_cast<int>(std::floor(cy + 3.2))}));
}

}  // namespace
}  // namespace vexlor_core

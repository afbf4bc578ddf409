// The overview summary kept with a 2D series: appended in any pieces it is
// the summary of the whole series made at once, run merges included.
#include "model/overview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "vexlor_core/parallel.hpp"

namespace vexlor_core {
namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

void expect_same(const Overview& got, const Overview& want) {
    EXPECT_EQ(got.bucket, want.bucket);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.lo, want.lo);
    EXPECT_EQ(got.hi, want.hi);
    EXPECT_EQ(got.lo_at, want.lo_at);
    EXPECT_EQ(got.hi_at, want.hi_at);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.rows, want.rows);
}

TEST(Overview, AppendedInPiecesIsTheWholeSummary) {
    // Past 8192 runs of 64 samples the runs merge pairwise; the pieces cross
    // run ends and merges anywhere, with NaN and infinite samples about.
    const std::size_t n = 1200000;
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> xs(n), ys(n);
    float y = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        y += u(rng) - 0.5f;
        xs[i] = u(rng) < 0.0005f ? NaNf : static_cast<float>(i);
        ys[i] = u(rng) < 0.0005f ? std::numeric_limits<float>::infinity() : y;
    }
    struct Case {
        const char* name;
        detail::OverviewKind kind;
        std::size_t most;  // largest piece
    };
    const Case cases[] = {
        {"line, small pieces", detail::OverviewKind::Line, 3000},
        {"line, big pieces", detail::OverviewKind::Line, 400000},
        {"scatter", detail::OverviewKind::Scatter, 60000},
        {"bars", detail::OverviewKind::Bar, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_int_distribution<std::size_t> piece(1, c.most);
        Overview o;
        for (std::size_t at = 0; at < n;) {
            at = std::min(n, at + piece(rng));
            // The y list may run ahead of x: only pairs count.
            detail::extend_overview(o, std::span(xs).first(at), std::span(ys).first(std::min(n, at + 5)), c.kind);
            if (at == n || at % 7 == 0) {
                SCOPED_TRACE(at);
                expect_same(o, detail::overview_of(std::span(xs).first(at), std::span(ys).first(at), c.kind));
            }
        }
        EXPECT_LE(o.lo.size(), Overview::MAX);
        EXPECT_GT(o.lo.size(), Overview::MAX / 2);
    }
}

TEST(Overview, RunsHoldTheirExtremesInOrder) {
    struct Case {
        const char* name;
        detail::OverviewKind kind;
        std::vector<float> ys;
        float lo, hi;
        std::uint16_t lo_at, hi_at;
        std::uint8_t flags;
        std::uint64_t rows;
    };
    const std::uint8_t F = Overview::FINITE, L = Overview::LOW_FIRST;
    const Case cases[] = {
        {"falling", detail::OverviewKind::Line, {3, 2, 1}, 1, 3, 2, 0, F, 0},
        {"rising", detail::OverviewKind::Line, {1, 2, 3}, 1, 3, 0, 2, F | L, 0},
        {"ties keep the first", detail::OverviewKind::Line, {2, 5, 1, 5, 1}, 1, 5, 2, 1, F, 0},
        {"a NaN", detail::OverviewKind::Line, {1, NaNf, 3}, 1, 3, 0, 2, L, 0},
        {"nothing finite", detail::OverviewKind::Line, {NaNf, NaNf}, INFINITY, -INFINITY, 0, 0, 0, 0},
        {"bars reach 0", detail::OverviewKind::Bar, {3, 2}, 0, 3, 0, 0, F, 0},
        {"negative bars", detail::OverviewKind::Bar, {-3, -1}, -3, 0, 0, 0, F, 0},
        {"scatter 64ths",
         detail::OverviewKind::Scatter,
         {0, 64, 1, 63.5f},
         0,
         64,
         0,
         1,
         F | L,
         (1ull << 0) | (1ull << 1) | (1ull << 63)},
        {"scatter of one value", detail::OverviewKind::Scatter, {7, 7}, 7, 7, 0, 0, F, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> xs(c.ys.size(), 1.0f);
        const Overview o = detail::overview_of(xs, c.ys, c.kind);
        ASSERT_EQ(o.lo.size(), 1u);
        EXPECT_EQ(o.lo[0], c.lo);
        EXPECT_EQ(o.hi[0], c.hi);
        EXPECT_EQ(o.lo_at[0], c.lo_at);
        EXPECT_EQ(o.hi_at[0], c.hi_at);
        EXPECT_EQ(o.flags[0], c.flags);
        if (c.kind == detail::OverviewKind::Scatter) {
            EXPECT_EQ(o.rows[0], c.rows);
        }
    }
}

// Series of n pairs, each trying one thing the lanes could get wrong.
using Make = std::function<void(std::size_t i, std::mt19937& rng, float& x, float& y)>;

TEST(Overview, LanesAreThePlainPass) {
    // Runs of 64 samples and more in four lanes against one pair after
    // another: ties whose first occurrence must win (zeros of both signs
    // among them), pairs that are not finite in x or y, falling runs, y on
    // exact 64ths of a run, runs of one value; lengths about the ends of
    // four-lane steps, runs, pieces on the pool and the first merge.
    constexpr float INFf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Make make;
    };
    const Case cases[] = {
        {"noisy sine",
         [](std::size_t i, std::mt19937& rng, float& x, float& y) {
             x = static_cast<float>(i);
             y = std::sin(x * 1e-3f) + 0.1f * std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
         }},
        {"few values, zeros of both signs, NaN and infinities",
         [](std::size_t, std::mt19937& rng, float& x, float& y) {
             const float pick[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.0f, -0.0f, NaNf, INFf, -INFf, 1e30f};
             std::uniform_int_distribution<std::size_t> at(0, std::size(pick) - 1);
             const std::size_t k = at(rng);
             x = k == 8 && at(rng) < 6 ? NaNf : 1.0f;
             y = pick[k];
         }},
        {"falling", [](std::size_t i, std::mt19937&, float& x, float& y) { x = 1.0f, y = -static_cast<float>(i); }},
        {"exact 64ths",
         [](std::size_t i, std::mt19937& rng, float& x, float& y) {
             x = static_cast<float>(i);
             y = static_cast<float>(std::uniform_int_distribution<int>(0, 64)(rng)) * 0.25f;
         }},
        {"one value, rare NaN x",
         [](std::size_t i, std::mt19937&, float& x, float& y) {
             x = i % 997 == 5 ? NaNf : 0.0f;
             y = i % 3 == 0 ? -0.0f : 0.0f;
         }},
        {"huge and tiny", [](std::size_t i, std::mt19937& rng, float& x, float& y) {
             const float pick[] = {3e38f, -3e38f, 1e-45f, -1e-45f, 1e-38f, 0.0f};
             x = static_cast<float>(i);
             y = pick[std::uniform_int_distribution<std::size_t>(0, std::size(pick) - 1)(rng)];
         }}};
    const std::size_t lengths[] = {0, 1, 3, 4, 5, 63, 64, 65, 131, 2 * 65536 - 1, 2 * 65536 + 3, 8192 * 64 + 5};
    const detail::OverviewKind kinds[] = {detail::OverviewKind::Line, detail::OverviewKind::Scatter,
                                          detail::OverviewKind::Bar};
    const unsigned before = worker_threads();
    std::mt19937 rng(21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t n : lengths) {
            SCOPED_TRACE(n);
            std::vector<float> xs(n), ys(n);
            for (std::size_t i = 0; i < n; ++i) c.make(i, rng, xs[i], ys[i]);
            for (const detail::OverviewKind kind : kinds) {
                SCOPED_TRACE(static_cast<int>(kind));
                const Overview want = detail::overview_of_plain(xs, ys, kind);
                for (const unsigned threads : {1u, 4u}) {
                    SCOPED_TRACE(threads);
                    set_worker_threads(threads);
                    const Overview got = detail::overview_of(xs, ys, kind);
                    expect_same(got, want);
                    // The bits of the ends too: a zero's sign is the first occurrence's.
                    for (std::size_t j = 0; j < got.lo.size() && j < want.lo.size(); ++j) {
                        ASSERT_EQ(std::signbit(got.lo[j]), std::signbit(want.lo[j])) << j;
                        ASSERT_EQ(std::signbit(got.hi[j]), std::signbit(want.hi[j])) << j;
                    }
                }
            }
        }
    }
    set_worker_threads(before);
}

}  // namespace
}  // namespace vexlor_core

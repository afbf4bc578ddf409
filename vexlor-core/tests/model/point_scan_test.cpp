// The one-pass extent of a 3D point list against taking its points one
// after another: the same bits, signed zeros included, and the same count,
// per axis (markers, nodes) and per point (line and mesh vertices), for data
// that trips lanes and pieces (NaN, infinities, zeros of both signs, a break
// in one piece only) and lengths about the ends of four-point steps and
// pieces, on one thread or several.
#include "model/point_scan.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "vexlor_core/parallel.hpp"

namespace vexlor_core {
namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float INFf = std::numeric_limits<float>::infinity();
constexpr std::size_t PIECE = std::size_t{1} << 16;  // the pass's piece of work

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

using Make = std::function<std::vector<P3>(std::size_t n, std::mt19937& rng)>;

std::vector<P3> helix(std::size_t n, std::mt19937&) {
    std::vector<P3> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * 0.01f;
        p[i] = {std::cos(t), std::sin(t), t};
    }
    return p;
}

// Coordinates from a small set with zeros of both signs, NaN and
// infinities, so that ties, zero ends and missing coordinates meet every
// lane and piece.
std::vector<P3> adversarial(std::size_t n, std::mt19937& rng) {
    const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, NaNf, INFf, -INFf, 0.0f, -0.0f};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    std::vector<P3> p(n);
    for (P3& q : p) q = {pool[pick(rng)], pool[pick(rng)], pool[pick(rng)]};
    return p;
}

// Finite zeros of one sign everywhere, the other sign first only at the
// very end or behind a break: a line's extent must take the first zero of a
// point that counts whole.
std::vector<P3> zeros_late(std::size_t n, std::mt19937&) {
    std::vector<P3> p(n, P3{1.0f, -1.0f, 0.0f});
    if (n > 0) p[n - 1] = {-0.0f, 0.0f, -0.0f};
    if (n > 2) p[n / 2] = {0.0f, -0.0f, NaNf};
    return p;
}

// A line with one break (a NaN coordinate) in a random place.
std::vector<P3> one_break(std::size_t n, std::mt19937& rng) {
    std::vector<P3> p = helix(n, rng);
    if (n > 0) p[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)][1] = NaNf;
    return p;
}

TEST(PointScan, OnePassIsThePointByPointPass) {
    struct Case {
        const char* name;
        Make make;
    };
    const Case cases[] = {{"helix", helix},
                          {"zeros, NaN, infinities", adversarial},
                          {"a late zero of the other sign", zeros_late},
                          {"one break", one_break}};
    const std::size_t lengths[] = {0, 1, 3, 4, 5, 9, 1000, PIECE - 1, PIECE, PIECE + 1, 3 * PIECE + 5};
    const unsigned before = worker_threads();
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t n : lengths) {
            SCOPED_TRACE(n);
            const std::vector<P3> pts = c.make(n, rng);
            for (const bool per_axis : {true, false}) {
                SCOPED_TRACE(per_axis ? "per axis" : "per point");
                const detail::PointScan want = detail::scan_points_in_turn(pts, per_axis);
                for (const unsigned threads : {1u, 4u}) {
                    SCOPED_TRACE(threads);
                    set_worker_threads(threads);
                    const detail::PointScan got = detail::scan_points(pts, per_axis);
                    EXPECT_EQ(got.counted, want.counted);
                    for (std::size_t a = 0; a < 3; ++a) {
                        EXPECT_EQ(bits(got.extent.min[a]), bits(want.extent.min[a])) << "axis " << a;
                        EXPECT_EQ(bits(got.extent.max[a]), bits(want.extent.max[a])) << "axis " << a;
                    }
                }
            }
        }
    }
    set_worker_threads(before);
}

}  // namespace
}  // namespace vexlor_core

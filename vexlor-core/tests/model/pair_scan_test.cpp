// The one-pass extent and x order of a 2D series against taking its pairs
// one after another (widen_xy_pairs and XOrder::take): the same bits, signed
// zeros included, for data that trips lanes and pieces (NaN, infinities,
// falls, equal x) and lengths about the ends of four-lane steps and pieces,
// on one thread or several, made at once or continued.
#include "model/pair_scan.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "model/meta_detail.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core {
namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float INFf = std::numeric_limits<float>::infinity();
constexpr std::size_t PIECE = std::size_t{1} << 16;  // the pass's piece of work

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Same range, bit for bit (a zero's sign counts).
void expect_same(const Range& got, const Range& want) {
    EXPECT_EQ(bits(got.lo), bits(want.lo)) << got.lo << " vs " << want.lo;
    EXPECT_EQ(bits(got.hi), bits(want.hi)) << got.hi << " vs " << want.hi;
}

void expect_same(const XOrder& got, const XOrder& want) {
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.rising, want.rising);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.last), std::bit_cast<std::uint32_t>(want.last));
}

struct Data {
    std::vector<float> xs, ys;
};

// Series of n samples, each trying one thing the lanes or pieces could get wrong.
using Make = std::function<Data(std::size_t n, std::mt19937& rng)>;

Data rising_sin(std::size_t n, std::mt19937&) {
    Data d{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        d.xs[i] = static_cast<float>(i);
        d.ys[i] = std::sin(static_cast<float>(i) * 0.01f);
    }
    return d;
}

// Values from a small set with zeros of both signs, NaN and infinities, so
// that ties, zero ends and non-finite pairs meet every lane and piece.
Data adversarial(std::size_t n, std::mt19937& rng) {
    const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, NaNf, INFf, -INFf, 0.0f, -0.0f};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    Data d{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        d.xs[i] = pool[pick(rng)];
        d.ys[i] = pool[pick(rng)];
    }
    return d;
}

// Rising x with equal runs, one fall placed at random (possibly none), and
// rare NaN x between.
Data one_fall(std::size_t n, std::mt19937& rng) {
    Data d{std::vector<float>(n), std::vector<float>(n)};
    std::uniform_int_distribution<std::size_t> at(0, n);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const std::size_t fall = at(rng);
    for (std::size_t i = 0; i < n; ++i) {
        d.xs[i] = static_cast<float>(i / 3) - (i >= fall ? 0.5f : 0.0f);
        if (i == fall && i > 0) d.xs[i] = d.xs[i - 1] - 1.0f;
        if (u(rng) < 0.001f) d.xs[i] = NaNf;
        d.ys[i] = u(rng) * 2.0f - 1.0f;
    }
    return d;
}

// Falling x, or x only NaN: no order and no finite pair.
Data falling(std::size_t n, std::mt19937&) {
    Data d{std::vector<float>(n), std::vector<float>(n, 1.0f)};
    for (std::size_t i = 0; i < n; ++i) d.xs[i] = -static_cast<float>(i);
    return d;
}
Data all_nan(std::size_t n, std::mt19937&) { return {std::vector<float>(n, NaNf), std::vector<float>(n, 1.0f)}; }

// A zero at the very end is the only one of its sign, the other sign comes first.
Data zeros_late(std::size_t n, std::mt19937&) {
    Data d{std::vector<float>(n, 1.0f), std::vector<float>(n, -1.0f)};
    if (n > 0) d.xs[n - 1] = -0.0f, d.ys[n - 1] = 0.0f;
    if (n > 1) d.xs[n / 2] = 0.0f, d.ys[n / 2] = -0.0f, d.ys[n / 2 + (n > 2)] = NaNf;
    return d;
}

// The plain form: the pairs and the x values one after another.
void plain(const Data& d, std::size_t from, ExtentXy& e, XOrder& o) {
    Line2d l;
    l.xs = d.xs;
    l.ys = d.ys;
    detail::widen_xy_pairs(l, from, d.xs.size(), e);
    o.take(std::span<const float>(d.xs).subspan(from));
}

TEST(PairScan, OnePassIsThePlainPass) {
    struct Case {
        const char* name;
        Make make;
    };
    const Case cases[] = {{"rising sine", rising_sin}, {"zeros, NaN, infinities", adversarial},
                          {"one fall", one_fall},      {"falling", falling},
                          {"all NaN x", all_nan},      {"a late zero of the other sign", zeros_late}};
    const std::size_t lengths[] = {0, 1, 3, 4, 5, 9, 1000, PIECE - 1, PIECE, PIECE + 1, 3 * PIECE + 5};
    const unsigned before = worker_threads();
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t n : lengths) {
            SCOPED_TRACE(n);
            const Data d = c.make(n, rng);
            for (const unsigned threads : {1u, 4u}) {
                SCOPED_TRACE(threads);
                set_worker_threads(threads);
                // Made at once, and continued after a first part (the
                // extenders' case: the state carries a last x and ranges).
                for (const std::size_t from : {std::size_t{0}, n / 3}) {
                    ExtentXy want, got;
                    XOrder want_order, got_order;
                    plain(Data{std::vector<float>(d.xs.begin(), d.xs.begin() + static_cast<std::ptrdiff_t>(from)),
                               std::vector<float>(d.ys.begin(), d.ys.begin() + static_cast<std::ptrdiff_t>(from))},
                          0, want, want_order);
                    got = want;
                    got_order = want_order;
                    plain(d, from, want, want_order);
                    detail::scan_pairs_and_order(std::span(d.xs).subspan(from), std::span(d.ys).subspan(from), got,
                                                 got_order);
                    expect_same(got.x, want.x);
                    expect_same(got.y, want.y);
                    expect_same(got_order, want_order);
                }
            }
        }
    }
    set_worker_threads(before);
}

}  // namespace
}  // namespace vexlor_core

#include "vexlor_core/origin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vexlor_core {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

__extension__ typedef __int128 Int;
__extension__ typedef unsigned __int128 UInt;

// A finite non-zero double as m x 2^e with an integer m of at most 53 bits.
struct Scaled {
    std::int64_t m;
    int e;
};
Scaled scaled(double v) {
    int e = 0;
    const double f = std::frexp(v, &e);
    return {static_cast<std::int64_t>(std::ldexp(f, 53)), e - 53};
}

// The f32 nearest to the exact a - b (ties to even), by integer arithmetic
// on the two mantissas over a common power of two: the oracle, sharing
// nothing with the production formula.
float exact_difference_f32(double a, double b) {
    if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b) || a == 0.0 || b == 0.0)
        return static_cast<float>(a - b);  // one rounding of an exact (or special) result
    Scaled x = scaled(a), y = scaled(-b);
    // A term below the other's last bit only decides the side of a tie:
    // a stand-in of the same sign half that last bit gives the same f32.
    if (x.e - y.e > 70) y = {y.m < 0 ? -1 : 1, x.e - 1};
    if (y.e - x.e > 70) x = {x.m < 0 ? -1 : 1, y.e - 1};
    const int e = std::min(x.e, y.e);
    const Int n = (Int{x.m} << (x.e - e)) + (Int{y.m} << (y.e - e));
    if (n == 0) return 0.0f;
    const bool neg = n < 0;
    const UInt mag = static_cast<UInt>(neg ? -n : n);
    int msb = 127;
    while (((mag >> msb) & 1) == 0) --msb;
    // The f32 step at this magnitude (subnormals share the smallest one).
    const int q = std::max(msb + e - 23, -149);
    const int shift = q - e;
    if (shift > msb + 1) return neg ? -0.0f : 0.0f;  // below half the smallest step
    UInt kept = mag;
    if (shift > 0) {
        kept = mag >> shift;
        const UInt rest = mag & ((UInt{1} << shift) - 1);
        const UInt half = UInt{1} << (shift - 1);
        if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    }
    const double v = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(kept)), shift > 0 ? q : e);
    const float f = static_cast<float>(v);  // exact, or past the f32 range: inf
    return neg ? -f : f;
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The values 0, 1, .., n - 1 times `step` plus `at`.
std::vector<double> run(double at, double step, std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = at + step * static_cast<double>(i);
    return v;
}

TEST(ChooseOrigin, ZeroWhereTheBulkReachesZeroElseARoundValueAmongIt) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double lo, hi;  // the origin lies in [lo, hi]
    };
    std::vector<double> kill;  // a kill curve: 2.1e9 down to 1
    for (int m = 0; m < 126; m += 5) kill.push_back(std::max(1.0, std::round(2.1e9 * std::pow(10.0, -m / 13.0))));
    std::vector<double> stray = run(1.7e9, 1.0, 100);
    stray[0] = 0.0;  // a stray 0 before epoch seconds
    std::vector<double> missing = run(1.7e9, 1.0, 50);
    missing[0] = NaN, missing[1] = INF;
    std::vector<double> counter = run(0.0, 1e7, 101);  // 0 .. 1e9
    const Case cases[] = {
        {"empty", {}, 0.0, 0.0},
        {"no finite value", {NaN, INF, -INF}, 0.0, 0.0},
        {"ordinary data", run(-1.0, 0.02, 101), 0.0, 0.0},
        {"counts", run(0.0, 1.0, 40), 0.0, 0.0},
        {"log-scale data", kill, 0.0, 0.0},
        {"a counter from 0 to 1e9", counter, 0.0, 0.0},
        {"near zero within the spread", run(5.0, 1.0, 11), 0.0, 0.0},
        {"epoch seconds", run(1.7e9, 1.0, 600), 1.7e9, 1.7e9 + 600},
        {"a stray 0 before epoch seconds", stray, 1.7e9, 1.7e9 + 100},
        {"missing values first", missing, 1.7e9, 1.7e9 + 50},
        {"GPS latitudes", run(37.7749231, 1e-7, 21), 37.7749231, 37.7749251},
        {"prices", run(101234.55, 0.01, 300), 101234.55, 101237.55},
        {"negative and far", run(-5e7, 0.5, 100), -5e7, -5e7 + 50},
        {"one value", {1234567.89}, 1234567.8, 1234568.0},
        {"past the f32 range", {1e300, 2e300}, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double o = choose_origin(c.values);
        EXPECT_GE(o, c.lo);
        EXPECT_LE(o, c.hi);
        // Every value of the bulk keeps about seven significant digits of
        // the spread (and the spread of one value is its f32 step).
        const Bulk b = bulk_of(c.values);
        EXPECT_TRUE(keeps_precise(o, b, 2.0));
    }
    // The origin is a round value: a multiple of a power of two at or below the spread.
    const double gps = choose_origin(run(37.7749231, 1e-7, 21));
    EXPECT_EQ(std::fmod(gps, 0x1p-22), 0.0);
    EXPECT_EQ(choose_origin(run(1.7e9 + 0.3, 1.0, 600)), std::round(choose_origin(run(1.7e9 + 0.3, 1.0, 600))));
}

TEST(ChooseOrigin, ALongListIsSampledWithTheSameAnswer) {
    // 1e6 epoch seconds with one in a hundred a stray 0: the sample still
    // sees the bulk.
    std::vector<double> v = run(1.7e9, 0.001, 1000000);
    for (std::size_t i = 0; i < v.size(); i += 100) v[i] = 0.0;
    const double o = choose_origin(v);
    EXPECT_GE(o, 1.7e9);
    EXPECT_LE(o, 1.7e9 + 1000.0);
}

// Where the bulk reaches zero: origin 0 while the bulk's largest magnitude is
// at most twice its spread, a value among it past that. Lists of fewer than
// ten values are their own bulk (nothing trimmed); the origin past the
// boundary is the median rounded to a multiple of the power of two at or
// below the spread, worked out by hand.
TEST(ChooseOrigin, ZeroExactlyUpToTwiceTheSpread) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double want;
    };
    const Case cases[] = {
        {"largest 4, spread 2", {2.0, 3.0, 4.0}, 0.0},
        {"largest -4, spread 2", {-4.0, -3.0, -2.0}, 0.0},
        {"largest 4.5, spread 2: median 3.25 to a multiple of 2", {2.5, 3.25, 4.5}, 4.0},
        {"largest -4.5, spread 2", {-4.5, -3.25, -2.5}, -4.0},
        {"largest 2.5, spread 1: median 1.5 to a multiple of 1", {1.5, 2.5}, 2.0},
        {"largest 3, spread 1: median 2", {2.0, 3.0}, 2.0},
        {"largest 2, spread 1", {1.0, 2.0}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_origin(c.values), c.want);
    }
}

// ---- OriginFollower --------------------------------------------------------------

// A stream's values: a smooth run far from or near zero, with stray values
// (single ones and chunks), missing values and a jump, in random lengths.
std::vector<double> random_stream(std::mt19937_64& rng, std::size_t n) {
    const auto uniform = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
    const double at[] = {0.0, 1.7e9, -3e5, 5e11, 37.7749231, 1e6};
    const double base = at[rng() % std::size(at)];
    const double step = std::pow(10.0, -3.0 + 6.0 * uniform());
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = base + step * static_cast<double>(i);
    // Chunks of strays of every size, missing values and a jump.
    for (int k = static_cast<int>(rng() % 5); k > 0; --k) {
        const std::size_t from = rng() % n, len = std::min<std::size_t>(n - from, 1 + rng() % (n / 8 + 1));
        const double stray = (rng() % 2) ? 0.0 : base * 3.0 + 1e9;
        for (std::size_t i = from; i < from + len; ++i) v[i] = stray;
    }
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) v[rng() % n] = NaN;
    if (rng() % 3 == 0) {
        const std::size_t from = rng() % n;
        for (std::size_t i = from; i < n; ++i) v[i] += 1e8;
    }
    return v;
}

// The bulk a follower keeps after every batch is the bulk of the whole list
// read at once (bulk_of), however the list is cut into batches: the same
// values, in the same sample.
TEST(OriginFollower, KnowsTheBulkOfTheWholeListWhateverTheBatches) {
    std::mt19937_64 rng(57);
    for (int stream = 0; stream < 60; ++stream) {
        const std::size_t n = 1 + rng() % (stream < 40 ? 20000 : 300000);
        const std::vector<double> v = random_stream(rng, n);
        SCOPED_TRACE(testing::Message() << "stream " << stream << " of " << n);
        OriginFollower f;
        std::size_t at = 0;
        while (at < n) {
            const std::size_t len = std::min(n - at, std::size_t{1} + rng() % (rng() % 2 ? 40 : 30000));
            const std::span<const double> batch = std::span(v).subspan(at, len);
            auto p = f.plan(batch);
            f.commit(std::move(p), batch);
            at += len;
            const Bulk want = bulk_of(std::span(v).first(at)), got = f.bulk();
            ASSERT_EQ(got.count, want.count) << at;
            ASSERT_EQ(got.lo, want.lo) << at;
            ASSERT_EQ(got.mid, want.mid) << at;
            ASSERT_EQ(got.hi, want.hi) << at;
        }
        EXPECT_EQ(f.stored(), n);
        // The newest values, exactly, oldest first.
        ASSERT_EQ(f.recent_count(), std::min(n, OriginFollower::RECENT));
        for (std::size_t k = 0; k < f.recent_count(); ++k) {
            const double want = v[n - f.recent_count() + k];
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(f.recent(k)));
            } else {
                EXPECT_EQ(f.recent(k), want);
            }
        }
    }
}

// A chunk of strays in one batch, whatever its size, is a minority of the
// list: it moves nothing, as it moves nothing in the whole list. A chunk
// that makes up most of the list does move it.
TEST(OriginFollower, AChunkOfStraysMovesNothingWhateverItsSize) {
    const std::vector<double> history = run(1.7e9, 0.01, 10000);
    for (const std::size_t len : {1u, 15u, 16u, 27u, 500u, 1000u}) {
        SCOPED_TRACE(len);
        OriginFollower f;
        f.commit(f.plan(history), history);
        const double before = f.origin();
        ASSERT_GE(before, 1.7e9);
        for (const double stray : {0.0, 1.7e12}) {
            const std::vector<double> chunk(len, stray);
            EXPECT_FALSE(f.plan(chunk).moved) << stray;
        }
    }
    OriginFollower f;
    f.commit(f.plan(history), history);
    const std::vector<double> most = run(0.0, 0.01, 30000);
    const auto p = f.plan(most);
    EXPECT_TRUE(p.moved);
    EXPECT_EQ(p.origin, 0.0);
}

// A follower made from a stored list (one value a stray, the rest far) takes
// the whole list's bulk from what it reads there.
TEST(OriginFollower, MadeFromAStoredListReadsItsBulk) {
    std::vector<double> stored = run(1.7e9, 0.25, 20000);
    stored[0] = 0.0;
    OriginFollower f(0.0, stored.size(), [&](std::size_t i) { return stored[i]; });
    const Bulk b = f.bulk(), want = bulk_of(stored);
    EXPECT_EQ(b.lo, want.lo);
    EXPECT_EQ(b.mid, want.mid);
    EXPECT_EQ(b.hi, want.hi);
    // Its origin 0 keeps nothing of the bulk precise: the next values move it.
    const double next = 1.7e9 + 5000.0;
    const auto p = f.plan(std::span(&next, 1));
    EXPECT_TRUE(p.moved);
    EXPECT_GE(p.origin, 1.7e9);
}

TEST(OffsetF32, KnownDifferences) {
    // 2^24 + 3 lies halfway between the floats 2^24 + 2 and 2^24 + 4; the
    // plain conversion of the rounded difference breaks that tie to even.
    const double mid = 16777219.0;
    struct Case {
        const char* name;
        double a, b;
        float want;
    };
    const Case cases[] = {
        {"epoch row", 1797290304.0, 1797290000.0, 304.0f},
        {"fraction of a second", 1797290000.25, 1797290000.0, 0.25f},
        {"origin 0 is the plain conversion", 0.1, 0.0, static_cast<float>(0.1)},
        {"tie broken up by a tiny rest", mid + 0x1p-20, 0.0, 16777220.0f},
        {"tie broken down by a tiny rest", mid - 0x1p-20, 0.0, 16777218.0f},
        {"tie below, rest from the origin", mid, 0x1p-30, 16777218.0f},
        {"tie above, rest from the origin", mid, -0x1p-30, 16777220.0f},
        {"exact tie goes to even", mid, 0.0, 16777220.0f},
        {"negative tie broken up", -mid, 0x1p-30, -16777220.0f},
        {"overflow tie kept finite", 0x1p128 - 0x1p103, 0x1p-900, std::numeric_limits<float>::max()},
        {"overflow", 1e300, -1e300, std::numeric_limits<float>::infinity()},
        {"inf minus inf", INF, INF, std::numeric_limits<float>::quiet_NaN()},
        {"NaN", NaN, 5.0, std::numeric_limits<float>::quiet_NaN()},
        {"minus zero stays", -0.0, 0.0, -0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float got = offset_f32(c.a, c.b);
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            EXPECT_EQ(bits(got), bits(c.want)) << got;
        }
        EXPECT_EQ(bits(exact_difference_f32(c.a, c.b)), bits(got)) << "oracle";
    }
}

// Pairs that land on and next to f32 halfway points, at every scale from
// subnormal floats to the top of the range, plus plain random pairs and the
// values far from zero that origins are for.
std::vector<std::pair<double, double>> hard_pairs(std::uint64_t seed, std::size_t count) {
    std::mt19937_64 rng(seed);
    std::vector<std::pair<double, double>> out;
    const auto pick = [&](std::uint64_t n) { return rng() % n; };
    const auto any_double = [&] {
        // Any finite double; a random bit pattern is mostly huge or tiny.
        double v;
        do v = std::bit_cast<double>(rng());
        while (!std::isfinite(v));
        return v;
    };
    while (out.size() < count) {
        switch (pick(6)) {
            case 0: {
                // A midpoint between neighbouring floats plus or minus a
                // few double ulps, minus an origin or a tiny rest.
                const int exp = static_cast<int>(pick(280)) - 150;
                const float f = std::ldexp(1.0f + static_cast<float>(pick(1u << 23)) * 0x1p-23f, exp);
                if (!std::isfinite(f)) break;
                const double m = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2.0;
                const double a = m + static_cast<double>(static_cast<int>(pick(7)) - 3) * std::ldexp(1.0, exp - 53);
                const double b = pick(2) ? std::ldexp(static_cast<double>(pick(3)) - 1.0, exp - 60 - int(pick(200)))
                                         : -std::round(static_cast<double>(pick(1u << 30)));
                out.push_back({a + (b < 0 ? -b : 0.0), b});
                break;
            }
            case 1: {
                // Epoch-like values with a fraction, from an integer origin.
                const double o = std::round(1.7e9 + static_cast<double>(pick(100000000)));
                const double a = o + static_cast<double>(pick(1u << 26)) * 0x1p-10 - 32768.0;
                out.push_back({a, o});
                break;
            }
            case 2:
                out.push_back({any_double(), any_double()});
                break;
            case 3: {
                const double a = any_double();
                out.push_back({a, a * (1.0 + static_cast<double>(static_cast<int>(pick(9)) - 4) * 0x1p-40)});
                break;
            }
            case 4:
                out.push_back({std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(pick(200)) - 100),
                               std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(pick(200)) - 100)});
                break;
            default: {
                const double specials[] = {0.0, -0.0, INF, -INF, NaN, 1.0, -1.0, 0x1p-1074, 1e308, -1e308};
                out.push_back({specials[pick(10)], specials[pick(10)]});
                break;
            }
        }
    }
    return out;
}

TEST(OffsetF32, MatchesTheExactOracleOnHardAndRandomPairs) {
    for (const auto& [a, b] : hard_pairs(20240601, 400000)) {
        const float got = offset_f32(a, b);
        const float want = exact_difference_f32(a, b);
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(got)) << a << " - " << b;
            continue;
        }
        ASSERT_EQ(bits(got), bits(want)) << std::hexfloat << a << " - " << b;
    }
}

TEST(OffsetsF32, BulkFormMatchesTheReferenceBitForBit) {
    // Per origin, as the adders call it; odd lengths reach the loop's tail.
    const auto pairs = hard_pairs(77, 200003);
    for (const double origin : {0.0, 1797290000.0, -16777219.0, 1e300, 0x1p-30}) {
        SCOPED_TRACE(origin);
        std::vector<double> values;
        // The values themselves, and the same differences around this origin.
        for (const auto& [a, b] : pairs) {
            values.push_back(a);
            values.push_back(origin + (a - b));
        }
        values.pop_back();
        std::vector<float> bulk(values.size()), one(values.size());
        offsets_f32(values, origin, bulk);
        detail::offsets_f32_reference(values, origin, one);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (std::isnan(one[i])) {
                ASSERT_TRUE(std::isnan(bulk[i])) << i;
                continue;
            }
            ASSERT_EQ(bits(bulk[i]), bits(one[i])) << std::hexfloat << values[i];
        }
    }
}

TEST(OffsetsF32, OriginZeroIsThePlainConversion) {
    const auto pairs = hard_pairs(5, 100000);
    std::vector<double> values;
    for (const auto& p : pairs) values.push_back(p.first);
    std::vector<float> out(values.size());
    offsets_f32(values, 0.0, out);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float plain = static_cast<float>(values[i]);
        if (std::isnan(plain)) continue;
        ASSERT_EQ(bits(out[i]), bits(plain)) << std::hexfloat << values[i];
    }
}

TEST(MoveOffsetsOnPool, EveryOffsetTakesTheExactDifferenceFromTheNewOrigin) {
    // Long enough for several pieces on the pool; origins rounded as the
    // rule rounds them, so that their difference is exact.
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> spread(-4000.0, 4000.0);
    std::vector<float> list(300001);
    for (float& f : list) f = static_cast<float>(spread(rng));
    list[7] = std::numeric_limits<float>::quiet_NaN();
    list[8] = std::numeric_limits<float>::infinity();
    const std::vector<float> before = list;
    const double from = 1797289984.0, to = 1797291008.0;
    move_offsets_on_pool(list, from, to);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const float want = exact_difference_f32(static_cast<double>(before[i]), to - from);
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(list[i])) << i;
            continue;
        }
        ASSERT_EQ(bits(list[i]), bits(want)) << i << ": " << before[i];
    }
    std::vector<float> same = before;
    move_offsets_on_pool(same, from, from);
    EXPECT_EQ(std::memcmp(same.data(), before.data(), before.size() * sizeof(float)), 0);
}

TEST(BulkOfLists, ReadsTheJoinedListWhereBulkOfDoesAndNoMore) {
    // The joined list built by hand is the oracle: several lists, empty ones
    // among them, read as one, whatever their number.
    struct Case {
        const char* name;
        std::vector<std::size_t> lengths;
    };
    const Case cases[] = {
        {"one list", {5000}},
        {"a short first list and a long one", {3, 9000}},
        {"empty lists between", {0, 2000, 0, 0, 2500, 1}},
        {"fewer values than the sample", {10, 20, 30}},
        {"the rows of a 3000 x 3000 surface", std::vector<std::size_t>(3000, 3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> joined;
        for (std::size_t k = 0; k < c.lengths.size(); ++k)
            for (std::size_t i = 0; i < c.lengths[k]; ++i)
                joined.push_back(1e6 * static_cast<double>(k % 7) + static_cast<double>((i * 7919) % 1000));
        std::vector<std::size_t> read;
        std::vector<std::size_t> firsts(c.lengths.size(), 0);
        for (std::size_t k = 1; k < c.lengths.size(); ++k) firsts[k] = firsts[k - 1] + c.lengths[k - 1];
        const Bulk got = bulk_of_lists(c.lengths, [&](std::size_t k, std::size_t i) {
            read.push_back(firsts[k] + i);
            return joined[firsts[k] + i];
        });
        const Bulk want = bulk_of(joined);
        EXPECT_EQ(got.lo, want.lo);
        EXPECT_EQ(got.mid, want.mid);
        EXPECT_EQ(got.hi, want.hi);
        EXPECT_EQ(got.count, want.count);
        // Exactly the joined list's sample: evenly spaced, at most BULK_SAMPLE
        // values and at least half as many, each read once.
        std::vector<std::size_t> sample;
        for_each_bulk_index(joined.size(), [&](std::size_t i) { sample.push_back(i); });
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, sample);
        EXPECT_LE(read.size(), BULK_SAMPLE);
        EXPECT_GE(read.size(), std::min(joined.size(), BULK_SAMPLE / 2));
    }
}

TEST(WithOrigin, AddsBackAndKeepsMinusZeroAtOriginZero) {
    EXPECT_EQ(with_origin(304.0, 1797290000.0), 1797290304.0);
    EXPECT_TRUE(std::signbit(with_origin(-0.0, 0.0)));
}

}  // namespace
}  // namespace vexlor_core

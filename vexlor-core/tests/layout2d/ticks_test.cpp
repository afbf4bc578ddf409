/*
 * Checks the tick and label helpers of the ticks module against fixed tables and seeded random
 * properties: nice_ticks and numeric_ticks for linear axes, log_ticks, date_ticks, category_ticks,
 * with_unit, and the number and date formatters beneath them. Most tests are tables whose rows go
 * through one call each and compare positions bit for bit with expect_positions, so every expected
 * double must be exactly what the arithmetic yields. The coarser-rung tests repeat a call with an
 * extra rung count and expect a sparser list on the same grid, with zero rungs giving the plain
 * result. Random tests check properties instead of exact outputs, and the formatter tests compare
 * against small integer oracles that round or count exactly.
 */
#include "vexlor_core/ticks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vexlor_core {
namespace {

using ticks::date_ticks;
using ticks::days_from_civil;
using ticks::format_datetime;
using ticks::format_log_tick;
using ticks::log_ticks;
using ticks::nice_ticks;

// NaN and infinite bounds appear in most tables, and every generator is expected to return an
// empty list for them.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// For the row that spans -DMAX to DMAX, hi - lo is 2 * DMAX, which overflows to infinity, yet a
// finite list is still expected.
constexpr double DMAX = std::numeric_limits<double>::max();
// No axis could use this many ticks; the generators must stop at MAX_TICKS instead (see
// HugeCountsAreCapped and AbsurdSpansEnd).
constexpr std::size_t HUGE_N = std::numeric_limits<std::size_t>::max();

using Strings = std::vector<std::string>;
using Doubles = std::vector<double>;

// Builds expected date positions from the same day count the code under test uses, e.g. day(1970,
// 1, 2) is 1 * 86400 = 86400.
double day(std::int32_t y, std::uint32_t m, std::uint32_t d) {
    return static_cast<double>(days_from_civil(y, m, d)) * 86400.0;
}

// Positions compared bit for bit (0.6000000000000001 is not 0.6, -0 is not +0).
void expect_positions(const Doubles& got, const Doubles& want) {
    // ASSERT stops the loop when the sizes differ, so a short list cannot be indexed past its end.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], want[i]) << "position " << i;
        // EXPECT_EQ on doubles treats -0 and +0 as equal, so the sign bit is compared separately.
        EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << "sign of position " << i;
    }
}

// ---- nice_ticks / numeric_ticks ----

TEST(NiceTicks, StepsAndPositions) {
    struct Case {
        const char* name;
        double lo, hi;
        std::size_t n;
        Doubles positions;
        double step;
    };
    // In the row 0..1 by 4 the third multiple of the step 0.2 computes as 0.6000000000000001, and
    // that exact value is expected. The empty, NaN and infinite rows also pin the step of 1
    // returned alongside their lists.
    const Case cases[] = {
        {"0..10 by 5", 0, 10, 5, {0, 2, 4, 6, 8, 10}, 2},
        {"0..1 by 4", 0, 1, 4, {0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}, 0.2},
        {"count may exceed n",
         0,
         1,
         8,
         {0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001, 0.8, 0.9, 1},
         0.1},
        {"zero is +0", -3.2, 7.7, 8, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7}, 1},
        {"reversed bounds", 10, 0, 5, {0, 2, 4, 6, 8, 10}, 2},
        {"n = 0 counts as 1", 0, 7, 0, {0, 5}, 5},
        {"r above 7 takes 10", 0, 80, 10, {0, 10, 20, 30, 40, 50, 60, 70, 80}, 10},
        {"step 5e5", 1e6, 3e6, 4, {1e6, 1.5e6, 2e6, 2.5e6, 3e6}, 5e5},
        {"negative range", -0.35, -0.05, 3, {-0.30000000000000004, -0.2, -0.1}, 0.1},
        {"n = 1: a step of 10 x mag can miss every multiple", 9.3e9, 9.3e10, 1, {}, 1e11},
        {"empty span", 5, 5, 3, {5}, 1},
        {"empty span at -0", -0.0, 0.0, 3, {0.0}, 1},
        {"NaN bound", NaN, 1, 3, {}, 1},
        {"infinite bound", 0, INF, 3, {}, 1},
        {"span beyond the largest double", -DMAX, DMAX, 1, {-1e308, 0, 1e308}, 1e308},
        {"subnormal span", 0, 5e-324, 2, {0}, 1e-323},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is a single call, and both the positions and the step must match exactly.
        const NiceTicks t = nice_ticks(c.lo, c.hi, c.n);
        expect_positions(t.positions, c.positions);
        EXPECT_EQ(t.step, c.step);
    }
}

// Seeded random ranges: the step is 1, 2 or 5 times a power of ten, the ticks
// are the step's multiples inside the range, and their count stays near n.
TEST(NiceTicks, RandomRangesAgainstProperties) {
    std::mt19937_64 rng(20240601);
    std::uniform_real_distribution<double> exponent(-8.0, 12.0), unit(-1.0, 1.0);
    std::uniform_int_distribution<std::size_t> count(2, 20);  // with n = 1 a step of 10 x mag may skip the range
    for (int i = 0; i < 2000; ++i) {
        // Sizes run from about 1e-8 to 1e12, with lo and hi each anywhere in [-scale, scale], so
        // either order and either sign occur.
        const double scale = std::pow(10.0, exponent(rng));
        const double lo = unit(rng) * scale, hi = unit(rng) * scale;
        const std::size_t n = count(rng);
        SCOPED_TRACE(testing::Message() << lo << " " << hi << " " << n);
        const NiceTicks t = nice_ticks(lo, hi, n);
        const double low = std::min(lo, hi), high = std::max(lo, hi);
        // The 1e-12 nudge keeps a step such as 1e-7, whose log10 can land just below -7, in its
        // own decade, so its mantissa reads 1 and not 10.
        const double e = std::floor(std::log10(t.step) + 1e-12);
        const double mantissa = t.step / std::pow(10.0, e);
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
            << "step " << t.step;
        // With n of at least 2 a non-empty list is required, and front() and back() below would be
        // undefined on an empty one.
        ASSERT_FALSE(t.positions.empty());
        // The count stays near n, e.g. at most 6 + 3 + 2 = 11 ticks for n = 6.
        EXPECT_LE(t.positions.size(), n + n / 2 + 2);
        // The end ticks lie inside the range up to a tolerance of 1e-6 steps, and one more step
        // outward would leave it, so no multiple inside the range is skipped at either end.
        EXPECT_GE(t.positions.front(), low - t.step * 1e-6);
        EXPECT_LT(t.positions.front() - t.step, low);
        EXPECT_LE(t.positions.back(), high + t.step * 1e-6);
        EXPECT_GT(t.positions.back() + t.step, high);
        // Neighbours are one step apart, with the same relative tolerance to absorb rounding in
        // computed multiples.
        for (std::size_t k = 1; k < t.positions.size(); ++k)
            EXPECT_NEAR(t.positions[k] - t.positions[k - 1], t.step, t.step * 1e-6);
    }
}

// A numeric tick list and the labels it must read.
struct LabelCase {
    const char* name;
    double lo, hi;
    std::size_t n;
    Strings labels;
};
// Runs each row through numeric_ticks and checks the exact label texts and that there is one label
// for each position.
void expect_labels(std::span<const LabelCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelledTicks t = numeric_ticks(c.lo, c.hi, c.n);
        EXPECT_EQ(t.labels, c.labels);
        EXPECT_EQ(t.positions.size(), t.labels.size());
    }
}

TEST(NumericTicks, LabelForms) {
    // The rows pin where the label forms switch: values of 1e6 and above use exponent form while
    // 999500 stays fixed, steps below 1e-4 use exponent form as well, and a zero among exponent
    // labels is written 0. Labels keep the step's decimal count, trailing zeros included.
    const LabelCase cases[] = {
        {"integers", 0, 10, 5, {"0", "2", "4", "6", "8", "10"}},
        {"one decimal, trailing zeros kept", 0, 1, 4, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {"step 0.05 gives 2 decimals", 0, 0.2, 4, {"0.00", "0.05", "0.10", "0.15", "0.20"}},
        {"zero tick is never -0", -3.2, 2.5, 4, {"-3", "-2", "-1", "0", "1", "2"}},
        {"exponent form from 1e6", 1e6, 3e6, 4, {"1.0e6", "1.5e6", "2.0e6", "2.5e6", "3.0e6"}},
        {"negative exponent form", -2e6, 0, 2, {"-2.0e6", "-1.0e6", "0"}},
        {"below 1e-4, zero among them reads 0", 0, 5e-5, 5, {"0", "1.0e-5", "2.0e-5", "3.0e-5", "4.0e-5", "5.0e-5"}},
        {"decimals capped at 6, zero reads 0", 0, 2e-7, 2, {"0", "1.0e-7", "2.0e-7"}},
        {"large but fixed", 999000, 999990, 3, {"999000", "999500"}},
        {"NaN gives nothing", NaN, 1, 3, {}},
    };
    expect_labels(cases);
}

// A zero between exponent labels reads 0 instead of taking the step's
// fixed decimals; beside any fixed label it keeps them.
TEST(NumericTicks, ZeroAmongExponentLabels) {
    // In the third row the step 5e-5 needs five decimals: magnitudes from 1e-4 up stay fixed with
    // five decimals, plus and minus 5e-5 switch to exponent form, and the zero sits beside fixed
    // labels, so it reads 0.00000.
    const LabelCase cases[] = {
        {"a +-1e-5 sine",
         -1e-5,
         1e-5,
         10,
         {"-1.0e-5", "-8.0e-6", "-6.0e-6", "-4.0e-6", "-2.0e-6", "0", "2.0e-6", "4.0e-6", "6.0e-6", "8.0e-6",
          "1.0e-5"}},
        {"large values", -2e6, 2e6, 4, {"-2.0e6", "-1.0e6", "0", "1.0e6", "2.0e6"}},
        {"a fixed label beside it keeps the decimals",
         -2e-4,
         1e-4,
         6,
         {"-0.00020", "-0.00015", "-0.00010", "-5.0e-5", "0.00000", "5.0e-5", "0.00010"}},
        {"zero alone", 0, 0, 3, {"0"}},
    };
    expect_labels(cases);
}

// When one decimal makes neighbouring ticks read alike, the form that
// collides gets the fewest more digits that tell its labels apart; the
// other form, and lists that already differ, keep their texts.
TEST(NumericTicks, EqualLabelsGetMoreDigits) {
    // At one mantissa decimal 9.90e6 and 9.92e6 would both read 9.9e6, so two decimals are used.
    // In the mixed row 1.000e6 and 1.002e6 still collide at two decimals, so only the exponent
    // labels widen to three while 990000 to 998000 keep their fixed form.
    const LabelCase cases[] = {
        {"9.9e6 to 1e7 by 2e4", 9.9e6, 1e7, 6, {"9.90e6", "9.92e6", "9.94e6", "9.96e6", "9.98e6", "1.00e7"}},
        {"three mantissa decimals", 1.2345e9, 1.2375e9, 3, {"1.235e9", "1.236e9", "1.237e9"}},
        {"negative, narrow", -1.0001e-5, -1.0e-5, 2, {"-1.00010e-5", "-1.00005e-5", "-1.00000e-5"}},
        {"fixed decimals past the clamp of 6",
         1.0,
         1.00000001,
         4,
         {"1.000000000", "1.000000002", "1.000000004", "1.000000006", "1.000000008"}},
        {"only the exponent labels widen",
         990000,
         1010000,
         10,
         {"990000", "992000", "994000", "996000", "998000", "1.000e6", "1.002e6", "1.004e6", "1.006e6", "1.008e6",
          "1.010e6"}},
        {"distinct labels stay as they are", 1e6, 3e6, 4, {"1.0e6", "1.5e6", "2.0e6", "2.5e6", "3.0e6"}},
    };
    expect_labels(cases);
}

// Seeded narrow ranges far from zero: the labels of a list read back as
// strictly increasing numbers, so no two of them say the same.
TEST(NumericTicks, NarrowRangesGiveDistinctLabels) {
    std::mt19937_64 rng(20250117);
    std::uniform_real_distribution<double> exponent(-9.0, 12.0), rel(1e-9, 1e-2), unit(-1.0, 1.0);
    std::uniform_int_distribution<std::size_t> count(2, 12);
    for (int i = 0; i < 3000; ++i) {
        // Spans are 1e-9 to 1e-2 of the centre's magnitude, so neighbouring ticks share many
        // leading digits and stay distinct only if their labels widen.
        const double centre = unit(rng) * std::pow(10.0, exponent(rng));
        const double span = std::fabs(centre) * rel(rng);
        const std::size_t n = count(rng);
        // Hexfloat output lets a failing range be reproduced bit for bit.
        SCOPED_TRACE(testing::Message() << std::hexfloat << centre << " " << span << " " << n);
        const LabelledTicks t = numeric_ticks(centre, centre + span, n);
        // stod reads both fixed and exponent labels; a strictly increasing sequence means no two
        // labels are equal.
        for (std::size_t k = 1; k < t.labels.size(); ++k)
            EXPECT_LT(std::stod(t.labels[k - 1]), std::stod(t.labels[k])) << t.labels[k - 1] << " " << t.labels[k];
    }
}

TEST(NiceTicks, CoarserRungs) {
    struct Case {
        const char* name;
        double lo, hi;
        // coarser is how many rungs above the plain step to climb; 0 is the plain rule.
        std::size_t n, coarser;
        Doubles positions;
        double step;
    };
    // Rungs climb the 1, 2, 5 ladder from the plain step, so 2 goes to 5 and then to 10. A plain
    // step of 10 counts as 1 of the next decade, so one rung up gives 20. A coarser step can leave
    // no multiple in the range: 0.5 has none between 0.1 and 0.45, so that list is empty.
    const Case cases[] = {
        {"2 -> 5", 0, 10, 5, 1, {0, 5, 10}, 5},
        {"2 -> 10", 0, 10, 5, 2, {0, 10}, 10},
        {"0.2 -> 0.5", 0, 1, 4, 1, {0, 0.5, 1}, 0.5},
        {"10 x mag counts as the next decade's 1", 0, 80, 10, 1, {0, 20, 40, 60, 80}, 20},
        {"past the range: no multiple inside", 0.1, 0.45, 2, 1, {}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NiceTicks t = nice_ticks(c.lo, c.hi, c.n, c.coarser);
        expect_positions(t.positions, c.positions);
        EXPECT_EQ(t.step, c.step);
    }
    // Zero rungs is the plain rule, bit for bit.
    const NiceTicks plain = nice_ticks(-3.2, 7.7, 8), zero = nice_ticks(-3.2, 7.7, 8, 0);
    expect_positions(zero.positions, plain.positions);
    EXPECT_EQ(zero.step, plain.step);
}

// ---- log ticks ----

TEST(LogTicks, DecadesMultipliersAndFallback) {
    struct Case {
        const char* name;
        double lo, hi;
        std::size_t n;
        Doubles positions;
        Strings labels;
    };
    // With enough ticks wanted, the 2x and 5x multiples join the powers of ten; with fewer, only
    // powers of ten remain, and over many decades only every second one (1..1e6 with n = 3). A
    // non-positive low bound becomes high / 10, so -5..100 starts at 10. Spans under a decade fall
    // back to linear ticks whose labels keep the step's decimals.
    const Case cases[] = {
        {"two decades with 2 and 5", 1, 100, 6, {1, 2, 5, 10, 20, 50, 100}, {"1", "2", "5", "10", "20", "50", "100"}},
        {"three decades, 1 only", 1, 1000, 6, {1, 10, 100, 1000}, {"1", "10", "100", "1000"}},
        {"stride 2", 1, 1e6, 3, {1, 100, 10000, 1e6}, {"1", "100", "10000", "1e6"}},
        {"few wanted: 1 only", 1, 100, 3, {1, 10, 100}, {"1", "10", "100"}},
        {"non-positive low becomes high / 10", -5, 100, 6, {10, 20, 50, 100}, {"10", "20", "50", "100"}},
        {"either order", 100, -5, 6, {10, 20, 50, 100}, {"10", "20", "50", "100"}},
        {"small decades", 1e-6, 1e-3, 6, {1e-6, 1e-5, 1e-4, 1e-3}, {"1e-6", "1e-5", "0.0001", "0.001"}},
        {"accept window trims both ends", 2, 60, 6, {2, 5, 10, 20, 50}, {"2", "5", "10", "20", "50"}},
        {"below a decade: nice ticks", 2, 8, 4, {2, 3, 4, 5, 6, 7, 8}, {"2", "3", "4", "5", "6", "7", "8"}},
        {"below a decade keeps step decimals",
         0.2,
         0.8,
         3,
         {0.2, 0.4, 0.6000000000000001, 0.8},
         {"0.2", "0.4", "0.6", "0.8"}},
        {"huge decades", 1e100, 1e300, 2, {1e100, 1e200, 1e300}, {"1e100", "1e200", "1e300"}},
        {"no positive bound", -5, 0, 6, {}, {}},
        {"NaN bound", NaN, 100, 6, {}, {}},
        {"infinite bound", 1, INF, 6, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelledTicks t = log_ticks(c.lo, c.hi, c.n);
        expect_positions(t.positions, c.positions);
        EXPECT_EQ(t.labels, c.labels);
    }
}

// A tick list `coarser` rungs up and the labels it must read.
struct RungCase {
    const char* name;
    double lo, hi;
    std::size_t n, coarser;
    Strings labels;
};

TEST(LogTicks, CoarserRungs) {
    // One rung drops the 2x and 5x multiples and the next keeps every second decade. A decade
    // stride of 2 becomes 3, and below a decade the rungs follow nice_ticks, so the step 1 of 2..8
    // becomes 2.
    const RungCase cases[] = {
        {"drop the 2x and 5x ticks", 1, 100, 6, 1, {"1", "10", "100"}},
        {"then every second decade", 1, 100, 6, 2, {"1", "100"}},
        {"stride 2 -> 3", 1, 1e6, 3, 1, {"1", "1000", "1e6"}},
        {"below a decade: the nice ladder", 2, 8, 4, 1, {"2", "4", "6", "8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log_ticks(c.lo, c.hi, c.n, c.coarser).labels, c.labels);
    }
}

TEST(FormatLogTick, Forms) {
    struct Case {
        double v;
        const char* out;
    };
    // Fixed notation runs from 0.0001 up to 100000, with exponent form outside that range. Only
    // one mantissa digit is kept, so 2.5e7 prints as 2e7. Both zeros read 0, and non-finite values
    // print as NaN, inf and -inf.
    const Case cases[] = {
        {0, "0"},           {-0.0, "0"},        {0.05, "0.05"}, {0.2, "0.2"},   {1, "1"},         {500, "500"},
        {100000, "100000"}, {0.0001, "0.0001"}, {1e6, "1e6"},   {2e7, "2e7"},   {1e-5, "1e-5"},   {5e-6, "5e-6"},
        {-1e7, "-1e7"},     {2.5e7, "2e7"},     {3e-7, "3e-7"}, {1e23, "1e23"}, {1e300, "1e300"}, {1e-300, "1e-300"},
        {5e-324, "5e-324"}, {NaN, "NaN"},       {INF, "inf"},   {-INF, "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(format_log_tick(c.v), c.out);
    }
}

// ---- date ticks ----

TEST(DateTicks, Regimes) {
    struct Case {
        const char* name;
        double lo, hi;
        std::size_t n;
        Doubles positions;
        Strings labels;
    };
    // Seconds in a day; all positions in the table are seconds since 1970-01-01.
    const double D = 86400;
    // The step grows with the span: seconds, minutes, hours, days, weeks, months, quarters, half
    // years and years. In the day and week regimes the first tick and any tick in a new year carry
    // the year, and other ticks show month-day. Sub-day regimes mark midnight with month-day.
    // Month-based regimes show year-month, year steps show the year alone, and week ticks fall on
    // multiples of seven days from the epoch.
    const Case cases[] = {
        {"seconds",
         0,
         10,
         5,
         {0, 2, 4, 6, 8, 10},
         {"01-01", "00:00:02", "00:00:04", "00:00:06", "00:00:08", "00:00:10"}},
        {"minutes", 3600, 7200, 4, {3600, 4500, 5400, 6300, 7200}, {"01:00", "01:15", "01:30", "01:45", "02:00"}},
        {"hours, midnight as date",
         0,
         D,
         6,
         {0, 21600, 43200, 64800, D},
         {"01-01", "06:00", "12:00", "18:00", "01-02"}},
        {"days across a new year",
         day(2023, 12, 31),
         day(2024, 1, 3),
         3,
         {day(2023, 12, 31), day(2024, 1, 1), day(2024, 1, 2), day(2024, 1, 3)},
         {"2023-12-31", "2024-01-01", "01-02", "01-03"}},
        {"weeks fall on Thursdays",
         0,
         30 * D,
         6,
         {0, 7 * D, 14 * D, 21 * D, 28 * D},
         {"1970-01-01", "01-08", "01-15", "01-22", "01-29"}},
        {"two weeks",
         0,
         120 * D,
         6,
         {0, 14 * D, 28 * D, 42 * D, 56 * D, 70 * D, 84 * D, 98 * D, 112 * D},
         {"1970-01-01", "01-15", "01-29", "02-12", "02-26", "03-12", "03-26", "04-09", "04-23"}},
        {"before the epoch", -D, 0, 1, {-D, 0}, {"1969-12-31", "1970-01-01"}},
        {"months",
         day(2024, 1, 15),
         day(2024, 6, 15),
         5,
         {day(2024, 2, 1), day(2024, 3, 1), day(2024, 4, 1), day(2024, 5, 1), day(2024, 6, 1)},
         {"2024-02", "2024-03", "2024-04", "2024-05", "2024-06"}},
        {"quarters",
         day(2023, 11, 10),
         day(2025, 2, 1),
         6,
         {day(2024, 1, 1), day(2024, 4, 1), day(2024, 7, 1), day(2024, 10, 1), day(2025, 1, 1)},
         {"2024-01", "2024-04", "2024-07", "2024-10", "2025-01"}},
        {"half years",
         day(2020, 1, 1),
         day(2023, 1, 1),
         6,
         {day(2020, 1, 1), day(2020, 7, 1), day(2021, 1, 1), day(2021, 7, 1), day(2022, 1, 1), day(2022, 7, 1),
          day(2023, 1, 1)},
         {"2020-01", "2020-07", "2021-01", "2021-07", "2022-01", "2022-07", "2023-01"}},
        {"twenty years",
         0,
         day(2070, 1, 1),
         5,
         {day(1980, 1, 1), day(2000, 1, 1), day(2020, 1, 1), day(2040, 1, 1), day(2060, 1, 1)},
         {"1980", "2000", "2020", "2040", "2060"}},
        {"years around year zero",
         day(-50, 1, 1),
         day(50, 1, 1),
         4,
         {day(-40, 1, 1), day(-20, 1, 1), day(0, 1, 1), day(20, 1, 1), day(40, 1, 1)},
         {"-040", "-020", "0000", "0020", "0040"}},
        {"single year steps",
         day(2001, 6, 1),
         day(2004, 6, 1),
         3,
         {day(2002, 1, 1), day(2003, 1, 1), day(2004, 1, 1)},
         {"2002", "2003", "2004"}},
        {"empty span", 5, 5, 3, {5}, {"1970-01-01"}},
        {"NaN bound", NaN, 5, 3, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelledTicks t = date_ticks(c.lo, c.hi, c.n);
        expect_positions(t.positions, c.positions);
        EXPECT_EQ(t.labels, c.labels);
    }
}

// The ladder climbs through the steps in order: seconds to two weeks, then
// 1, 3 and 6 months, then whole years on the 1, 2, 5 ladder.
TEST(DateTicks, CoarserRungs) {
    const double jan1 = day(2025, 1, 1), apr30 = day(2025, 4, 30);
    // Each row climbs from the plain two-week step for jan1..apr30: one rung gives month starts,
    // two gives quarters, three gives half years with only 2025-01 inside, and four gives a single
    // year.
    const RungCase cases[] = {
        {"6 h -> 12 h", 0, 86400, 6, 1, {"01-01", "12:00", "01-02"}},
        {"two weeks -> a month", jan1, apr30, 6, 1, {"2025-01", "2025-02", "2025-03", "2025-04"}},
        {"-> 3 months", jan1, apr30, 6, 2, {"2025-01", "2025-04"}},
        {"-> 6 months", jan1, apr30, 6, 3, {"2025-01"}},
        {"-> a year", jan1, apr30, 6, 4, {"2025"}},
        {"5 years -> 10", day(2000, 1, 1), day(2030, 1, 1), 6, 1, {"2000", "2010", "2020", "2030"}},
        {"-> 20 years", day(2000, 1, 1), day(2030, 1, 1), 6, 2, {"2000", "2020"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(date_ticks(c.lo, c.hi, c.n, c.coarser).labels, c.labels);
    }
    // The plain rule's two weeks, counted from the epoch (Thursdays).
    EXPECT_EQ(date_ticks(jan1, apr30, 6).labels,
              (Strings{"2025-01-02", "01-16", "01-30", "02-13", "02-27", "03-13", "03-27", "04-10", "04-24"}));
}

// Spans and counts far beyond any real axis must still end with a bounded,
// ordered list.
TEST(DateTicks, AbsurdSpansEnd) {
    struct Case {
        const char* name;
        double lo, hi;
        std::size_t n;
    };
    const Case cases[] = {
        {"whole double range", -DMAX, DMAX, 1},
        {"1e300 either side", -1e300, 1e300, 5},
        {"far future years", 1e200, 1e201, 3},
        {"huge count, seconds regime", 0, 1e15, HUGE_N},
        {"months past the 64-bit second range", 1e19, 1e19 + 1e7, 3},
        {"years past the 64-bit second range", 1e19, 1e20, 3},
        {"tiny span far out", 1e18, 1e18 + 1e5, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelledTicks t = date_ticks(c.lo, c.hi, c.n);
        // Only structure is checked here: one label per position, at most MAX_TICKS positions, and
        // all of them finite and non-decreasing.
        EXPECT_EQ(t.positions.size(), t.labels.size());
        EXPECT_LE(t.positions.size(), MAX_TICKS);
        for (std::size_t i = 0; i < t.positions.size(); ++i) {
            EXPECT_TRUE(std::isfinite(t.positions[i]));
            if (i > 0) {
                EXPECT_LE(t.positions[i - 1], t.positions[i]);
            }
        }
    }
    // Pins the exact labels for the full double range with one tick wanted: the outer labels are
    // plain numbers and the middle one is 0000.
    EXPECT_EQ(date_ticks(-DMAX, DMAX, 1).labels, (Strings{"-9223372036854775807", "0000", "9223372036854775807"}));
}

// A huge count is capped: 0..1 yields exactly MAX_TICKS positions, and numeric_ticks labels each
// of them.
TEST(NiceTicks, HugeCountsAreCapped) {
    EXPECT_EQ(nice_ticks(0, 1, HUGE_N).positions.size(), MAX_TICKS);
    EXPECT_EQ(numeric_ticks(0, 1, HUGE_N).labels.size(), MAX_TICKS);
}

// ---- category ticks and units ----

TEST(CategoryTicks, IndicesAndNames) {
    Strings thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back("c" + std::to_string(i));
    const Strings three{"a", "b", "c"};
    struct Case {
        const char* name;
        const Strings* names;
        double lo, hi;
        std::size_t n;
        Doubles positions;
        Strings labels;
    };
    // Bounds are in index units with the names on integers, so -0.5..29.5 covers all thirty names
    // and n = 10 gives stride 3. Indices outside the range or past the name list are dropped. Huge
    // bounds still give positions within the three names, here at stride 2 for n = 2.
    const Case cases[] = {
        {"stride 3",
         &thirty,
         -0.5,
         29.5,
         10,
         {0, 3, 6, 9, 12, 15, 18, 21, 24, 27},
         {"c0", "c3", "c6", "c9", "c12", "c15", "c18", "c21", "c24", "c27"}},
        {"every name", &three, -0.5, 2.5, 5, {0, 1, 2}, {"a", "b", "c"}},
        {"range inside", &thirty, 5.2, 7.9, 4, {6, 7}, {"c6", "c7"}},
        {"reversed bounds", &three, 2.5, -0.5, 5, {0, 1, 2}, {"a", "b", "c"}},
        {"n = 0 counts as 1", &three, 0, 2, 0, {0}, {"a"}},
        {"range beyond the names", &three, 3.5, 9, 2, {}, {}},
        {"range before the names", &three, -9, -0.5, 2, {}, {}},
        {"huge bounds", &three, -1e300, 1e300, 2, {0, 2}, {"a", "c"}},
        {"NaN bound", &three, NaN, 2, 2, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelledTicks t = category_ticks(*c.names, c.lo, c.hi, c.n);
        expect_positions(t.positions, c.positions);
        EXPECT_EQ(t.labels, c.labels);
    }
    // An empty name list gives no ticks, whatever the range.
    EXPECT_TRUE(category_ticks({}, 0, 5, 3).positions.empty());
}

// Each rung is the stride of the next smaller wanted count that gives a
// larger one: 3, 4, 5, 6, 8, 10, 15, 30 for thirty names and n = 10.
TEST(CategoryTicks, CoarserRungs) {
    Strings thirty;
    // Each name carries its index, so the label check below shows that each label is
    // names[position].
    for (int i = 0; i < 30; ++i) thirty.push_back(std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i));
    struct Case {
        std::size_t coarser;
        Doubles positions;
    };
    // Rungs step along the stride ladder from the plain stride 3: rung 1 gives 4, rung 4 gives 8
    // and rung 6 gives 15. Rungs 7 and 9 both give 30, which leaves only index 0.
    const Case cases[] = {
        {1, {0, 4, 8, 12, 16, 20, 24, 28}}, {4, {0, 8, 16, 24}}, {6, {0, 15}}, {7, {0}}, {9, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coarser);
        const LabelledTicks t = category_ticks(thirty, -0.5, 29.5, 10, c.coarser);
        expect_positions(t.positions, c.positions);
        ASSERT_EQ(t.labels.size(), t.positions.size());
        for (std::size_t k = 0; k < t.labels.size(); ++k)
            EXPECT_EQ(t.labels[k], thirty[static_cast<std::size_t>(t.positions[k])]);
    }
}

TEST(WithUnit, AppendsWithoutSpace) {
    // with_unit adds no separator of its own; the space in " ms" belongs to the unit string.
    EXPECT_EQ(with_unit({"1", "2.5", "-3"}, " ms"), (Strings{"1 ms", "2.5 ms", "-3 ms"}));
    EXPECT_EQ(with_unit({"10"}, "°C"), (Strings{"10°C"}));
    EXPECT_TRUE(with_unit({}, "s").empty());
}

// ---- format_value ----

TEST(FormatValue, Forms) {
    struct Case {
        double v;
        const char* out;
    };
    // Values show about three significant digits with no trailing zeros and no exponent: 123.4
    // gives 123, 0.00012345 gives 0.000123, and 1234567.891 keeps every integer digit. Rounding
    // works on the exact binary value, so 2.675 goes down. Carries spread (99.95 gives 100), and
    // tiny values round to a zero that keeps its sign.
    const Case cases[] = {
        {12.5, "12.5"},
        {3, "3"},
        {0.05, "0.05"},
        {-0.0123, "-0.0123"},
        {0.0, "0"},
        {-0.0, "-0"},
        {123.4, "123"},
        {-99.96, "-100"},
        {99.95, "100"},
        {1234567.891, "1234568"},
        {0.00012345, "0.000123"},
        {1e-20, "0"},
        {-1e-20, "-0"},
        {0.9999, "1"},
        {NaN, "NaN"},
        {INF, "inf"},
        {-INF, "-inf"},
        {2.675, "2.67"},  // 2.67499999... in binary
        {1.005, "1"},     // 1.00499999...
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(format_value(c.v), c.out);
    }
    // Large values print every integer digit of the exact binary value.
    const std::string big = format_value(1e300);
    // The double nearest 1e300 is not exactly a 1 followed by zeros, and all 301 of its integer
    // digits are printed.
    EXPECT_EQ(big.size(), 301u);
    EXPECT_EQ(big.substr(0, 40), "1000000000000000052504760255204420248704");
}

// Exact binary ties at the chosen decimals round to even. The oracle rounds
// the exact rational num / den (den a power of two) with integer arithmetic.
std::string oracle_fixed(std::int64_t num, std::int64_t den, int decimals) {
    // Scales |num| by 10^decimals, divides by den and rounds half to even on the remainder, then
    // places the point and trims trailing zeros. For num 5, den 2 and decimals 0: a = 5, q = 2 and
    // rem = 1, so 2 * rem equals den with q even, and the result is 2.
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const bool neg = num < 0;
    const std::int64_t a = (neg ? -num : num) * scale;
    std::int64_t q = a / den;
    const std::int64_t rem = a - q * den;
    if (2 * rem > den || (2 * rem == den && q % 2 == 1)) ++q;
    std::string digits = std::to_string(q);
    if (decimals > 0) {
        while (static_cast<int>(digits.size()) <= decimals) digits.insert(0, "0");
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return (neg ? "-" : "") + digits;
}

TEST(FormatValue, TiesToEvenOnExactValues) {
    struct Band {
        const char* name;
        std::int64_t den;  // values num / den are exact doubles
        int decimals;
        std::int64_t num_lo, num_hi;  // |value| range of the band, as numerators
    };
    // Each denominator makes the band's values exact doubles that fall on ties at the band's
    // decimal count, such as x.5 at none or x.25 at one. The numerator range covers the magnitudes
    // at which format_value uses that many decimals, e.g. den 2 and 200 to 2000 cover 100 to 1000.
    const Band bands[] = {
        {"0 decimals from 100", 2, 0, 200, 2000},
        {"1 decimal from 10", 4, 1, 40, 400},
        {"2 decimals from 1", 8, 2, 8, 80},
        {"3 decimals for [0.1, 1)", 16, 3, 2, 16},
    };
    for (const auto& b : bands) {
        SCOPED_TRACE(b.name);
        for (std::int64_t num = b.num_lo; num < b.num_hi; ++num) {
            for (std::int64_t sign : {1, -1}) {
                const double v = static_cast<double>(sign * num) / static_cast<double>(b.den);
                SCOPED_TRACE(v);
                EXPECT_EQ(format_value(v), oracle_fixed(sign * num, b.den, b.decimals));
            }
        }
    }
    EXPECT_EQ(format_value(0.5), "0.5");
    EXPECT_EQ(format_value(2.5), "2.5");
    // Ties go to the even last digit: 1.125 gives 1.12 and 1.375 gives 1.38 at two decimals, and
    // 124.5 gives 124 and 125.5 gives 126 at none.
    EXPECT_EQ(format_value(1.125), "1.12");
    EXPECT_EQ(format_value(1.375), "1.38");
    EXPECT_EQ(format_value(10.25), "10.2");
    EXPECT_EQ(format_value(124.5), "124");
    EXPECT_EQ(format_value(125.5), "126");
}

// format_decimals: format_value's rounding at any number of decimals, and
// to tens, hundreds, ... for negative ones. The oracle rounds exact
// rationals num / den with integer arithmetic (negative decimals: to
// multiples of 10^-decimals).
std::string oracle_rounded(std::int64_t num, std::int64_t den, int decimals) {
    if (decimals >= 0) return oracle_fixed(num, den, decimals);
    // For negative decimals the rounding unit in numerator terms is den * 10^-decimals. With den 4
    // and decimals -2 the unit is 400, so num 1000 (the value 250) gives q = 2 and rem = 200, a
    // tie with q even, and the result is 200.
    std::int64_t unit = den;
    for (int i = 0; i < -decimals; ++i) unit *= 10;
    const bool neg = num < 0;
    const std::int64_t a = neg ? -num : num;
    std::int64_t q = a / unit;
    const std::int64_t rem = a - q * unit;
    if (2 * rem > unit || (2 * rem == unit && q % 2 == 1)) ++q;
    std::string digits = std::to_string(q);
    // Zeros for the dropped places are appended only to a non-zero quotient, so a value that
    // rounds to nothing reads 0, not 000.
    if (q != 0) digits.append(static_cast<std::size_t>(-decimals), '0');
    return (neg ? "-" : "") + digits;
}

TEST(FormatDecimals, RoundsOnTheExactValueAtAnyPlace) {
    struct Case {
        double v;
        int decimals;
        const char* out;
    };
    // Negative decimals round to tens, thousands and so on, still half to even on exact ties
    // (80486155 gives 80486160, and 5 gives 0). A negative value rounded to zero keeps its sign as
    // -0, and trailing decimal zeros are dropped, so 2 at twelve places reads 2.
    const Case cases[] = {
        {80486152.0, -1, "80486150"},
        {80486155.0, -1, "80486160"},  // a tie: to the even ten
        {80486145.0, -1, "80486140"},
        {99.7, -1, "100"},
        {-99.7, -1, "-100"},
        {7.0, -1, "10"},
        {5.0, -1, "0"},  // a tie between 0 and 10: the even 0
        {-3.0, -1, "-0"},
        {1234567.0, -3, "1235000"},
        {1000000.318, 7, "1000000.318"},
        {999999.99, 9, "999999.99"},
        {18.333334, 1, "18.3"},
        {2.0, 12, "2"},
        {0.0, -2, "0"},
        {NaN, 3, "NaN"},
        {-INF, -1, "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " to " << c.decimals);
        EXPECT_EQ(format_decimals(c.v, c.decimals), c.out);
    }
    // Places far above a double's 17 digits: its shortest digits, then zeros.
    EXPECT_EQ(format_decimals(1e100, -1), "1" + std::string(100, '0'));
    EXPECT_EQ(format_decimals(1e200, -3), "1" + std::string(200, '0'));
    EXPECT_EQ(format_decimals(-2.5e300, -2), "-25" + std::string(299, '0'));
    EXPECT_EQ(format_decimals(-1.7976931348623157e308, -1), "-17976931348623157" + std::string(292, '0'));
    // Quarters up to 1e6 at places from thousandths to thousands.
    std::mt19937_64 rng(1070);
    // num spans plus or minus 2e9, so the values are quarters within plus or minus 5e8 at places
    // -3 to 3. Quarters are exact doubles, so the integer oracle sees exactly the value under
    // test.
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t num = static_cast<std::int64_t>(rng() % 4000000000) - 2000000000;
        const int decimals = static_cast<int>(rng() % 7) - 3;
        const double v = static_cast<double>(num) / 4.0;
        ASSERT_EQ(format_decimals(v, decimals), oracle_rounded(num, 4, decimals)) << v << " to " << decimals;
    }
    // The short form is format_decimals at format_value's decimals.
    for (const double v : {12.5, 0.05, -0.0123, 123.4, 1234567.891, 0.00012345})
        EXPECT_EQ(format_decimals(v, format_value_decimals(v)), format_value(v)) << v;
}

// ---- dates ----

TEST(FormatDatetime, Forms) {
    struct Case {
        double t;
        const char* out;
    };
    // Fractions of a second are floored toward the earlier time, so -0.5 is the last second of
    // 1969 and 86399.5 stays at 23:59:59. A time of exactly midnight prints the date alone.
    // Negative years take a sign and three digits, years past 9999 print in full, and plus or
    // minus 1e300 still produce a fixed date.
    const Case cases[] = {
        {0, "1970-01-01"},
        {86399.5, "1970-01-01 23:59:59"},
        {-1, "1969-12-31 23:59:59"},
        {-0.5, "1969-12-31 23:59:59"},
        {951782400, "2000-02-29"},
        {951868800 - 1, "2000-02-29 23:59:59"},
        {day(2024, 3, 14) + 12 * 3600 + 30 * 60 + 5, "2024-03-14 12:30:05"},
        {day(-1, 12, 31), "-001-12-31"},
        {day(12345, 6, 7), "12345-06-07"},
        {1e300, "292277026596-12-04 15:30:07"},
        {-1e300, "-292277022657-01-27 08:29:52"},
        {NaN, "NaN"},
        {INF, "inf"},
        {-INF, "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(format_datetime(c.t), c.out);
    }
}

// Gregorian leap rule: 2000 is a leap year, 1900 is not.
bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int month_length(std::int64_t y, int m) {
    static constexpr int LEN[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; February takes 29 days in leap years.
    return m == 2 && is_leap(y) ? 29 : LEN[m - 1];
}
// Counts days one year and one month at a time.
std::int64_t naive_days(std::int64_t y, int m, int d) {
    std::int64_t days = 0;
    // Walks whole years from 1970 in whichever direction is needed, so years before the epoch
    // subtract their lengths; January 1, 1970 is day 0.
    for (std::int64_t k = 1970; k < y; ++k) days += is_leap(k) ? 366 : 365;
    for (std::int64_t k = y; k < 1970; ++k) days -= is_leap(k) ? 366 : 365;
    for (int k = 1; k < m; ++k) days += month_length(y, k);
    return days + d - 1;
}

TEST(DaysFromCivil, EdgeValues) {
    struct Case {
        std::int32_t y;
        std::uint32_t m, d;
        std::int64_t days;
    };
    // The rows cover the epoch, the leap day of 2000 against 1900's missing one, a day past a
    // month's end rolling into the next month, and the extreme int32 years, whose day counts need
    // 64 bits.
    const Case cases[] = {
        {1970, 1, 1, 0},
        {1969, 12, 31, -1},
        {2000, 3, 1, 11017},
        {2000, 2, 29, 11016},
        {1900, 3, 1, -25508},
        {0, 3, 1, -719468},
        {2000, 2, 30, 11017},  // a day past the month's end counts on
        {2025, 9, 1, 20332},
        {2147483647, 12, 31, 784351576776},
        {-2147483647 - 1, 1, 1, -784353015833},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(days_from_civil(c.y, c.m, c.d), c.days);
    }
    // Extreme day and month numbers never overflow and keep counting on.
    EXPECT_EQ(days_from_civil(1970, 1, 4000000000u), 3999999999);
    EXPECT_EQ(days_from_civil(0, 4294967295u, 4294967295u), 135720246961);
}

TEST(DaysFromCivil, RandomDatesAgainstNaiveCount) {
    std::mt19937 rng(1970);
    std::uniform_int_distribution<int> year(1500, 2500), month(1, 12), dayd(1, 31);
    for (int i = 0; i < 3000; ++i) {
        const int y = year(rng), m = month(rng);
        // Days are clipped to the month's length, so every compared date is a real calendar day.
        const int d = std::min(dayd(rng), month_length(y, m));
        SCOPED_TRACE(testing::Message() << y << "-" << m << "-" << d);
        ASSERT_EQ(days_from_civil(y, static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d)),
                  naive_days(y, m, d));
    }
}

// The date of a time is the inverse of days_from_civil, for years far outside
// std::chrono's range as well.
// A time to a finer or coarser unit than the second: rounded to it, the
// date alone where it comes out at midnight.
TEST(FormatDatetimeTo, Units) {
    const double t = day(2024, 3, 14) + 4 * 3600 + 9 * 60 + 33;  // 04:09:33
    struct Case {
        const char* name;
        double t, unit;
        const char* out;
    };
    // Units of a millisecond, microsecond, tenth, minute, hour and day round to that unit and show
    // only the fractional digits needed, e.g. 33.25 at microseconds. A rounded time at midnight
    // shows the date alone. A unit of one second, or an unlisted unit such as 7, gives
    // format_datetime's floored form, so t + 0.75 stays at :33.
    const Case cases[] = {
        {"a second: the Part's form", t + 0.75, 1.0, "2024-03-14 04:09:33"},
        {"milliseconds", t + 0.0124, 1e-3, "2024-03-14 04:09:33.012"},
        {"milliseconds carry into the next second", t + 0.9996, 1e-3, "2024-03-14 04:09:34"},
        {"microseconds", t + 0.25, 1e-6, "2024-03-14 04:09:33.25"},
        {"tenths at midnight", day(2024, 3, 14) + 0.04, 0.1, "2024-03-14"},
        {"tenths just after midnight", day(2024, 3, 14) + 0.06, 0.1, "2024-03-14 00:00:00.1"},
        {"a minute, rounded down", t, 60.0, "2024-03-14 04:10"},
        {"a minute, rounded up", t - 4.0, 60.0, "2024-03-14 04:09"},
        {"a minute, to midnight", day(2024, 3, 14) - 20.0, 60.0, "2024-03-14"},
        {"an hour", t, 3600.0, "2024-03-14 04:00"},
        {"a day", day(2024, 3, 14) + 13 * 3600, 86400.0, "2024-03-15"},
        {"any other unit: a second", t + 0.5, 7.0, "2024-03-14 04:09:33"},
        {"not finite", NaN, 60.0, "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ticks::format_datetime_to(c.t, c.unit), c.out);
    }
}

TEST(FormatDatetime, RandomTimesRoundTrip) {
    std::mt19937_64 rng(86400);
    std::uniform_int_distribution<int> year(-2000000, 2000000), month(1, 12), dayd(1, 31), tod(0, 86399);
    for (int i = 0; i < 3000; ++i) {
        const int y = year(rng), m = month(rng);
        const int d = std::min(dayd(rng), month_length(y, m));
        // Every third time is a midnight, which must print as the date alone.
        const int s = i % 3 == 0 ? 0 : tod(rng);
        const double t = day(y, static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d)) + s;
        // Builds the year the way format_datetime pads it: for negative years a minus sign and at
        // least three digits, otherwise at least four digits, e.g. -5 gives -005 and 42 gives
        // 0042.
        std::string want =
            (y < 0 ? "-" : "") + std::string(y < 0 && -y < 1000 ? 3 - std::to_string(-y).size() : 0, '0') +
            std::string(y >= 0 && y < 1000 ? 4 - std::to_string(y).size() : 0, '0') + std::to_string(y < 0 ? -y : y);
        char buf[32];
        // Month and day always take two digits, and the time is appended only when it is not
        // midnight.
        std::snprintf(buf, sizeof buf, "-%02d-%02d", m, d);
        want += buf;
        if (s != 0) {
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
            want += buf;
        }
        ASSERT_EQ(format_datetime(t), want) << t;
    }
}

}  // namespace
}  // namespace vexlor_core

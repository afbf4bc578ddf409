#include "draw2d/column_path.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "model/column_summary.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_core::detail {

namespace {

// The largest f32 at most d, or below d when `strict`.
float f32_below(double d, bool strict) {
    auto f = static_cast<float>(d);
    if (static_cast<double>(f) > d || (strict && static_cast<double>(f) == d))
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

// The largest t >= 0 (f32) that passes `pass`, a test that holds from 0 up
// to some t below `fails` and fails from there on; -1 when even 0 fails.
// Non-negative floats order as their bit patterns, so this bisects those.
template <class Pass>
float largest_passing(float fails, Pass pass) {
    if (!pass(0.0f)) return -1.0f;
    std::uint32_t lo = 0, hi = std::bit_cast<std::uint32_t>(fails);  // pass(lo), !pass(hi)
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        (pass(std::bit_cast<float>(mid)) ? lo : hi) = mid;
    }
    return std::bit_cast<float>(lo);
}

}  // namespace

StrokeCells::StrokeCells(float r) : thin_(r <= THIN_STROKE_RADIUS) {
    const float disc = std::fmax(r, 0.5f);
    r2_ = disc * disc;
    // The disc tests depend on |c + 0.5 - x| alone and fail beyond some
    // distance: find it once, in the tests' own f32 arithmetic.
    const float beyond = 2.0f * disc + 1.0f;
    reach_ = largest_passing(beyond, [&](float d) { return d * d <= r2_; });
    cross_ = largest_passing(beyond, [&](float d) { return d * d + 0.25f <= r2_; });
}

bool StrokeCells::passes(std::int32_t c, float x, bool cross) const {
    const float ddx = static_cast<float>(c) + 0.5f - x;
    return cross ? ddx * ddx + 0.25f <= r2_ : ddx * ddx <= r2_;
}

// Past 2^22 a column and its centre are no longer apart in f32.
constexpr float FAR = 4194304.0f;

bool StrokeCells::columns(float x, bool cross, std::int32_t& lo, std::int32_t& hi, double& end, bool& strict) const {
    const float d = cross ? cross_ : reach_;
    if (x >= 2.0f * reach_ + 4.0f) {
        // Every column the disc can reach has its centre within a factor of
        // two of x, so the test's f32 difference c + 0.5 - x is exact and a
        // column passes exactly when |c + 0.5 - x| is at most d (worked out
        // in f64, where these sums of f32 values are exact). The lowest
        // column stays while x - 0.5 - d is at most it, the highest while
        // x - 0.5 + d stays below it plus one: past the nearer of those two
        // ends, the set moves.
        const double xd = static_cast<double>(x) - 0.5, dd = d;
        lo = static_cast<std::int32_t>(std::ceil(xd - dd));
        hi = static_cast<std::int32_t>(std::floor(xd + dd));
        const double lo_end = lo + 0.5 + dd, hi_end = hi + 1.5 - dd;
        end = std::min<double>(lo_end, hi_end), strict = hi_end <= lo_end;
        return true;
    }
    // Near or left of the frame's left edge, column by column: the set is a
    // run that holds the column under x (the nearest) unless it is empty.
    const auto under = static_cast<std::int32_t>(std::floor(x));
    if (!passes(under, x, cross)) {
        lo = 1, hi = 0;
        return false;
    }
    lo = std::min(under, static_cast<std::int32_t>(std::floor(x - 0.5 - d)));
    while (passes(lo - 1, x, cross)) --lo;
    while (!passes(lo, x, cross)) ++lo;
    hi = std::max(under, static_cast<std::int32_t>(std::floor(x - 0.5 + d)) + 1);
    while (passes(hi + 1, x, cross)) ++hi;
    while (!passes(hi, x, cross)) --hi;
    return false;
}

StrokeCells::Cell StrokeCells::cell(double x) const {
    const auto xf = static_cast<float>(x);
    if (std::isnan(xf)) return {};
    constexpr std::int32_t LO = std::numeric_limits<std::int32_t>::min(), HI = std::numeric_limits<std::int32_t>::max();
    if (xf <= -FAR) return {LO, LO, LO, LO, true, -FAR};
    if (xf >= FAR) return {HI, HI, HI, HI, true, std::numeric_limits<float>::infinity()};
    if (thin_) {
        // Halves round away from zero: c + 0.5 belongs to the next column
        // on the right of 0 and to this one on the left.
        const std::int32_t c = round_i32(xf);
        return {c, c, c, c, true, f32_below(c + 0.5, c >= 0)};
    }
    Cell cell;
    cell.valid = true;
    double reach_end = 0.0, cross_end = 0.0;
    bool reach_strict = false, cross_strict = false;
    const bool known = columns(xf, false, cell.reach_lo, cell.reach_hi, reach_end, reach_strict);
    if (cross_ >= 0.0f)
        columns(xf, true, cell.cross_lo, cell.cross_hi, cross_end, cross_strict);
    else
        cell.cross_lo = 1, cell.cross_hi = 0, cross_end = reach_end;  // a disc under 0.71 px crosses no column
    if (known) {
        const double end = std::min({reach_end, cross_end, static_cast<double>(FAR)});
        const bool strict = (end == reach_end && reach_strict) || (end == cross_end && cross_strict) || end == FAR;
        cell.last = f32_below(end, strict);
    }
    return cell;
}

namespace {

// How far from a run's extreme (in samples) its flank is looked for.
constexpr std::size_t EXTREME_REACH = 16;
// Samples per piece of a walk on the pool, at least.
constexpr std::size_t PARALLEL_SAMPLES = std::size_t{1} << 16;

// Walks the summary's groups in sample order and gathers runs of them.
class PathWalk {
public:
    // `starts` and `ends`: whether the span begins and ends the line (rather
    // than a piece of a longer walk).
    PathWalk(const ColumnSummary& c, std::span<const float> xs, std::span<const float> ys, const AxisMap& map,
             IndexSpan span, const StrokeCells& cells, ColumnPath& out, bool starts = true, bool ends = true)
        : c_(c), xs_(xs), ys_(ys), map_(map), span_(span), cells_(cells), out_(out), at_start_(starts), ends_(ends) {}

    void walk() {
        if (c_.levels.empty()) return;
        visit(c_.levels.size() - 1, 0);
        flush(ends_);
    }

private:
    double px(std::size_t i) const { return map_.x_px(static_cast<double>(xs_[i])); }
    // True when a centre at pixel x, at or after the start of cell c, lies
    // in it.
    bool in(const StrokeCells::Cell& c, double x) const {
        if (!std::isnan(c.last)) return static_cast<float>(x) <= c.last;
        return cells_.cell(x) == c;
    }

    void emit(std::size_t i) {
        out_.xs.push_back(xs_[i]);
        out_.ys.push_back(ys_[i]);
        out_.chord.push_back(emitted_any_ && i != emitted_ + 1 ? 1 : 0);
        emitted_any_ = true, emitted_ = i;
    }

    // The open run by the samples that stand for it, in order: its first,
    // lowest, highest and last sample. Where the run's stamps graze a
    // column, whether a pixel there is inked depends on exactly where each
    // piece stands, so the pieces that climb to an extreme and fall from it
    // (a spike's flanks) are kept as the line's own: the samples on each side
    // of each extreme, and on each side the first piece that crosses the
    // run's middle y (within EXTREME_REACH samples).
    //
    // A run at an end of the line (the span's, or beside a break) that
    // grazes a column keeps every sample: no other run reaches the outer
    // column it grazes, so whether that column is inked at all is up to
    // exactly where its own stamps fall (`at_end`: the line ends after it).
    void flush(bool at_end = false) {
        if (!open_) return;
        open_ = false;
        if (run_cell_.grazes() && (run_starts_ || at_end)) {
            for (std::size_t i = first_; i <= last_; ++i) emit(i);
            return;
        }
        std::array<std::size_t, 2 + 2 * 7> at;
        std::size_t n = 0;
        at[n++] = first_, at[n++] = last_;
        const bool grazes = run_cell_.grazes();
        const float mid = 0.5f * (ys_[low_] + ys_[high_]);
        const auto walk = [&](std::size_t e, bool high) {
            at[n++] = e;
            if (!grazes) return;
            if (e > first_) at[n++] = e - 1;
            if (e < last_) at[n++] = e + 1;
            const auto beyond = [&](std::size_t k) { return high ? !(ys_[k] > mid) : !(ys_[k] < mid); };
            for (std::size_t k = e; k > first_ && e - k < EXTREME_REACH; --k)
                if (beyond(k - 1)) {
                    at[n++] = k - 1, at[n++] = k;
                    break;
                }
            for (std::size_t k = e; k < last_ && k - e < EXTREME_REACH; ++k)
                if (beyond(k + 1)) {
                    at[n++] = k, at[n++] = k + 1;
                    break;
                }
        };
        walk(low_, false);
        walk(high_, true);
        std::sort(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(n));
        emit(at[0]);
        for (std::size_t k = 1; k < n; ++k)
            if (at[k] != at[k - 1]) emit(at[k]);
    }

    // Samples a .. b (finite, in cell `cell`) with their extremes at `low`
    // and `high`: they join the open run when they share its cell (x never
    // decreases, so then every sample between them does).
    void take(std::size_t a, std::size_t b, std::size_t low, std::size_t high, const StrokeCells::Cell& cell) {
        if (open_ && in(run_cell_, px(b))) {
            last_ = b;
            if (ys_[low] < ys_[low_]) low_ = low;
            if (ys_[high] > ys_[high_]) high_ = high;
            return;
        }
        flush();
        open_ = true;
        run_starts_ = at_start_, at_start_ = false;
        run_cell_ = cell;
        first_ = a, last_ = b, low_ = low, high_ = high;
    }

    // One sample that no run stands for.
    void sample(std::size_t i) {
        if (std::isfinite(xs_[i]) && std::isfinite(ys_[i])) {
            const double x = px(i);
            return take(i, i, i, i, open_ && in(run_cell_, x) ? run_cell_ : cells_.cell(x));
        }
        flush(true);
        emit(i);
        at_start_ = true;
    }

    void visit(std::size_t k, std::size_t j) {
        const std::size_t n = c_.count;
        const std::size_t a = j * column_group_size(k), b = std::min(n, a + column_group_size(k));
        if (b <= span_.first || a >= span_.last) return;
        const bool inside = a >= span_.first && b <= span_.last;
        // A group in one cell goes on the open run or starts one. A cell is
        // never wider than a pixel (but the far ones, whose groups go
        // sample by sample).
        if (const double xa = px(a), xb = px(b - 1);
            inside && (c_.levels[k][j] & ColumnSummary::FINITE) && xb - xa <= 1.0) {
            const auto whole = [&](const StrokeCells::Cell& cell) {
                take(a, b - 1, column_extreme(c_, k, j, false), column_extreme(c_, k, j, true), cell);
            };
            // In the open run's cell from a on when b - 1 is (x never
            // decreases).
            if (open_ && in(run_cell_, xb)) return whole(run_cell_);
            if (const StrokeCells::Cell ca = cells_.cell(xa); in(ca, xb)) return whole(ca);
        }
        if (k == 0) {
            for (std::size_t i = std::max(a, span_.first), e = std::min(b, span_.last); i < e; ++i) sample(i);
            return;
        }
        for (std::size_t p = 0; p < 4 && 4 * j + p < c_.levels[k - 1].size(); ++p) visit(k - 1, 4 * j + p);
    }

    const ColumnSummary& c_;
    std::span<const float> xs_, ys_;
    const AxisMap& map_;
    IndexSpan span_;
    const StrokeCells& cells_;
    ColumnPath& out_;
    bool open_ = false;
    bool at_start_, ends_;     // the next run begins the line; the span ends it
    bool run_starts_ = false;  // the open run begins the line
    StrokeCells::Cell run_cell_;
    std::size_t first_ = 0, last_ = 0, low_ = 0, high_ = 0;
    bool emitted_any_ = false;
    std::size_t emitted_ = 0;
};

}  // namespace

void column_path(const ColumnSummary& c, std::span<const float> xs, std::span<const float> ys, const AxisMap& map,
                 IndexSpan span, const StrokeCells& cells, ColumnPath& path) {
    const std::size_t len = span.last > span.first ? span.last - span.first : 0;
    const unsigned threads = worker_threads();
    // Pieces of a long span are walked on the pool, each from a sample that
    // starts a cell, so that they gather the runs of the walk as a whole. A
    // sample that is not finite (a break) keeps the walk in one piece.
    const bool finite = !c.levels.empty() && (c.levels.back()[0] & ColumnSummary::FINITE) != 0;
    const std::size_t pieces = std::min<std::size_t>(2 * std::size_t{threads}, len / PARALLEL_SAMPLES);
    if (threads <= 1 || pieces < 2 || !finite) return PathWalk(c, xs, ys, map, span, cells, path).walk();
    const auto cell_of = [&](std::size_t i) { return cells.cell(map.x_px(static_cast<double>(xs[i]))); };
    std::vector<std::size_t> cut(pieces + 1);
    cut[0] = span.first, cut[pieces] = span.last;
    for (std::size_t p = 1; p < pieces; ++p) {
        // The first sample from the p-th share on whose cell differs from
        // the one before it (the samples of one cell are consecutive).
        std::size_t lo = std::max(span.first + len * p / pieces, cut[p - 1] + 1), hi = span.last;
        if (lo >= hi) {
            cut[p] = span.last;
            continue;
        }
        const StrokeCells::Cell before = cell_of(lo - 1);
        while (lo < hi) {
            const std::size_t m = lo + (hi - lo) / 2;
            if (cell_of(m) == before)
                lo = m + 1;
            else
                hi = m;
        }
        cut[p] = lo;
    }
    std::vector<ColumnPath> parts(pieces);
    parallel_for(pieces, [&](std::size_t p) {
        if (cut[p] < cut[p + 1])
            PathWalk(c, xs, ys, map, {cut[p], cut[p + 1]}, cells, parts[p], p == 0, p + 1 == pieces).walk();
    });
    for (const ColumnPath& part : parts) {
        path.xs.insert(path.xs.end(), part.xs.begin(), part.xs.end());
        path.ys.insert(path.ys.end(), part.ys.begin(), part.ys.end());
        path.chord.insert(path.chord.end(), part.chord.begin(), part.chord.end());
    }
}

}  // namespace vexlor_core::detail

// The path a line is stroked along when many of its samples share a pixel
// column. From its column summary, the samples fall into runs: consecutive
// samples whose stamps all reach the same pixel columns in the same way
// (StrokeCells). A run stands for itself by a few of its samples: its first
// and last, its lowest and highest, and the samples on the way up to and
// down from each of those two. Every piece between two runs, and every piece
// that reaches an extreme, is the line's own; the samples left out between
// two kept ones are crossed by a straight chord (whatever the step mode),
// which stays inside the run's cell. So both strokes ink the same columns,
// the same rows of each column the stroke crosses by half a pixel or more,
// and a thin stroke the same pixels; they differ only where a disc grazes a
// column (inks a pixel of it only when its centre happens to fall near a
// row's centre) and at the ends of a column's rows. A frame of a 1e7-sample
// line across 2,000 columns then strokes some 50,000 pieces, not 1e7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "draw2d/x_span.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core::detail {

// Stroke radius (frame pixels) up to which a line is drawn with the
// one-pixel line primitive; wider ones are stamped with discs.
inline constexpr float THIN_STROKE_RADIUS = 0.75f;

// Which pixel columns the stamps of a stroke of radius r reach, and how, as
// a function of a stamp's centre x (frame pixels, rounded to f32 as the
// stroke does). A thin stroke's stamp is the pixel its point rounds to. A
// disc reaches column c when (c + 0.5 - x)^2 <= r^2, and crosses it (inks a
// pixel of it whatever its centre's y, since some row's centre lies within
// half a pixel of any y) when also (c + 0.5 - x)^2 + 1/4 <= r^2; a column it
// reaches without crossing it, it grazes: whether it inks a pixel there
// depends on where its centre falls between two rows' centres. Both tests
// are the disc's own f32 arithmetic and are monotone in |c + 0.5 - x|.
//
// A cell is a range of centres that all reach the same columns and cross
// the same columns (thin: that round to the same column): then so does
// every centre between two of them.
class StrokeCells {
public:
    // The columns every centre of a cell reaches and those it crosses, as
    // inclusive ranges (lo > hi: none). Cells compare equal only when both
    // are valid. `last` is the cell's largest centre (f32) where it is
    // known: then a centre from x on is in x's cell exactly when it is at
    // most `last`; NaN otherwise.
    struct Cell {
        std::int32_t reach_lo = 0, reach_hi = 0, cross_lo = 0, cross_hi = 0;
        bool valid = false;
        float last = std::numeric_limits<float>::quiet_NaN();
        bool operator==(const Cell& o) const {
            return valid && o.valid && reach_lo == o.reach_lo && reach_hi == o.reach_hi && cross_lo == o.cross_lo &&
                   cross_hi == o.cross_hi;
        }
        // True when the cell's stamps graze some column.
        bool grazes() const { return reach_lo != cross_lo || reach_hi != cross_hi; }
    };

    // A stroke of radius r as the line stroke gets it: thin up to
    // THIN_STROKE_RADIUS, otherwise discs (which raise a radius under half a
    // pixel, NaN included, to half a pixel).
    explicit StrokeCells(float r);

    // The cell of a stamp centred at pixel x. Centres 2^22 pixels or more
    // off either side share one far cell (nothing of theirs reaches the
    // frame); a NaN centre is in no cell.
    Cell cell(double x) const;

private:
    bool passes(std::int32_t c, float x, bool cross) const;
    // The columns a centre at x reaches (or crosses) as lo .. hi; true when
    // also worked out where the set next moves: past `end` (or at it, when
    // `strict`).
    bool columns(float x, bool cross, std::int32_t& lo, std::int32_t& hi, double& end, bool& strict) const;

    float r2_;     // the disc radius squared, f32 as the disc test has it
    float reach_;  // the largest |c + 0.5 - x| that reaches
    float cross_;  // the largest |c + 0.5 - x| that crosses; -1: none does
    bool thin_;
};

// A line's column path: points in data values, and per point whether
// samples were left out between it and the point before (the piece that
// joins them is then a straight chord across them).
struct ColumnPath {
    std::vector<float> xs, ys;
    std::vector<std::uint8_t> chord;
};

// The samples span.first .. span.last - 1 of a line whose x never decreases
// (NaNs aside) and whose summary `c` covers exactly the pairs of xs and ys:
// the path that strokes them with stamps of `cells`, appended to `path`
// (runs of finite samples whose pixel x under `map` share a cell reduced to
// the samples that stand for them; a non-finite sample kept, breaking the
// line where it did).
void column_path(const ColumnSummary& c, std::span<const float> xs, std::span<const float> ys, const AxisMap& map,
                 IndexSpan span, const StrokeCells& cells, ColumnPath& path);

}  // namespace vexlor_core::detail

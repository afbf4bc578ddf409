// Disc stamping for thick 2D strokes and marks: exact disc runs written
// once per pixel, and the union of many discs of one colour. Raster-level:
// knows frames and colours, nothing of plots or series.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "vexlor_core/framebuffer.hpp"

namespace vexlor_core::detail {

// A range of frame rows, both included: the band one thread draws when a
// frame is drawn in horizontal bands. Every stamper below writes exactly the
// pixels it would write without bands, limited to its rows.
struct Rows {
    std::int32_t y0 = std::numeric_limits<std::int32_t>::min();
    std::int32_t y1 = std::numeric_limits<std::int32_t>::max();
};

// The pixels a primitive may write: the frame cut by its clip rectangle (and
// by a band of rows).
struct WriteBox {
    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
    bool empty() const { return x0 > x1 || y0 > y1; }
    static WriteBox of(const Framebuffer& fb, Rows rows = {});
};

// Sizes past which a primitive writes nothing new in the box. Callers cap
// sizes there: an absurd size then costs what a frame-filling one costs, and
// one that overflowed to infinity draws like any other huge size.
//
// The mark size (disc radius) beyond which a mark of any shape centred at
// (cx, cy), frame pixels, writes the same pixels of the box: every one of
// them lies well inside the mark's solid core (for an open diamond, inside
// its hole) at this size and at any larger one. At most the largest f32.
double mark_size_cap(const WriteBox& box, double cx, double cy);
// A stroke radius that covers the whole box from any disc centred within
// the box's width plus height of it: strokes wider than this draw as they
// would at it (exactly the same pixels for a stroke that passes that close).
float stroke_radius_cap(const WriteBox& box);

// The radius a mark of size_px (frame pixels, worked out in f64 so that no
// f32 product overflows on the way) is drawn at, centred at (cx, cy): past
// mark_size_cap it draws as the cap (an infinite size too). Sizes below 0
// and NaN pass (within f32), and marks raise them to the smallest size.
// The same rule for 2D and 3D marks.
class MarkSizeCap {
public:
    explicit MarkSizeCap(const WriteBox& box)
        // No centre's cap is smaller: every centre lies half a diagonal from
        // some corner of the box at least.
        : box_(box), no_cap_below_(mark_size_cap(box, (box.x0 + box.x1 + 1) / 2.0, (box.y0 + box.y1 + 1) / 2.0)) {}
    float operator()(double size_px, double cx, double cy) const {
        if (size_px > no_cap_below_)
            size_px = std::min(size_px, mark_size_cap(box_, cx, cy));
        else if (size_px < LOWEST)
            size_px = LOWEST;  // a negative size past f32 draws as any negative one
        return static_cast<float>(size_px);
    }

private:
    static constexpr double LOWEST = std::numeric_limits<float>::lowest();
    WriteBox box_;
    double no_cap_below_;
};

// Whether a Disc mark of size s centred at (cx, cy) (Framebuffer::mark_rows,
// frame pixels) takes every pixel of the box: then it writes what a fill of
// the box at its depth writes. Decided in f64 with two pixels to spare, more
// than the mark's f32 test can be off by within 2^20 pixels of the origin;
// false for a mark that covers the box only just, a centre or size past
// 2^20, an empty box and NaN.
bool disc_mark_covers(const WriteBox& box, float cx, float cy, float s);

// Cuts the segment a -> b (frame pixels, f64) to the rectangle
// [x0, x1] x [y0, y1]; false when nothing of it is inside. An end inside
// stays exactly as it was, and each cut end is found from the slope and the
// end nearer to it, so the visible part keeps its place when the other end
// lies 1e30 pixels away (a parametric cut would cancel it away).
bool cut_segment(double& ax, double& ay, double& bx, double& by, double x0, double x1, double y0, double y1);

// The runs of one disc: row ya + k holds columns lo[k]..hi[k] (empty when
// lo[k] > hi[k]), not yet cut to the writable box (but for a disc wider
// than the frame, whose runs are cut to the box's columns already).
struct DiscRuns {
    std::int32_t ya = 0;
    std::vector<std::int32_t> lo, hi;
};

// Discs with exactly the pixel set of Framebuffer::disc, written row run by
// row run at depth 0, each in its own colour (for per-point colours, where
// the order of the stamps matters). A disc whose pixel set provably equals
// the previous stamp's in the same colour and radius is skipped, and runs
// the previous stamp already wrote in that colour are not written again.
class DiscStamper {
public:
    explicit DiscStamper(Framebuffer& fb, Rows rows = {});
    void stamp(float cx, float cy, float r, Rgb c);
    // Forget the previous stamp (something else was drawn in between).
    void reset() { have_ref_ = false; }

private:
    Framebuffer& fb_;
    WriteBox box_;
    bool have_ref_ = false;
    float ref_x_ = 0.0f, ref_y_ = 0.0f, ref_r_ = 0.0f;
    Rgb ref_c_;
    double ref_shift_ = 0.0;  // how far a centre may move from the previous stamp with the same pixels
    DiscRuns runs_, next_;    // the previous stamp's runs, and scratch for the next
};

// The union of many discs in one colour: the pixel set of the same discs
// drawn with Framebuffer::disc, gathered in a coverage mask and written once
// at depth 0 by flush() (also on destruction). Since every stamp has the same
// colour and depth, their order does not matter. A disc of modest radius
// tests only those of its possible pixels that are not set yet; a larger one
// is skipped when it provably adds nothing (the pixel set of the last stamp
// worked out, or every possible pixel already set). Each thread keeps the
// row masks of the last radius it used, for the next union it makes.
class DiscUnion {
public:
    DiscUnion(Framebuffer& fb, Rgb c, Rows rows = {});
    ~DiscUnion();
    DiscUnion(const DiscUnion&) = delete;
    DiscUnion& operator=(const DiscUnion&) = delete;
    void stamp(float cx, float cy, float r);
    // The discs of radius r centred at (ax + dx j / k, ay + dy j / k), each
    // rounded to f32, for j = 0 .. k: the pixels of stamping them one by one.
    // A steep run of them (|dx| <= 1 < |dy|, one pixel apart) is worked row
    // by row, testing only the pixels not set yet against the discs that
    // can reach their row.
    void stamp_steps(double ax, double ay, double dx, double dy, double k, float r);
    // True when every writable pixel that any disc of radius r centred on
    // the segment a -> b (frame pixels) could take is already set.
    bool covers_capsule(double ax, double ay, double bx, double by, float r);
    // True when every writable pixel that any disc of radius r centred in
    // the rectangle (frame pixels) could take is already set.
    bool covers_box(double x0, double y0, double x1, double y1, float r);
    void flush();

private:
    static double reach(float r);
    void ensure_storage();
    bool row_full(std::int32_t y, std::int32_t a, std::int32_t b) const;
    bool columns_full(std::int32_t a, std::int32_t b, std::int32_t y0, std::int32_t y1) const;
    void set_row_bits(std::size_t row, std::size_t col, std::uint64_t have, std::uint64_t bits);
    void stamp_masked(float cx, float cy, float r, std::int32_t ya, std::int32_t yb);
    bool stamp_steep(double ax, double ay, double dx, double dy, double k, float r);
    bool disc_covered_slow(float cx, float cy, float r, std::int32_t ya, std::int32_t yb) const;
    void build_masks(float r);
    void add(std::int32_t y, std::int32_t a, std::int32_t b);

    Framebuffer& fb_;
    WriteBox box_;
    Rgb c_;
    std::size_t bw_ = 0, bh_ = 0, stride_ = 0;
    std::vector<std::uint8_t> bits_;  // coverage bitset, one row of the box per stride_ bytes
    // The same bits column by column, one column of the box per col_stride_
    // bytes: a tall narrow box is tested a column word at a time.
    std::size_t col_stride_ = 0;
    std::vector<std::uint8_t> col_bits_;
    std::vector<std::int32_t> row_lo_, row_hi_;
    bool have_last_ = false;  // the last stamp, whatever became of it
    float last_x_ = 0.0f, last_y_ = 0.0f, last_r_ = 0.0f;
    bool have_ref_ = false;  // the last stamp whose runs were worked out
    float ref_x_ = 0.0f, ref_y_ = 0.0f, ref_r_ = 0.0f;
    double ref_shift_ = 0.0;
    DiscRuns runs_, next_;
    std::vector<float> steps_x_, steps_y_;  // the centres of stamp_steep
    // Row masks of the covered test for one radius (see build_masks).
    std::vector<std::uint64_t> masks_;
    float mask_r_ = -1.0f;
    std::int32_t mask_w_ = 0;
};

// One-pixel lines with exactly the pixels of Framebuffer::line at depth 0:
// short segments are walked here, and a pixel that repeats the previous
// write of this line is not written again.
class ThinLine {
public:
    ThinLine(Framebuffer& fb, Rgb c, Rows rows = {}) : fb_(fb), c_(c), rows_(rows) {}
    void segment(float x0, float y0, float x1, float y1);

private:
    Framebuffer& fb_;
    Rgb c_;
    Rows rows_;
    bool have_last_ = false;
    std::int32_t lx_ = 0, ly_ = 0;
};

}  // namespace vexlor_core::detail

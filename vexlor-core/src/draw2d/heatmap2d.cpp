// Heatmaps and the colorbar of the 2D pass.
//
// A heatmap cell reaches half a step each way from its centre and is filled
// as an inclusive pixel rectangle; cells are painted row by row (rows in the
// order of ys, columns in the order of xs), so where cells meet or overlap
// the later one wins. Painting a million cells one rectangle at a time
// writes every pixel several times, so the picture is resolved per pixel
// instead: the corners of a cell depend only on its column's x and its
// row's y, so each pixel column keeps the list of cell columns covering it
// and each pixel row the list of cell rows; a pixel takes the colour of the
// last drawable cell in painting order among those lists (usually the very
// last one) and is written once. Every cell is written at depth 0, so one
// write of the winning colour leaves the same pixel as the whole sequence.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "draw2d/render2d_detail.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_core::detail {

namespace {

// Rounded pixel span of one column or row of cells, a <= b; `drawn` false
// for a non-finite centre or a column culled by the x window.
struct CellSpan {
    std::int32_t a = 0, b = 0;
    bool drawn = false;
};

CellSpan span_of(double p, double q) {
    const std::int32_t a = round_i32(p), b = round_i32(q);
    return {std::min(a, b), std::max(a, b), true};
}

// For each pixel of [lo, hi], the indices of the spans covering it, ascending.
class Cover {
public:
    Cover(std::span<const CellSpan> spans, std::int32_t lo, std::int32_t hi) : lo_(lo) {
        const std::size_t n = static_cast<std::size_t>(std::int64_t{hi} - lo + 1);
        start_.assign(n + 1, 0);
        for (const CellSpan& c : spans) {
            if (!c.drawn || c.b < lo || c.a > hi) continue;
            for (std::int32_t p = std::max(c.a, lo); p <= std::min(c.b, hi); ++p)
                ++start_[static_cast<std::size_t>(p - lo + 1)];
        }
        for (std::size_t k = 0; k < n; ++k) start_[k + 1] += start_[k];
        items_.resize(start_[n]);
        std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const CellSpan& c = spans[i];
            if (!c.drawn || c.b < lo || c.a > hi) continue;
            for (std::int32_t p = std::max(c.a, lo); p <= std::min(c.b, hi); ++p)
                items_[fill[static_cast<std::size_t>(p - lo)]++] = i;
        }
    }
    std::span<const std::size_t> at(std::int32_t p) const {
        const std::size_t k = static_cast<std::size_t>(p - lo_);
        return {items_.data() + start_[k], start_[k + 1] - start_[k]};
    }
    // First and last pixel covered by anything; empty range when none.
    std::pair<std::int32_t, std::int32_t> extent() const {
        std::int32_t first = 0, last = -1;
        bool any = false;
        for (std::size_t k = 0; k + 1 < start_.size(); ++k) {
            if (start_[k + 1] == start_[k]) continue;
            if (!any) first = lo_ + static_cast<std::int32_t>(k);
            last = lo_ + static_cast<std::int32_t>(k);
            any = true;
        }
        return {first, last};
    }

private:
    std::int32_t lo_;
    std::vector<std::size_t> start_;
    std::vector<std::size_t> items_;
};

}  // namespace

// ---- Heatmap2d ------------------------------------------------------------------

void draw_heatmap2d(const Heatmap2d& t, const SeriesFrame& f) {
    const std::size_t nx = t.xs.size();
    if (nx == 0 || t.ys.empty() || t.zs.empty()) return;
    const WriteBox box = WriteBox::of(f.fb);
    if (box.empty()) return;

    // Colours span the trace's own finite values.
    double zmin = std::numeric_limits<double>::infinity();
    double zmax = -std::numeric_limits<double>::infinity();
    for (const float z : t.zs) {
        if (!std::isfinite(z)) continue;
        zmin = std::min(zmin, static_cast<double>(z));
        zmax = std::max(zmax, static_cast<double>(z));
    }
    if (!(zmin <= zmax)) return;  // no finite value
    const double span = zmax - zmin;

    double hx = 0.0, hy = 0.0;
    if (const auto* e = f.meta ? std::get_if<ExtentXyPadded>(&f.meta->extent) : nullptr) {
        hx = e->pad_x;
        hy = e->pad_y;
    } else {
        hx = heatmap_half_step(t.xs);
        hy = heatmap_half_step(t.ys);
    }

    const AxisMap& m = f.map;
    const double wx0 = static_cast<double>(f.layout.x0) - 1.0, wx1 = static_cast<double>(f.layout.x1) + 1.0;
    const double wy0 = static_cast<double>(f.layout.y0) - 1.0, wy1 = static_cast<double>(f.layout.y1) + 1.0;

    std::vector<CellSpan> cols(nx);
    for (std::size_t i = 0; i < nx; ++i) {
        const double x = t.xs[i];
        if (!std::isfinite(x)) continue;
        double l = m.x_px(x - hx), r = m.x_px(x + hx);
        if (f.windowed) {
            if (std::min(l, r) > wx1 || std::max(l, r) < wx0) continue;
            l = std::clamp(l, wx0, wx1);
            r = std::clamp(r, wx0, wx1);
        }
        cols[i] = span_of(l, r);
    }
    // Rows that start past the values hold no cell.
    const std::size_t ny = std::min(t.ys.size(), (t.zs.size() - 1) / nx + 1);
    std::vector<CellSpan> rows(ny);
    for (std::size_t j = 0; j < ny; ++j) {
        const double y = t.ys[j];
        if (!std::isfinite(y)) continue;
        double top = m.y_px(y - hy), bottom = m.y_px(y + hy);
        if (f.windowed) {
            top = std::clamp(top, wy0, wy1);
            bottom = std::clamp(bottom, wy0, wy1);
        }
        rows[j] = span_of(top, bottom);
    }

    const Cover by_x(cols, box.x0, box.x1);
    const Cover by_y(rows, box.y0, box.y1);
    const auto [px0, px1] = by_x.extent();
    const auto [py0, py1] = by_y.extent();
    const std::size_t nz = t.zs.size();
    const float* zs = t.zs.data();

    // The latest cell column over each pixel column: the usual winner.
    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> top_col(static_cast<std::size_t>(std::max(px1 - px0 + 1, 0)), NONE);
    for (std::int32_t x = px0; x <= px1; ++x) {
        const auto is = by_x.at(x);
        if (!is.empty()) top_col[static_cast<std::size_t>(x - px0)] = is.back();
    }

    std::size_t last_idx = NONE;
    Rgb last_color;
    for (std::int32_t y = py0; y <= py1; ++y) {
        const auto js = by_y.at(y);
        if (js.empty()) continue;
        const std::size_t top_row = js.back() * nx;
        for (std::int32_t x = px0; x <= px1; ++x) {
            const std::size_t col = top_col[static_cast<std::size_t>(x - px0)];
            if (col == NONE) continue;
            std::size_t idx = top_row + col;
            if (idx >= nz || !std::isfinite(zs[idx])) {
                // A hole in the latest cell: the last drawable cell in
                // painting order, latest row first, then latest column.
                idx = nz;
                const auto is = by_x.at(x);
                for (auto j = js.rbegin(); j != js.rend() && idx == nz; ++j) {
                    const std::size_t row = *j * nx;
                    for (auto i = is.rbegin(); i != is.rend(); ++i) {
                        const std::size_t k = row + *i;
                        if (k < nz && std::isfinite(zs[k])) {
                            idx = k;
                            break;
                        }
                    }
                }
                if (idx == nz) continue;
            }
            if (idx != last_idx) {
                const float u = span > 0.0 ? static_cast<float>((static_cast<double>(zs[idx]) - zmin) / span) : 0.5f;
                last_color = colormap_eval(t.colormap, u);
                last_idx = idx;
            }
            f.fb.put(x, y, 0.0f, last_color);
        }
    }
}

// ---- colorbar -------------------------------------------------------------------

void draw_colorbar(const Plot& plot, Framebuffer& fb, const Layout2d& layout) {
    if (!layout.colorbar || !plot.colorbar) return;
    const ColorbarLayout& cb = *layout.colorbar;
    const Colorbar& bar = *plot.colorbar;
    const std::int32_t s = static_cast<std::int32_t>(layout.scale);
    const std::int32_t height = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{cb.y1} - cb.y0, 1));

    // Ramp: the colormap's last stop on the top row, its first on the bottom.
    // Rows outside the frame would be dropped anyway; they are not visited.
    const std::int64_t fh = static_cast<std::int64_t>(fb.height());
    const std::int64_t ry0 = std::max<std::int64_t>(cb.y0, 0), ry1 = std::min<std::int64_t>(cb.y1, fh - 1);
    for (std::int64_t y = ry0; y <= ry1; ++y) {
        float u = static_cast<float>(cb.y1 - y) / static_cast<float>(height);
        u = std::clamp(u, 0.0f, 1.0f);
        const auto row = static_cast<std::int32_t>(y);
        fb.rect_fill(cb.x0, row, cb.x1, row, colormap_eval(bar.colormap, u), 0.0f);
    }

    // Outline: top and bottom rows, then the left and right columns.
    fb.rect_fill(cb.x0, cb.y0, cb.x1, cb.y0, plot.frame, 0.0f);
    fb.rect_fill(cb.x0, cb.y1, cb.x1, cb.y1, plot.frame, 0.0f);
    fb.rect_fill(cb.x0, cb.y0, cb.x0, cb.y1, plot.frame, 0.0f);
    fb.rect_fill(cb.x1, cb.y0, cb.x1, cb.y1, plot.frame, 0.0f);

    // Ticks with their labels to the right; none for an empty value range.
    const auto [lo, hi] = bar.range;
    if (hi - lo != 0.0) {
        const std::size_t n = std::min(cb.ticks.size(), cb.labels.size());
        for (std::size_t k = 0; k < n; ++k) {
            const float frac = static_cast<float>((cb.ticks[k] - lo) / (hi - lo));
            const std::int32_t off = round_i32(static_cast<double>(frac * static_cast<float>(height)));
            const std::int64_t ty = std::int64_t{cb.y1} - off;
            if (ty < cb.y0 || ty > cb.y1) continue;
            const auto row = static_cast<std::int32_t>(ty);
            fb.rect_fill(cb.x1, row, add_sat(cb.x1, 2 * s), row, plot.frame, 0.0f);
            font::draw_text(fb, add_sat(cb.x1, 5 * s), add_sat(row, -((7 * s) / 2)), cb.labels[k], s, 0.0f, plot.ink);
        }
    }

    // Label above the bar, starting at its left edge, moved left when it
    // would run past 3s before the frame's right edge, never past the left edge.
    if (bar.label) {
        const std::int64_t w = text_width(*bar.label, s);
        const std::int64_t fw = static_cast<std::int64_t>(fb.width());
        const std::int64_t x = std::min<std::int64_t>(std::max<std::int64_t>(fw - 3 * s - w, 0), cb.x0);
        font::draw_text(fb, static_cast<std::int32_t>(x), add_sat(cb.y0, -10 * s), *bar.label, s, 0.0f,
                        plot.ink_bright);
    }
}

}  // namespace vexlor_core::detail

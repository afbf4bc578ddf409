// The 2D frame layout: text scale, vertical bands, two horizontal passes that
// settle the margins from the widest tick labels, graph fitting, the
// range-slider strip and the colorbar rectangle. Also the node-box inset and
// the scale floor of 2D graph plots.
#include "vexlor_core/layout2d.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/ticks.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

std::pair<double, double> detail::repair_log(std::pair<double, double> r) {
    const double hi = r.second > 0.0 ? r.second : 10.0;
    const double lo = (r.first > 0.0 && r.first < hi) ? r.first : hi / 10.0;
    return {lo, hi};
}

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

std::int32_t sat_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool is_2d_kind(const Trace& t) { return !t.is_3d(); }

double to_unit(double v, bool log) { return log ? std::log10(v) : v; }
double from_unit(double u, bool log) { return log ? std::pow(10.0, u) : u; }

// Axis floor of a log axis over the units (ul, uh): ul - max(|uh - ul|, 1)
// with finite ends; -inf on a linear axis.
double unit_floor(double ul, double uh, bool log) {
    if (!log || !std::isfinite(ul) || !std::isfinite(uh)) return -INF;
    return ul - std::max(std::fabs(uh - ul), 1.0);
}

std::int64_t widest(const std::vector<std::string>& labels, std::int32_t s) {
    if (labels.empty()) return 6 * static_cast<std::int64_t>(s);
    std::int64_t m = 0;
    for (const auto& l : labels) m = std::max(m, text_width(l, s));
    return m;
}

// One node of a 2D graph for the scale floor: centre in layout units and
// half width in pixels (the half height is the same for every node).
struct FloorNode {
    double x, y, hw;
};

std::vector<FloorNode> floor_nodes(const Plot& plot, std::int32_t s) {
    std::vector<FloorNode> out;
    const double s6 = 6.0 * std::max(s, 1);
    for (std::size_t i = 0; i < plot.traces.size(); ++i) {
        const auto* g = plot.traces[i].as<Graph2d>();
        if (!g || !plot.is_shown(i)) continue;
        for (std::size_t n = 0; n < g->positions.size(); ++n) {
            const P2& p = g->positions[n];
            if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
            const double c = n < g->labels.size() ? static_cast<double>(count_scalars(g->labels[n])) : 0.0;
            const double bw = std::max(8.0 * s, 8.0 * s + c * s6);
            out.push_back({p[0], p[1], bw / 2.0});
        }
    }
    return out;
}

// The scale one pair needs: min(kx, ky); not finite for coincident centres.
double pair_scale(const FloorNode& a, const FloorNode& b, double hh) {
    const double dx = std::fabs(a.x - b.x);
    const double dy = std::fabs(a.y - b.y);
    const double kx = dx == 0.0 ? INF : (a.hw + b.hw) / dx;
    const double ky = dy == 0.0 ? INF : (hh + hh) / dy;
    return std::min(kx, ky);
}

}  // namespace

double AxisMap::log_unit(double v, double floor) {
    if (std::isnan(v)) return v;
    if (v > 0.0) return std::max(std::log10(v), floor);
    return floor;
}

std::int64_t text_width(std::string_view text, std::int32_t s) {
    return static_cast<std::int64_t>(count_scalars(text)) * 6 * std::max(s, 1);
}

std::pair<std::int32_t, std::int32_t> Plot::graph_box_inset(std::int32_t s) const {
    std::int64_t e = -1;
    const std::int64_t s6 = 6 * static_cast<std::int64_t>(std::max(s, 1));
    for (std::size_t i = 0; i < traces.size(); ++i) {
        const auto* g = traces[i].as<Graph2d>();
        if (!g || !is_shown(i)) continue;
        for (std::size_t n = 0; n < g->positions.size(); ++n) {
            const std::int64_t c = n < g->labels.size() ? static_cast<std::int64_t>(count_scalars(g->labels[n])) : 0;
            const std::int64_t bw = std::max<std::int64_t>(8 * s, 8 * s + c * s6);
            e = std::max(e, (bw + 1) / 2);
        }
    }
    if (e < 0) return {0, 0};
    const std::int64_t bh = (13 * static_cast<std::int64_t>(s) + 1) / 2;
    const std::int64_t m = 3 * static_cast<std::int64_t>(s);
    return {sat_i32(m + e), sat_i32(m + bh)};
}

double detail::graph_scale_floor_reference(const Plot& plot, std::int32_t s) {
    const std::vector<FloorNode> nodes = floor_nodes(plot, s);
    const double hh = 13.0 * s / 2.0;
    double best = 0.0;
    for (std::size_t a = 0; a < nodes.size(); ++a)
        for (std::size_t b = a + 1; b < nodes.size(); ++b) {
            const double k = pair_scale(nodes[a], nodes[b], hh);
            if (std::isfinite(k) && k > best) best = k;
        }
    return best;
}

namespace {

// Merges nodes that share a centre, keeping the widest box: coincident
// centres never constrain each other, and against any third node only the
// widest of them matters. This also keeps the number of nodes in any
// window of the sweep below bounded.
std::vector<FloorNode> distinct_nodes(std::vector<FloorNode> nodes) {
    std::sort(nodes.begin(), nodes.end(), [](const FloorNode& a, const FloorNode& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.hw > b.hw;
    });
    std::size_t m = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (m == 0 || nodes[i].x != nodes[m - 1].x || nodes[i].y != nodes[m - 1].y) nodes[m++] = nodes[i];
    nodes.resize(m);
    return nodes;
}

// The largest pair scale without looking at every pair, and every pair
// within a relative `tol` of it. A pair can reach a scale K only if it is
// closer than 2 hw_max / K in x and 2 hh / K in y, so nodes (sorted by x) are
// swept while an active set ordered by y holds those still close enough in
// x; each node is compared with the active nodes inside its y window. Every
// pair examined is scored with the same formula as the pairwise reference,
// so the maximum is bit-identical.
double sweep_pairs(const std::vector<FloorNode>& nodes, double hh, double tol,
                   std::vector<std::pair<std::size_t, std::size_t>>* near_best) {
    double hw_max = 0.0;
    for (const auto& n : nodes) hw_max = std::max(hw_max, n.hw);
    // Window reach with a little slack so that rounding in the bound can
    // never drop a pair that scores within tol of the best.
    const double slack = (1.0 + 1e-9) / (1.0 - tol);
    double best = 0.0;
    std::vector<std::pair<double, std::pair<std::size_t, std::size_t>>> found;
    std::size_t kept = 0;
    std::set<std::pair<double, std::size_t>> active;  // (y, node index)
    std::size_t tail = 0;                             // first node still in `active`
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FloorNode& b = nodes[i];
        auto it = active.begin();
        auto end = active.end();
        if (best > 0.0) {
            const double reach_x = (2.0 * hw_max / best) * slack;
            while (tail < i && b.x - nodes[tail].x > reach_x) {
                active.erase({nodes[tail].y, tail});
                ++tail;
            }
            const double reach_y = (2.0 * hh / best) * slack;
            it = active.lower_bound({b.y - reach_y, 0});
            end = active.upper_bound({b.y + reach_y, std::numeric_limits<std::size_t>::max()});
        }
        for (; it != end; ++it) {
            const double k = pair_scale(nodes[it->second], b, hh);
            if (!std::isfinite(k)) continue;
            if (k > best) best = k;
            if (near_best && k >= best * (1.0 - tol)) {
                found.push_back({k, {it->second, i}});
                if (found.size() >= kept * 2 + 64) {
                    // Drop pairs the best has left behind.
                    std::erase_if(found, [&](const auto& f) { return f.first < best * (1.0 - tol); });
                    kept = found.size();
                }
            }
        }
        active.insert({b.y, i});
    }
    if (near_best)
        for (const auto& [k, pr] : found)
            if (k >= best * (1.0 - tol)) near_best->push_back(pr);
    return best;
}

// The scale floor at every text scale s >= 1 from one sweep. Box half sizes
// grow in proportion to s (hw = s (4 + 3c), hh = 6.5 s), so a pair's scale
// is s times its scale at s = 1 up to rounding; the pair that decides the
// floor at any s is among those within a hair (1e-9, far above rounding) of
// the best at s = 1, and those few are scored exactly at each s.
class ScaleFloors {
public:
    explicit ScaleFloors(const Plot& plot) {
        nodes_ = distinct_nodes(floor_nodes(plot, 1));
        if (nodes_.size() < 2) return;
        sweep_pairs(nodes_, 13.0 / 2.0, 1e-9, &pairs_);
        // Keep the label length of each node; widths are rebuilt per scale.
        chars_.resize(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i) chars_[i] = (2.0 * nodes_[i].hw - 8.0) / 6.0;
    }

    double at(std::int32_t s) const {
        double best = 0.0;
        const double hh = 13.0 * s / 2.0;
        const double s6 = 6.0 * std::max(s, 1);
        const auto node = [&](std::size_t i) {
            const double bw = std::max(8.0 * s, 8.0 * s + chars_[i] * s6);
            return FloorNode{nodes_[i].x, nodes_[i].y, bw / 2.0};
        };
        for (const auto& [a, b] : pairs_) {
            const double k = pair_scale(node(a), node(b), hh);
            if (std::isfinite(k) && k > best) best = k;
        }
        return best;
    }

private:
    std::vector<FloorNode> nodes_;
    std::vector<double> chars_;
    std::vector<std::pair<std::size_t, std::size_t>> pairs_;
};

}  // namespace

double Plot::graph_scale_floor(std::int32_t s) const {
    if (s >= 1) return ScaleFloors(*this).at(s);
    const std::vector<FloorNode> nodes = distinct_nodes(floor_nodes(*this, s));
    if (nodes.size() < 2) return 0.0;
    return sweep_pairs(nodes, 13.0 * s / 2.0, 0.0, nullptr);
}

Layout2d Plot::layout_2d(std::size_t w_in, std::size_t h_in) const {
    const std::int64_t w = static_cast<std::int64_t>(std::clamp<std::size_t>(w_in, 1, INT32_MAX));
    const std::int64_t h = static_cast<std::int64_t>(std::clamp<std::size_t>(h_in, 1, INT32_MAX));
    Layout2d out;

    // 1-2. Text scale and the effective axis kinds.
    std::int32_t s = static_cast<std::int32_t>(text_scale_2d(static_cast<std::size_t>(h)));
    const bool x_log_eff = x_log && !x_categories && !x_epoch;
    const bool y_log_eff = y_log && !y_categories;

    // 3. Graph plot and graph fitting.
    bool any_2d = false, all_graphs = true;
    for (std::size_t i = 0; i < traces.size(); ++i) {
        if (!is_2d_kind(traces[i]) || !is_shown(i)) continue;
        any_2d = true;
        if (!traces[i].as<Graph2d>()) all_graphs = false;
    }
    const bool graph_plot = any_2d && all_graphs;

    const auto legend_reserve = [&](std::int32_t sc) -> std::int64_t {
        const auto box = legend_box(0, static_cast<std::int32_t>(w - 1), 0, sc, false);
        if (!box) return 0;
        return static_cast<std::int64_t>(box->x1) - box->x0 + box->margin;
    };
    // The scale floor is the costliest piece: one sweep serves every text scale.
    std::optional<ScaleFloors> floors;
    const auto scale_floor = [&](std::int32_t sc) {
        if (!floors) floors.emplace(*this);
        return floors->at(sc);
    };

    bool fitting = false;
    Range gbx, gby;
    if (graph_plot && !x_range && !y_range && !traces.empty() && !x_log_eff && !y_log_eff) {
        for (std::size_t i = 0; i < traces.size(); ++i) {
            const auto* g = traces[i].as<Graph2d>();
            if (!g || !is_shown(i)) continue;
            const auto [bx, by] = graph_box(*g);
            if (bx.empty() || by.empty()) continue;
            gbx.take(bx);
            gby.take(by);
        }
        fitting = !gbx.empty() && !gby.empty();
    }
    const double box_w = fitting ? gbx.hi - gbx.lo : 0.0;
    const double box_h = fitting ? gby.hi - gby.lo : 0.0;
    if (fitting && s >= 2) {
        std::int32_t chosen = 1;
        for (std::int32_t sc = s; sc >= 2; --sc) {
            const auto [ix, iy] = graph_box_inset(sc);
            const std::int64_t l = legend_reserve(sc);
            const double fl = std::max(scale_floor(sc), 6.0 * sc);
            const double avail_w = static_cast<double>(w - 12 * sc - 2 * static_cast<std::int64_t>(ix) - l);
            const double avail_h = static_cast<double>(h - 12 * sc - 2 * static_cast<std::int64_t>(iy));
            if (avail_w >= box_w * fl && avail_h >= box_h * fl) {
                chosen = sc;
                break;
            }
        }
        s = chosen;
    }
    out.scale = static_cast<std::uint32_t>(s);
    const std::int64_t S = s;

    // 4. Data ranges.
    const Bounds2d bounds = bounds_2d_in(x_window);
    std::pair<double, double> xr = bounds.x, yr = bounds.y;
    if (x_log_eff) xr = detail::repair_log(xr);
    if (y_log_eff) yr = detail::repair_log(yr);

    // 5. Secondary axes.
    for (std::size_t i = 0; i < traces.size(); ++i) {
        if (!is_2d_kind(traces[i]) || !is_shown(i)) continue;
        if (traces[i].axis() == YAxis::Y2) out.has_y2 = true;
        if (traces[i].axis() == YAxis::Y3) out.has_y3 = true;
    }

    // 6. Colorbar ticks and width reserve.
    std::int64_t colorbar_reserve = 0;
    ColorbarLayout cbar;
    if (colorbar) {
        std::int64_t n = h / (28 * S);
        if (n < 3) n = 2;
        if (n > 8) n = 8;
        auto t = numeric_ticks(colorbar->range.first, colorbar->range.second, static_cast<std::size_t>(n));
        cbar.ticks = std::move(t.positions);
        cbar.labels = std::move(t.labels);
        colorbar_reserve = widest(cbar.labels, s) + 11 * S;
    }

    // 7-8. Axis visibility, graph inset, legend reserve.
    const bool axes = show_axes ? *show_axes : !graph_plot;
    const auto [ix, iy] = graph_box_inset(s);
    const std::int64_t legend_l = ix >= 1 ? legend_reserve(s) : 0;

    // 9. Vertical bands.
    const bool title_kept = title && h >= 48 * S;
    const std::int64_t b0 = axes ? 15 * S : 6 * S;
    const bool x_title_kept = x_title && h >= 3 * (b0 + 10 * S);
    const bool y_title_kept = y_title && 6 * S + text_width(*y_title, s) <= h && 126 * S <= w;
    const std::int64_t ycol = y_title_kept ? 13 * S : 0;
    const bool strip = range_slider && h >= 160 * S;
    const std::int64_t y0 = 6 * S + (title_kept ? 10 * S : 0) + (colorbar && colorbar->label ? 10 * S : 0);
    const std::int64_t band = b0 + (x_title_kept ? 10 * S : 0);
    const std::int64_t y1 = std::max(h - 1 - (strip ? 27 * S : 0) - std::min(h / 3, band), y0 + 4);
    std::int64_t left = axes ? std::min(w / 3, 48 * S + ycol) : 6 * S + ycol;
    std::int64_t right = 6 * S;
    out.y0 = sat_i32(y0);
    out.y1 = sat_i32(y1);

    // 10. Two horizontal passes; the second keeps the first pass's margins.
    const double cy = static_cast<double>(y0 + y1) / 2.0;
    std::int64_t right_reserve = 6 * S;  // R of the final pass
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass starts from an empty tick set.
        out.x_ticks.clear(), out.x_labels.clear(), out.y_ticks.clear(), out.y_labels.clear();
        out.y2_ticks.clear(), out.y2_labels.clear(), out.y3_ticks.clear(), out.y3_labels.clear();
        out.map_y2 = AxisMap{}, out.map_y3 = AxisMap{};

        // a-b. Rectangle, centre, zoom and pan.
        const std::int64_t x0 = left;
        const std::int64_t x1 = std::max(w - 1 - right, x0 + 4);
        out.x0 = sat_i32(x0);
        out.x1 = sat_i32(x1);
        const double cx = static_cast<double>(x0 + x1) / 2.0;
        const double zoom = x_window ? 1.0 : camera.zoom;
        const double pan_x = x_window ? 0.0 : camera.pan_x;
        const double pan_y = x_window ? 0.0 : camera.pan_y;
        const double fx0 = static_cast<double>(x0), fx1 = static_cast<double>(x1);
        const double fy0 = static_cast<double>(y0), fy1 = static_cast<double>(y1);

        // c. Ranges to fit, in axis units.
        double ul, uh, vl, vh;
        if (fitting) {
            const double fl = scale_floor(s);
            const double kx = std::max(fx1 - fx0 - static_cast<double>(legend_l) - 2.0 * ix, 1.0) / box_w;
            const double ky = std::max(fy1 - fy0 - 2.0 * iy, 1.0) / box_h;
            const double k = std::max({std::min({std::max(6.0 * s, fl), kx, ky}), fl, 1e-6});
            const double c = fx0 + (fx1 - fx0 - static_cast<double>(legend_l)) / 2.0;
            const double gx = (gbx.lo + gbx.hi) / 2.0, gy = (gby.lo + gby.hi) / 2.0;
            ul = gx - (c - fx0) / k;
            uh = gx + (fx1 - c) / k;
            vl = gy - (fy1 - cy) / k;
            vh = gy + (cy - fy0) / k;
        } else {
            ul = to_unit(xr.first, x_log_eff);
            uh = to_unit(xr.second, x_log_eff);
            vl = to_unit(yr.first, y_log_eff);
            vh = to_unit(yr.second, y_log_eff);
            const double a = fx1 - fx0 - 2.0 * ix - static_cast<double>(legend_l);
            if (ix > 0 && ul < uh && a > 1.0) {
                const double d = (uh - ul) / a;
                ul -= d * ix;
                uh += d * (ix + static_cast<double>(legend_l));
            }
            const double b = fy1 - fy0 - 2.0 * iy;
            if (iy > 0 && vl < vh && b > 1.0) {
                const double e = (vh - vl) / b;
                vl -= e * iy;
                vh += e * iy;
            }
        }

        // d. The primary map.
        AxisMap& m = out.map;
        m.sx = (fx1 - fx0) / (uh - ul) * zoom;
        m.ox = (fx0 - ul * (fx1 - fx0) / (uh - ul) - cx) * zoom + cx + pan_x;
        m.sy = -(fy1 - fy0) / (vh - vl) * zoom;
        m.oy = (fy1 + vl * (fy1 - fy0) / (vh - vl) - cy) * zoom + cy + pan_y;
        m.x_log = x_log_eff;
        m.y_log = y_log_eff;
        m.x_floor = unit_floor(ul, uh, x_log_eff);
        m.y_floor = unit_floor(vl, vh, y_log_eff);

        // e. Visible ranges.
        const double vx_lo = from_unit((fx0 - m.ox) / m.sx, x_log_eff);
        const double vx_hi = from_unit((fx1 - m.ox) / m.sx, x_log_eff);
        const double vy_lo = from_unit((fy1 - m.oy) / m.sy, y_log_eff);
        const double vy_hi = from_unit((fy0 - m.oy) / m.sy, y_log_eff);

        // f. Tick counts.
        std::int64_t nx = (x1 - x0) / (60 * S);
        std::int64_t ny = (y1 - y0) / (21 * S);
        if (nx < 3) nx = 2;
        if (ny < 3) ny = 2;
        nx = std::min<std::int64_t>(nx, 12);
        ny = std::min<std::int64_t>(ny, 10);
        const auto nxu = static_cast<std::size_t>(nx), nyu = static_cast<std::size_t>(ny);

        // g-i. Ticks and units.
        if (axes) {
            LabelledTicks xt;
            if (x_categories)
                xt = category_ticks(*x_categories, vx_lo, vx_hi, nxu);
            else if (x_epoch) {
                xt = ticks::date_ticks(vx_lo + *x_epoch, vx_hi + *x_epoch, nxu);
                for (double& p : xt.positions) p -= *x_epoch;
            } else if (x_log_eff)
                xt = ticks::log_ticks(vx_lo, vx_hi, nxu);
            else
                xt = numeric_ticks(vx_lo, vx_hi, nxu);
            LabelledTicks yt;
            if (y_categories)
                yt = category_ticks(*y_categories, vy_lo, vy_hi, nyu);
            else if (y_log_eff)
                yt = ticks::log_ticks(vy_lo, vy_hi, nyu);
            else
                yt = numeric_ticks(vy_lo, vy_hi, nyu);
            if (x_unit && !x_unit->empty()) xt.labels = with_unit(std::move(xt.labels), *x_unit);
            if (y_unit && !y_unit->empty()) yt.labels = with_unit(std::move(yt.labels), *y_unit);
            out.x_ticks = std::move(xt.positions);
            out.x_labels = std::move(xt.labels);
            out.y_ticks = std::move(yt.positions);
            out.y_labels = std::move(yt.labels);
        }

        // k. New left margin.
        const std::int64_t new_left = axes ? std::min(w / 3, widest(out.y_labels, s) + 8 * S + ycol) : 6 * S + ycol;

        // l. Secondary axes, always linear.
        std::int64_t offset = 5 * S;
        const auto secondary = [&](std::pair<double, double> range, const std::optional<std::string>& unit, AxisMap& sm,
                                   std::vector<double>& tk, std::vector<std::string>& lb, std::int32_t& dx) {
            const auto [lo, hi] = range;
            sm = m;
            sm.sy = -(fy1 - fy0) / (hi - lo) * zoom;
            sm.oy = (fy1 + lo * (fy1 - fy0) / (hi - lo) - cy) * zoom + cy + pan_y;
            sm.y_floor = -INF;
            sm.y_log = false;
            if (axes) {
                auto t = numeric_ticks((fy1 - sm.oy) / sm.sy, (fy0 - sm.oy) / sm.sy, nyu);
                if (unit && !unit->empty()) t.labels = with_unit(std::move(t.labels), *unit);
                tk = std::move(t.positions);
                lb = std::move(t.labels);
            }
            dx = sat_i32(offset);
            offset += 6 * S + widest(lb, s);
        };
        if (out.has_y2) secondary(bounds.y2, y2_unit, out.map_y2, out.y2_ticks, out.y2_labels, out.y2_label_dx);
        if (out.has_y3) secondary(bounds.y3, y3_unit, out.map_y3, out.y3_ticks, out.y3_labels, out.y3_label_dx);

        // m. New right margin.
        right_reserve = (!axes || (!out.has_y2 && !out.has_y3)) ? 6 * S : offset - 3 * S;
        const std::int64_t new_right = std::min(w / 3, colorbar_reserve + right_reserve);
        if (pass == 0) {
            left = new_left;
            right = new_right;
        }
    }

    // 11. Range-slider strip over the full x range.
    if (strip) {
        SliderLayout sl;
        sl.x0 = out.x0;
        sl.x1 = out.x1;
        sl.y1 = sat_i32(h - 1 - 3 * S);
        sl.y0 = sat_i32(h - 1 - 3 * S - 24 * S);
        const Bounds2d full = x_window ? bounds_2d_in(std::nullopt) : bounds;
        std::pair<double, double> fxr = full.x, fyr = full.y;
        if (x_log_eff) fxr = detail::repair_log(fxr);
        if (y_log_eff) fyr = detail::repair_log(fyr);
        sl.lo = fxr.first;
        sl.hi = fxr.second;
        const double ul = to_unit(fxr.first, x_log_eff), uh = to_unit(fxr.second, x_log_eff);
        const double fx0 = out.x0, fx1 = out.x1, sy0 = sl.y0, sy1 = sl.y1;
        const auto strip_map = [&](std::pair<double, double> yrng, bool ylog) {
            AxisMap sm;
            sm.sx = (fx1 - fx0) / (uh - ul);
            sm.ox = fx0 - ul * sm.sx;
            sm.x_log = x_log_eff;
            sm.x_floor = unit_floor(ul, uh, x_log_eff);
            const double vl = to_unit(yrng.first, ylog), vh = to_unit(yrng.second, ylog);
            sm.sy = -(sy1 - sy0) / (vh - vl);
            sm.oy = sy1 - vl * sm.sy;
            sm.y_log = ylog;
            sm.y_floor = unit_floor(vl, vh, ylog);
            return sm;
        };
        sl.map = strip_map(fyr, y_log_eff);
        if (out.has_y2) sl.map_y2 = strip_map(full.y2, false);
        if (out.has_y3) sl.map_y3 = strip_map(full.y3, false);
        if (x_window) {
            const auto unit_of = [&](double v) {
                if (!x_log_eff) return v;
                return v > 0.0 ? std::max(std::log10(v), sl.map.x_floor) : sl.map.x_floor;
            };
            sl.handle_x0 = unit_of(x_window->first) * sl.map.sx + sl.map.ox;
            sl.handle_x1 = unit_of(x_window->second) * sl.map.sx + sl.map.ox;
        } else {
            sl.handle_x0 = fx0;
            sl.handle_x1 = fx1;
        }
        out.slider = std::move(sl);
    }

    // 12. Colorbar rectangle beside the final right reserve.
    if (colorbar) {
        cbar.x0 = sat_i32(static_cast<std::int64_t>(out.x1) + right_reserve + 3 * S);
        cbar.x1 = sat_i32(static_cast<std::int64_t>(cbar.x0) + 3 * S);
        cbar.y0 = out.y0;
        cbar.y1 = out.y1;
        out.colorbar = std::move(cbar);
    }

    // 13. Titles that fit.
    if (title_kept) out.title = title;
    if (x_title_kept) out.x_title = x_title;
    if (y_title_kept) out.y_title = y_title;
    return out;
}

}  // namespace vexlor_core

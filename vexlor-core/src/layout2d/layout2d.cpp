// The 2D frame layout: text scale, vertical bands, two horizontal passes that
// settle the margins from the widest tick labels, graph fitting, the
// range-slider strip and the colorbar rectangle. Also the pixel-to-data
// inverse of the axis mappings, the node-box inset and the scale floor of 2D
// graph plots.
#include "vexlor_core/layout2d.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/ticks.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

std::pair<double, double> detail::repair_log(std::pair<double, double> r) {
    const auto [a, b] = r;
    const double hi = b > 0.0 ? b : 10.0;
    return {(a > 0.0 && a < hi) ? a : hi / 10.0, hi};
}

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Frame metrics in pixels per unit of text scale s, unless noted.
constexpr std::int64_t GLYPH_ADVANCE = 6;                     // one character of text
constexpr std::int64_t EDGE_MARGIN = 6;                       // empty border along the frame's edges
constexpr std::int64_t TEXT_ROW = 10;                         // a title row: 7s glyphs and a 3s gap
constexpr std::int64_t TEXT_HEIGHT = 7;                       // a line of text
constexpr std::int64_t X_LABEL_GAP = GLYPH_ADVANCE;           // least gap between x tick labels: one text cell
constexpr std::int64_t Y_LABEL_GAP = TEXT_ROW - TEXT_HEIGHT;  // between y tick labels: a title row's gap
constexpr std::int64_t TITLE_MIN_HEIGHT = 48;                 // frame height that keeps the chart title
constexpr std::int64_t X_LABEL_BAND = 15;                     // below the plot: 5s gap, x tick labels, 3s gap
constexpr std::int64_t X_TITLE_ROOM = 3;            // the x title needs a frame this many times its band (a factor)
constexpr std::int64_t Y_TITLE_COLUMN = 13;         // the y title's column along the left edge
constexpr std::int64_t Y_TITLE_MIN_WIDTH = 126;     // frame width that keeps the y title
constexpr std::int64_t FIRST_LEFT_MARGIN = 48;      // left margin guessed before the y labels are known
constexpr std::int64_t Y_LABEL_MARGIN = 8;          // beside the y labels: 3s border and a 5s gap
constexpr std::int64_t MARGIN_FRACTION = 3;         // a side margin takes at most 1/3 of the frame (a divisor)
constexpr std::int64_t MIN_PLOT_SPAN = 4;           // least width and height of the plot, in pixels
constexpr std::int64_t X_TICK_SPACING = 60;         // room per x tick
constexpr std::int64_t Y_TICK_SPACING = 21;         // room per y tick
constexpr std::int64_t MAX_X_TICKS = 12;            // (a count)
constexpr std::int64_t MAX_Y_TICKS = 10;            // (a count)
constexpr std::int64_t SECONDARY_FIRST_GAP = 5;     // plot edge to the first secondary label column
constexpr std::int64_t SECONDARY_COLUMN_GAP = 6;    // after each secondary label column
constexpr std::int64_t COLORBAR_TICK_SPACING = 28;  // room per colorbar tick
constexpr std::int64_t MAX_COLORBAR_TICKS = 8;      // (a count)
constexpr std::int64_t COLORBAR_GAP = 3;            // right reserve to the bar
constexpr std::int64_t COLORBAR_WIDTH = 3;
constexpr std::int64_t COLORBAR_LABEL_GAP = 5;  // bar to its labels
constexpr std::int64_t COLORBAR_RESERVE = COLORBAR_GAP + COLORBAR_WIDTH + COLORBAR_LABEL_GAP;
constexpr std::int64_t SLIDER_MIN_HEIGHT = 160;  // frame height that shows the slider strip
constexpr std::int64_t SLIDER_HEIGHT = 24;
constexpr std::int64_t SLIDER_GAP = 3;    // strip to the frame's bottom edge
constexpr std::int64_t NODE_BOX_PAD = 8;  // node box width beyond its label (and the least width)
constexpr std::int64_t NODE_BOX_HEIGHT = 13;
constexpr std::int64_t NODE_BOX_MARGIN = 3;  // clearance around the outermost node boxes
constexpr double MIN_GRAPH_SCALE = 6.0;      // pixels per layout unit a fitted graph prefers at least
constexpr double LEAST_GRAPH_SCALE = 1e-6;   // pixels per layout unit, whatever s (keeps the scale positive)

std::int32_t sat_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool is_2d_kind(const Trace& t) { return !t.is_3d(); }

// The axis unit of a value: the value itself, or its log10.
double to_unit(double v, bool log) { return log ? std::log10(v) : v; }

// Axis floor of a log axis over the units (ul, uh): ul - max(|uh - ul|, 1)
// with finite ends; -inf on a linear axis.
double unit_floor(double ul, double uh, bool log) {
    if (!log || !std::isfinite(ul) || !std::isfinite(uh)) return -INF;
    return ul - std::max(std::fabs(uh - ul), 1.0);
}

std::int64_t widest(const std::vector<std::string>& labels, std::int32_t s) {
    if (labels.empty()) return GLYPH_ADVANCE * s;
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
    const double s6 = static_cast<double>(GLYPH_ADVANCE) * std::max(s, 1);
    for (std::size_t i = 0; i < plot.traces.size(); ++i) {
        const auto* g = plot.traces[i].as<Graph2d>();
        if (!g || !plot.is_shown(i)) continue;
        const double xo = plot.traces[i].x_origin(), yo = plot.traces[i].y_origin();
        for (std::size_t n = 0; n < g->positions.size(); ++n) {
            const P2& p = g->positions[n];
            if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
            const double c = n < g->labels.size() ? static_cast<double>(count_scalars(g->labels[n])) : 0.0;
            const double pad = static_cast<double>(NODE_BOX_PAD) * s;
            const double bw = std::max(pad, pad + c * s6);
            // Centres as the values they stand for: graphs may count from different origins.
            out.push_back({with_origin(p[0], xo), with_origin(p[1], yo), bw / 2.0});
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

double AxisMap::unit_value(double u, bool log) { return log ? std::pow(10.0, u) : u; }

double AxisMap::log_unit(double v, double floor) {
    if (std::isnan(v)) return v;
    if (v > 0.0) return std::max(std::log10(v), floor);
    return floor;
}

std::int64_t text_width(std::string_view text, std::int32_t s) {
    return static_cast<std::int64_t>(count_scalars(text)) * GLYPH_ADVANCE * std::max(s, 1);
}

std::optional<std::string> fit_chars(std::string_view text, std::int64_t chars) {
    static constexpr std::string_view ELLIPSIS = "...";
    if (chars >= 0 && count_scalars(text) <= static_cast<std::size_t>(chars)) return std::string(text);
    const std::int64_t keep = chars - static_cast<std::int64_t>(ELLIPSIS.size());
    if (keep < 1) return std::nullopt;
    std::size_t end = 0;
    for (std::int64_t k = 0; k < keep; ++k) decode_next(text, end);
    std::string out(text.substr(0, end));
    out.append(ELLIPSIS);
    return out;
}

std::int64_t centred_text_left(std::int64_t mid, std::int64_t w, std::int64_t frame_w) {
    return std::clamp<std::int64_t>(mid - w / 2, 0, std::max<std::int64_t>(frame_w - w, 0));
}

std::pair<std::int32_t, std::int32_t> graph_box_inset(const Plot& plot, std::int32_t s) {
    std::int64_t e = -1;
    const std::int64_t s6 = GLYPH_ADVANCE * std::max(s, 1);
    for (std::size_t i = 0; i < plot.traces.size(); ++i) {
        const auto* g = plot.traces[i].as<Graph2d>();
        if (!g || !plot.is_shown(i)) continue;
        for (std::size_t n = 0; n < g->positions.size(); ++n) {
            const std::int64_t c = n < g->labels.size() ? static_cast<std::int64_t>(count_scalars(g->labels[n])) : 0;
            const std::int64_t bw = std::max<std::int64_t>(NODE_BOX_PAD * s, NODE_BOX_PAD * s + c * s6);
            e = std::max(e, (bw + 1) / 2);
        }
    }
    if (e < 0) return {0, 0};
    const std::int64_t bh = (NODE_BOX_HEIGHT * s + 1) / 2;
    const std::int64_t m = NODE_BOX_MARGIN * s;
    return {sat_i32(m + e), sat_i32(m + bh)};
}

double detail::graph_scale_floor_reference(const Plot& plot, std::int32_t s) {
    const std::vector<FloorNode> nodes = floor_nodes(plot, s);
    const double hh = static_cast<double>(NODE_BOX_HEIGHT) * s / 2.0;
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
        sweep_pairs(nodes_, static_cast<double>(NODE_BOX_HEIGHT) / 2.0, 1e-9, &pairs_);
        // Keep the label length of each node; widths are rebuilt per scale.
        chars_.resize(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            chars_[i] = (2.0 * nodes_[i].hw - static_cast<double>(NODE_BOX_PAD)) / static_cast<double>(GLYPH_ADVANCE);
    }

    double at(std::int32_t s) const {
        double best = 0.0;
        const double hh = static_cast<double>(NODE_BOX_HEIGHT) * s / 2.0;
        const double s6 = static_cast<double>(GLYPH_ADVANCE) * std::max(s, 1);
        const double pad = static_cast<double>(NODE_BOX_PAD) * s;
        const auto node = [&](std::size_t i) {
            const double bw = std::max(pad, pad + chars_[i] * s6);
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

double graph_scale_floor(const Plot& plot, std::int32_t s) {
    if (s >= 1) return ScaleFloors(plot).at(s);
    const std::vector<FloorNode> nodes = distinct_nodes(floor_nodes(plot, s));
    if (nodes.size() < 2) return 0.0;
    return sweep_pairs(nodes, static_cast<double>(NODE_BOX_HEIGHT) * s / 2.0, 0.0, nullptr);
}

namespace {

// Rungs a tick list climbs at most to keep its labels apart; every ladder
// is down to one tick long before (an absurd span or count may not be).
constexpr std::size_t MAX_TICK_RUNGS = 64;

// Where one drawn tick label lies along its axis: pixels [lo, hi), and the
// index of its tick.
struct LabelSpan {
    std::int64_t lo, hi;
    std::size_t index;
};

// True when no two drawn labels come closer than `gap` pixels.
bool labels_apart(std::vector<LabelSpan> spans, std::int64_t gap) {
    std::sort(spans.begin(), spans.end(), [](const LabelSpan& a, const LabelSpan& b) { return a.lo < b.lo; });
    for (std::size_t k = 1; k < spans.size(); ++k)
        if (spans[k].lo - spans[k - 1].hi < gap) return false;
    return true;
}

// The ticks of the first rung (`make(0)`, `make(1)`, ...) whose drawn labels
// (`spans`) keep `gap` pixels apart. When the next rung would draw no label
// at all, or none within the rungs allowed keeps them apart, only the first
// drawn label of the last list that drew any is kept: one label never
// overlaps another.
template <class Make, class Spans>
LabelledTicks ticks_apart(Make make, Spans spans, std::int64_t gap) {
    LabelledTicks t = make(std::size_t{0});
    std::vector<LabelSpan> drawn = spans(t);
    for (std::size_t k = 1; !labels_apart(drawn, gap); ++k) {
        LabelledTicks next = k <= MAX_TICK_RUNGS ? make(k) : LabelledTicks{};
        std::vector<LabelSpan> next_drawn = spans(next);
        if (next_drawn.empty()) {
            const std::size_t i = std::min_element(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
                                      return a.index < b.index;
                                  })->index;
            return LabelledTicks{{t.positions[i]}, {std::move(t.labels[i])}};
        }
        t = std::move(next);
        drawn = std::move(next_drawn);
    }
    return t;
}

// `text` as it fits `room` pixels at text scale s (fit_chars with the
// characters of 6s that `room` holds).
std::optional<std::string> fit_text(std::string_view text, std::int64_t room, std::int32_t s) {
    const std::int64_t cell = GLYPH_ADVANCE * std::max(s, 1);
    return fit_chars(text, room >= 0 ? room / cell : -1);
}

// Tick count for a span of `span` pixels with one tick per `spacing` pixels:
// 2 when fewer than 3 would fit, at most `most`.
std::size_t tick_count(std::int64_t span, std::int64_t spacing, std::int64_t most) {
    std::int64_t n = span / spacing;
    if (n < 3) n = 2;
    return static_cast<std::size_t>(std::min(n, most));
}

// Ranges of the x and y axes in axis units.
struct UnitRanges {
    double ul, uh, vl, vh;
};

// A plot rectangle in pixels, with its centre.
struct PixelRect {
    double x0, x1, y0, y1, cx, cy;
};

// Lays out one 2D frame. The steps, in order: the text scale (lowered until
// a fitted graph fits), the data ranges and the axes in use, the colorbar's
// ticks, the vertical bands (titles, plot rows, tick labels, slider strip),
// then two horizontal passes that settle the side margins from the widest
// tick labels, and last the slider strip, the colorbar and the kept titles.
class LayoutBuilder {
public:
    LayoutBuilder(const Plot& plot, std::size_t w, std::size_t h)
        : plot_(plot),
          w_(static_cast<std::int64_t>(std::clamp<std::size_t>(w, 1, INT32_MAX))),
          h_(static_cast<std::int64_t>(std::clamp<std::size_t>(h, 1, INT32_MAX))),
          x_log_(plot.x_axis_is_log()),
          y_log_(plot.y_axis_is_log()),
          zoom_(plot.x_window ? 1.0 : plot.camera.zoom),
          pan_x_(plot.x_window ? 0.0 : plot.camera.pan_x),
          pan_y_(plot.x_window ? 0.0 : plot.camera.pan_y) {}

    Layout2d build() {
        choose_text_scale();
        find_data_ranges();
        plan_colorbar_ticks();
        plan_vertical_bands();
        settle_side_margins();
        if (strip_) place_range_slider();
        if (plot_.colorbar) place_colorbar();
        keep_titles();
        return std::move(out_);
    }

private:
    // Text scale from the frame height. A plot of graphs only, without fixed
    // ranges or log axes, is fitted (one scale for both axes, no two node
    // boxes overlapping); its text scale drops, to 1 at the least, until the
    // graph fits the frame at it.
    void choose_text_scale() {
        s_ = static_cast<std::int32_t>(text_scale_2d(static_cast<std::size_t>(h_)));
        bool any_2d = false, all_graphs = true;
        for (std::size_t i = 0; i < plot_.traces.size(); ++i) {
            if (!is_2d_kind(plot_.traces[i]) || !plot_.is_shown(i)) continue;
            any_2d = true;
            if (!plot_.traces[i].as<Graph2d>()) all_graphs = false;
        }
        graph_plot_ = any_2d && all_graphs;
        if (graph_plot_ && !plot_.x_range && !plot_.y_range && !plot_.traces.empty() && !x_log_ && !y_log_) {
            for (std::size_t i = 0; i < plot_.traces.size(); ++i) {
                const auto* g = plot_.traces[i].as<Graph2d>();
                if (!g || !plot_.is_shown(i)) continue;
                const auto [bx, by] = graph_box(*g);
                if (bx.empty() || by.empty()) continue;
                const Trace& t = plot_.traces[i];
                gbx_.take_lo_hi(with_origin(bx.lo, t.x_origin()), with_origin(bx.hi, t.x_origin()));
                gby_.take_lo_hi(with_origin(by.lo, t.y_origin()), with_origin(by.hi, t.y_origin()));
            }
            fitting_ = !gbx_.empty() && !gby_.empty();
        }
        box_w_ = fitting_ ? gbx_.hi - gbx_.lo : 0.0;
        box_h_ = fitting_ ? gby_.hi - gby_.lo : 0.0;
        if (fitting_ && s_ >= 2) s_ = largest_fitting_scale();
        out_.scale = static_cast<std::uint32_t>(s_);
        S_ = s_;
    }

    std::int32_t largest_fitting_scale() {
        for (std::int32_t sc = s_; sc >= 2; --sc) {
            const auto [ix, iy] = graph_box_inset(plot_, sc);
            // The plot area is not known yet: the legend of the whole frame.
            const std::int64_t l = legend_reserve(sc, 0, w_ - 1, 0, h_ - 1);
            const double fl = std::max(scale_floor(sc), MIN_GRAPH_SCALE * sc);
            const std::int64_t margins = 2 * EDGE_MARGIN * sc;
            const double avail_w = static_cast<double>(w_ - margins - 2 * static_cast<std::int64_t>(ix) - l);
            const double avail_h = static_cast<double>(h_ - margins - 2 * static_cast<std::int64_t>(iy));
            if (avail_w >= box_w_ * fl && avail_h >= box_h_ * fl) return sc;
        }
        return 1;
    }

    // Width the legend takes at the right of the plot area x0..x1, y0..y1
    // at text scale sc.
    std::int64_t legend_reserve(std::int32_t sc, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                                std::int64_t y1) const {
        const auto box = legend_box(
            plot_, LegendArea{.x0 = sat_i32(x0), .x1 = sat_i32(x1), .y0 = sat_i32(y0), .y1 = sat_i32(y1), .scale = sc});
        if (!box) return 0;
        return static_cast<std::int64_t>(box->x1) - box->x0 + box->margin;
    }

    // The scale floor is the costliest piece: one sweep serves every text scale.
    double scale_floor(std::int32_t sc) {
        if (!floors_) floors_.emplace(plot_);
        return floors_->at(sc);
    }

    // Data ranges in the x window (log ranges made positive) and the
    // secondary axes that shown series use.
    void find_data_ranges() {
        bounds_ = plot_.bounds_2d_in(plot_.x_window);
        xr_ = x_log_ ? detail::repair_log(bounds_.x) : bounds_.x;
        yr_ = y_log_ ? detail::repair_log(bounds_.y) : bounds_.y;
        for (std::size_t i = 0; i < plot_.traces.size(); ++i) {
            if (!is_2d_kind(plot_.traces[i]) || !plot_.is_shown(i)) continue;
            if (plot_.traces[i].axis() == YAxis::Y2) out_.has_y2 = true;
            if (plot_.traces[i].axis() == YAxis::Y3) out_.has_y3 = true;
        }
    }

    // The colorbar's ticks, and the width its bar and labels take right of
    // the plot's right reserve.
    void plan_colorbar_ticks() {
        if (!plot_.colorbar) return;
        const std::size_t n = tick_count(h_, COLORBAR_TICK_SPACING * S_, MAX_COLORBAR_TICKS);
        auto t = numeric_ticks(plot_.colorbar->range.first, plot_.colorbar->range.second, n);
        cbar_.ticks = std::move(t.positions);
        cbar_.labels = std::move(t.labels);
        colorbar_reserve_ = widest(cbar_.labels, s_) + COLORBAR_RESERVE * S_;
    }

    // Rows from top to bottom: edge margin, chart title, colorbar label, the
    // plot, the x tick labels and x title, the slider strip. Titles longer
    // than the frame are cut; the x band takes at most a third of the height
    // and the plot keeps at least a few rows.
    void plan_vertical_bands() {
        axes_ = plot_.show_axes ? *plot_.show_axes : !graph_plot_;
        std::tie(ix_, iy_) = graph_box_inset(plot_, s_);

        // A title wider than the frame is cut to fit it, with an ellipsis;
        // one too long for even a character and the ellipsis is dropped.
        if (plot_.title && h_ >= TITLE_MIN_HEIGHT * S_) title_ = fit_text(*plot_.title, w_, s_);
        title_kept_ = title_.has_value();
        const std::int64_t label_band = axes_ ? X_LABEL_BAND * S_ : EDGE_MARGIN * S_;
        if (plot_.x_title && h_ >= X_TITLE_ROOM * (label_band + TEXT_ROW * S_))
            x_title_ = fit_text(*plot_.x_title, w_, s_);
        x_title_kept_ = x_title_.has_value();
        strip_ = plot_.range_slider && h_ >= SLIDER_MIN_HEIGHT * S_;

        const bool colorbar_label = plot_.colorbar && plot_.colorbar->label;
        y0_ = EDGE_MARGIN * S_ + (title_kept_ ? TEXT_ROW * S_ : 0) + (colorbar_label ? TEXT_ROW * S_ : 0);
        const std::int64_t bottom_band = label_band + (x_title_kept_ ? TEXT_ROW * S_ : 0);
        const std::int64_t strip_band = strip_ ? (SLIDER_HEIGHT + SLIDER_GAP) * S_ : 0;
        y1_ = std::max(h_ - 1 - strip_band - std::min(h_ / MARGIN_FRACTION, bottom_band), y0_ + MIN_PLOT_SPAN);
        out_.y0 = sat_i32(y0_);
        out_.y1 = sat_i32(y1_);

        // A y title that fits the frame's height less 6s is kept whole; a
        // longer one is cut to the plot's rows, clear of the other titles.
        if (plot_.y_title && Y_TITLE_MIN_WIDTH * S_ <= w_) {
            const bool whole = EDGE_MARGIN * S_ + text_width(*plot_.y_title, s_) <= h_;
            y_title_ = whole ? plot_.y_title : fit_text(*plot_.y_title, y1_ - y0_ + 1, s_);
        }
        y_title_kept_ = y_title_.has_value();
        y_title_column_ = y_title_kept_ ? Y_TITLE_COLUMN * S_ : 0;
    }

    // The first pass lays out with guessed side margins and measures the
    // tick labels it produced; the second lays out with the margins those
    // labels need and is the one kept (its own labels are not measured
    // again, so the margins never oscillate).
    void settle_side_margins() {
        const std::int64_t left = axes_ ? std::min(w_ / MARGIN_FRACTION, FIRST_LEFT_MARGIN * S_ + y_title_column_)
                                        : EDGE_MARGIN * S_ + y_title_column_;
        const auto [new_left, new_right] = horizontal_pass(left, EDGE_MARGIN * S_);
        horizontal_pass(new_left, new_right);
    }

    // One pass with the given side margins: plot rectangle, axis mappings,
    // ticks and labels. Returns the side margins its labels need.
    std::pair<std::int64_t, std::int64_t> horizontal_pass(std::int64_t left, std::int64_t right) {
        out_.x_ticks.clear(), out_.x_labels.clear(), out_.y_ticks.clear(), out_.y_labels.clear();
        out_.y2_ticks.clear(), out_.y2_labels.clear(), out_.y3_ticks.clear(), out_.y3_labels.clear();
        out_.map_y2 = AxisMap{}, out_.map_y3 = AxisMap{};

        const std::int64_t x0 = left;
        const std::int64_t x1 = std::max(w_ - 1 - right, x0 + MIN_PLOT_SPAN);
        out_.x0 = sat_i32(x0);
        out_.x1 = sat_i32(x1);
        // The legend a graph plot keeps clear of is the one this rectangle
        // draws: its columns depend on the rectangle.
        if (ix_ >= 1) legend_l_ = legend_reserve(s_, x0, x1, y0_, y1_);
        const PixelRect r{static_cast<double>(x0),
                          static_cast<double>(x1),
                          static_cast<double>(y0_),
                          static_cast<double>(y1_),
                          static_cast<double>(x0 + x1) / 2.0,
                          static_cast<double>(y0_ + y1_) / 2.0};

        out_.map = primary_map(r, fitting_ ? fitted_ranges(r) : data_ranges(r));
        const std::size_t nx = tick_count(x1 - x0, X_TICK_SPACING * S_, MAX_X_TICKS);
        const std::size_t ny = tick_count(y1_ - y0_, Y_TICK_SPACING * S_, MAX_Y_TICKS);
        if (axes_) primary_ticks(r, nx, ny);
        const std::int64_t new_left =
            axes_ ? std::min(w_ / MARGIN_FRACTION, widest(out_.y_labels, s_) + Y_LABEL_MARGIN * S_ + y_title_column_)
                  : EDGE_MARGIN * S_ + y_title_column_;

        std::int64_t offset = SECONDARY_FIRST_GAP * S_;
        if (out_.has_y2)
            secondary_axis(r, ny, bounds_.y2, plot_.y2_unit, offset, out_.map_y2, out_.y2_ticks, out_.y2_labels,
                           out_.y2_label_dx);
        if (out_.has_y3)
            secondary_axis(r, ny, bounds_.y3, plot_.y3_unit, offset, out_.map_y3, out_.y3_ticks, out_.y3_labels,
                           out_.y3_label_dx);
        // The last label column keeps only half its gap before the colorbar.
        right_reserve_ =
            (!axes_ || (!out_.has_y2 && !out_.has_y3)) ? EDGE_MARGIN * S_ : offset - SECONDARY_COLUMN_GAP / 2 * S_;
        const std::int64_t new_right = std::min(w_ / MARGIN_FRACTION, colorbar_reserve_ + right_reserve_);
        return {new_left, new_right};
    }

    // A fitted graph: one scale k for both axes, at least the scale floor,
    // centred on the graph's box in the room the node insets and the legend
    // leave.
    UnitRanges fitted_ranges(const PixelRect& r) {
        const double fl = scale_floor(s_);
        const double legend = static_cast<double>(legend_l_);
        const double kx = std::max(r.x1 - r.x0 - legend - 2.0 * ix_, 1.0) / box_w_;
        const double ky = std::max(r.y1 - r.y0 - 2.0 * iy_, 1.0) / box_h_;
        const double k = std::max({std::min({std::max(MIN_GRAPH_SCALE * s_, fl), kx, ky}), fl, LEAST_GRAPH_SCALE});
        const double c = r.x0 + (r.x1 - r.x0 - legend) / 2.0;
        const double gx = (gbx_.lo + gbx_.hi) / 2.0, gy = (gby_.lo + gby_.hi) / 2.0;
        return {gx - (c - r.x0) / k, gx + (r.x1 - c) / k, gy - (r.y1 - r.cy) / k, gy + (r.cy - r.y0) / k};
    }

    // The data ranges in axis units, widened by the node insets (and on the
    // right by the legend) so that boxes at the ends stay inside the plot.
    UnitRanges data_ranges(const PixelRect& r) const {
        UnitRanges u{to_unit(xr_.first, x_log_), to_unit(xr_.second, x_log_), to_unit(yr_.first, y_log_),
                     to_unit(yr_.second, y_log_)};
        const double legend = static_cast<double>(legend_l_);
        const double a = r.x1 - r.x0 - 2.0 * ix_ - legend;
        if (ix_ > 0 && u.ul < u.uh && a > 1.0) {
            const double d = (u.uh - u.ul) / a;
            u.ul -= d * ix_;
            u.uh += d * (ix_ + legend);
        }
        const double b = r.y1 - r.y0 - 2.0 * iy_;
        if (iy_ > 0 && u.vl < u.vh && b > 1.0) {
            const double e = (u.vh - u.vl) / b;
            u.vl -= e * iy_;
            u.vh += e * iy_;
        }
        return u;
    }

    // The ranges spread over the rectangle, then zoomed about its centre and
    // panned by the camera.
    AxisMap primary_map(const PixelRect& r, const UnitRanges& u) const {
        AxisMap m;
        m.sx = (r.x1 - r.x0) / (u.uh - u.ul) * zoom_;
        m.ox = (r.x0 - u.ul * (r.x1 - r.x0) / (u.uh - u.ul) - r.cx) * zoom_ + r.cx + pan_x_;
        m.sy = -(r.y1 - r.y0) / (u.vh - u.vl) * zoom_;
        m.oy = (r.y1 + u.vl * (r.y1 - r.y0) / (u.vh - u.vl) - r.cy) * zoom_ + r.cy + pan_y_;
        m.x_log = x_log_;
        m.y_log = y_log_;
        m.x_floor = unit_floor(u.ul, u.uh, x_log_);
        m.y_floor = unit_floor(u.vl, u.vh, y_log_);
        return m;
    }

    // Ticks of one axis over the visible values [lo, hi], `coarser` rungs
    // above the chosen step: categories, dates (counted from `epoch`),
    // decades or plain numbers; `unit` after each label.
    static LabelledTicks axis_ticks(double lo, double hi, std::size_t n, std::size_t coarser,
                                    const std::optional<std::vector<std::string>>& categories,
                                    const std::optional<double>& epoch, bool log,
                                    const std::optional<std::string>& unit) {
        LabelledTicks t = [&] {
            if (categories) return category_ticks(*categories, lo, hi, n, coarser);
            if (epoch) {
                LabelledTicks d = ticks::date_ticks(lo + *epoch, hi + *epoch, n, coarser);
                for (double& p : d.positions) p -= *epoch;
                return d;
            }
            if (log) return ticks::log_ticks(lo, hi, n, coarser);
            return numeric_ticks(lo, hi, n, coarser);
        }();
        if (unit && !unit->empty()) t.labels = with_unit(std::move(t.labels), *unit);
        return t;
    }

    // Ticks and labels of x and the primary y over the visible ranges. Where
    // an axis's labels would overlap or touch, it takes the next coarser step
    // of its own rule until they keep their gap.
    void primary_ticks(const PixelRect& r, std::size_t nx, std::size_t ny) {
        const AxisMap& m = out_.map;
        const double vx_lo = m.x_value(r.x0), vx_hi = m.x_value(r.x1);
        const double vy_lo = m.y_value(r.y1), vy_hi = m.y_value(r.y0);
        const auto x_ticks_at = [&](std::size_t coarser) {
            return axis_ticks(vx_lo, vx_hi, nx, coarser, plot_.x_categories, plot_.x_epoch, x_log_, plot_.x_unit);
        };
        const auto y_ticks_at = [&](std::size_t coarser) {
            return axis_ticks(vy_lo, vy_hi, ny, coarser, plot_.y_categories, plot_.y_epoch, y_log_, plot_.y_unit);
        };
        LabelledTicks xt = ticks_apart(
            x_ticks_at, [&](const LabelledTicks& t) { return x_label_spans(t); }, X_LABEL_GAP * S_);
        LabelledTicks yt = ticks_apart(
            y_ticks_at, [&](const LabelledTicks& t) { return y_label_spans(t); }, Y_LABEL_GAP * S_);
        out_.x_ticks = std::move(xt.positions);
        out_.x_labels = std::move(xt.labels);
        out_.y_ticks = std::move(yt.positions);
        out_.y_labels = std::move(yt.labels);
    }

    // The columns each x label is drawn over: centred on its tick, kept
    // inside the frame; ticks outside the plot's columns draw no label.
    std::vector<LabelSpan> x_label_spans(const LabelledTicks& t) const {
        std::vector<LabelSpan> out;
        const std::size_t n = std::min(t.positions.size(), t.labels.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t p = round_i32(out_.map.x_px(t.positions[i]));
            if (p < out_.x0 || p > out_.x1) continue;
            const std::int64_t w = text_width(t.labels[i], s_);
            const std::int64_t left = centred_text_left(p, w, w_);
            out.push_back({left, left + w, i});
        }
        return out;
    }

    // The rows each primary y label is drawn over: centred on its tick;
    // ticks outside the plot's rows draw no label.
    std::vector<LabelSpan> y_label_spans(const LabelledTicks& t) const {
        std::vector<LabelSpan> out;
        const std::size_t n = std::min(t.positions.size(), t.labels.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t p = round_i32(out_.map.y_px(t.positions[i]));
            if (p < out_.y0 || p > out_.y1) continue;
            const std::int64_t top = std::int64_t{p} - TEXT_HEIGHT * S_ / 2;
            out.push_back({top, top + TEXT_HEIGHT * S_, i});
        }
        return out;
    }

    // A secondary y axis, always linear, sharing x with the primary map; its
    // label column starts `offset` right of the plot and moves `offset` on.
    void secondary_axis(const PixelRect& r, std::size_t ny, std::pair<double, double> range,
                        const std::optional<std::string>& unit, std::int64_t& offset, AxisMap& sm,
                        std::vector<double>& tk, std::vector<std::string>& lb, std::int32_t& dx) const {
        const auto [lo, hi] = range;
        sm = out_.map;
        sm.sy = -(r.y1 - r.y0) / (hi - lo) * zoom_;
        sm.oy = (r.y1 + lo * (r.y1 - r.y0) / (hi - lo) - r.cy) * zoom_ + r.cy + pan_y_;
        sm.y_floor = -INF;
        sm.y_log = false;
        if (axes_) {
            auto t = numeric_ticks(sm.y_value(r.y1), sm.y_value(r.y0), ny);
            if (unit && !unit->empty()) t.labels = with_unit(std::move(t.labels), *unit);
            tk = std::move(t.positions);
            lb = std::move(t.labels);
        }
        dx = sat_i32(offset);
        offset += SECONDARY_COLUMN_GAP * S_ + widest(lb, s_);
    }

    // The slider strip under the x band: the full x range (no window) over
    // the plot's columns, each y axis over the strip's rows, and the
    // window's ends as handle positions.
    void place_range_slider() {
        SliderLayout sl;
        sl.x0 = out_.x0;
        sl.x1 = out_.x1;
        sl.y1 = sat_i32(h_ - 1 - SLIDER_GAP * S_);
        sl.y0 = sat_i32(h_ - 1 - SLIDER_GAP * S_ - SLIDER_HEIGHT * S_);
        const Bounds2d full = plot_.x_window ? plot_.bounds_2d_in(std::nullopt) : bounds_;
        std::pair<double, double> fxr = full.x, fyr = full.y;
        if (x_log_) fxr = detail::repair_log(fxr);
        if (y_log_) fyr = detail::repair_log(fyr);
        sl.lo = fxr.first;
        sl.hi = fxr.second;
        const double ul = to_unit(fxr.first, x_log_), uh = to_unit(fxr.second, x_log_);
        const double fx0 = out_.x0, fx1 = out_.x1, sy0 = sl.y0, sy1 = sl.y1;
        const auto strip_map = [&](std::pair<double, double> yrng, bool ylog) {
            AxisMap sm;
            sm.sx = (fx1 - fx0) / (uh - ul);
            sm.ox = fx0 - ul * sm.sx;
            sm.x_log = x_log_;
            sm.x_floor = unit_floor(ul, uh, x_log_);
            const double vl = to_unit(yrng.first, ylog), vh = to_unit(yrng.second, ylog);
            sm.sy = -(sy1 - sy0) / (vh - vl);
            sm.oy = sy1 - vl * sm.sy;
            sm.y_log = ylog;
            sm.y_floor = unit_floor(vl, vh, ylog);
            return sm;
        };
        sl.map = strip_map(fyr, y_log_);
        if (out_.has_y2) sl.map_y2 = strip_map(full.y2, false);
        if (out_.has_y3) sl.map_y3 = strip_map(full.y3, false);
        if (plot_.x_window) {
            // Not x_px: a NaN end sits at the floor here rather than nowhere.
            const auto unit_of = [&](double v) {
                if (!x_log_) return v;
                return v > 0.0 ? std::max(std::log10(v), sl.map.x_floor) : sl.map.x_floor;
            };
            sl.handle_x0 = unit_of(plot_.x_window->first) * sl.map.sx + sl.map.ox;
            sl.handle_x1 = unit_of(plot_.x_window->second) * sl.map.sx + sl.map.ox;
        } else {
            sl.handle_x0 = fx0;
            sl.handle_x1 = fx1;
        }
        out_.slider = std::move(sl);
    }

    // The colorbar beside the final right reserve, as tall as the plot.
    void place_colorbar() {
        cbar_.x0 = sat_i32(static_cast<std::int64_t>(out_.x1) + right_reserve_ + COLORBAR_GAP * S_);
        cbar_.x1 = sat_i32(static_cast<std::int64_t>(cbar_.x0) + COLORBAR_WIDTH * S_);
        cbar_.y0 = out_.y0;
        cbar_.y1 = out_.y1;
        out_.colorbar = std::move(cbar_);
    }

    void keep_titles() {
        out_.title = std::move(title_);
        out_.x_title = std::move(x_title_);
        out_.y_title = std::move(y_title_);
    }

    const Plot& plot_;
    const std::int64_t w_, h_;
    const bool x_log_, y_log_;
    const double zoom_, pan_x_, pan_y_;
    Layout2d out_;

    std::int32_t s_ = 1;  // text scale
    std::int64_t S_ = 1;  // the same, for 64-bit pixel sums
    bool graph_plot_ = false, fitting_ = false;
    Range gbx_, gby_;  // the fitted graph's box in layout units
    double box_w_ = 0.0, box_h_ = 0.0;
    std::optional<ScaleFloors> floors_;

    Bounds2d bounds_;
    std::pair<double, double> xr_, yr_;  // x and primary y data ranges, log ranges made positive

    ColorbarLayout cbar_;
    std::int64_t colorbar_reserve_ = 0;

    bool axes_ = false;
    std::int32_t ix_ = 0, iy_ = 0;  // node box insets
    std::int64_t legend_l_ = 0;     // legend width inside a graph plot's right edge
    bool title_kept_ = false, x_title_kept_ = false, y_title_kept_ = false, strip_ = false;
    std::optional<std::string> title_, x_title_, y_title_;  // the kept titles as drawn
    std::int64_t y_title_column_ = 0;
    std::int64_t y0_ = 0, y1_ = 0;
    std::int64_t right_reserve_ = 0;  // right margin before the colorbar, from the final pass
};

}  // namespace

Layout2d layout_2d(const Plot& plot, std::size_t w_in, std::size_t h_in) {
    return LayoutBuilder(plot, w_in, h_in).build();
}

}  // namespace vexlor_core

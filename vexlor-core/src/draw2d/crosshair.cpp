// The crosshair readout: guide, markers and readout panel at hover2d, drawn
// last in the 2D pass over the finished chart.
#include "vexlor_core/crosshair.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "model/rising_search.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/origin.hpp"
#include "vexlor_core/panel.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/text_fit.hpp"
#include "vexlor_core/ticks.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

namespace {

constexpr Rgb WHITE{255, 255, 255};
// Labels are padded to a common width only up to this many characters; a
// longer label is left as it is rather than making every row that long.
constexpr std::size_t MAX_PADDED_LABEL = 65535;

// Sizes of the panel at text scale s (h = 7s, the text cell height).
struct Metrics {
    std::int32_t h = 7;
    std::int32_t pitch = 1;   // row pitch p
    std::int32_t pad_x = 1;   // horizontal margin, also the gap to the guide
    std::int32_t pad_y = 1;   // vertical margin
    std::int32_t swatch = 1;  // swatch size q
    std::int32_t half = 0;    // half pitch: the extra room a group rule takes
    float font = 1.0f;        // outline font size f

    // Tight: as much padding beside the texts as above them, for a narrow
    // plot rectangle.
    explicit Metrics(std::int32_t s, bool tight = false) {
        h = 7 * s;
        const float hf = static_cast<float>(h);
        const auto size = [&](float k) { return std::max(round_i32(k * hf), 1); };
        pitch = size(1.75f);
        pad_x = size(1.2f);
        pad_y = size(0.6f);
        swatch = size(0.75f);
        half = pitch / 2;
        font = std::max(hf - static_cast<float>(s) / 2.0f, 1.0f);
        if (tight) pad_x = pad_y;
    }
    // round(characters x 0.875 f): the outline font's advance is 700 of its 800 units.
    std::int64_t chars_width(std::size_t chars) const { return round_i64(static_cast<float>(chars) * font * 0.875f); }
    std::int64_t text_width(std::string_view text) const { return chars_width(count_scalars(text)); }
    // The most characters whose width stays within `room` pixels (widths
    // grow with the count), up to `most`.
    std::size_t chars_within(std::int64_t room, std::size_t most) const {
        return vexlor_core::chars_within(room, most, [this](std::size_t n) { return chars_width(n); });
    }
};

std::int64_t overlap(const PixelRect& a, const PixelRect& b) {
    const std::int64_t w = std::int64_t{std::min(a.x1, b.x1)} - std::max(a.x0, b.x0) + 1;
    const std::int64_t h = std::int64_t{std::min(a.y1, b.y1)} - std::max(a.y0, b.y0) + 1;
    return std::max<std::int64_t>(w, 0) * std::max<std::int64_t>(h, 0);
}

std::int32_t sat_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::string append_unit(std::string value, const std::optional<std::string>& unit) {
    if (unit) value += *unit;
    return value;
}

std::string series_label(const Trace& t, std::size_t handle) {
    if (t.name()) return *t.name();
    return fmt::format("series {}", handle + 1);
}

// Index of the first x equal to sv (f32 comparison), or none. With x in
// order (`rising`), found by bisection: the first x that is not below sv.
std::optional<std::size_t> first_at(std::span<const float> xs, float sv, bool rising = false) {
    if (rising && !std::isnan(sv)) {
        const auto same = [](float x) { return static_cast<double>(x); };
        const double v = sv;
        if (const auto i = detail::first_past_rising(xs, xs.size(), same, [&](double k) { return k >= v; }))
            return *i < xs.size() && xs[*i] == sv ? std::optional(*i) : std::nullopt;
    }
    const auto it = std::find(xs.begin(), xs.end(), sv);
    if (it == xs.end()) return std::nullopt;
    return static_cast<std::size_t>(it - xs.begin());
}

// True when the trace's metadata vouches that these x values never
// decrease (NaNs aside).
bool rising_xs(const Plot& plot, std::size_t handle, std::span<const float> xs) {
    return handle < plot.meta.size() && plot.meta[handle].x_order.rises_over(xs.size());
}

// The sample the crosshair snapped to: its x value, and the origin and
// stored offset it was found at.
struct Snapped {
    double value = 0.0;
    double origin = 0.0;
    float offset = 0.0f;
    std::size_t handle = 0;  // the trace it was found in
    std::size_t index = 0;   // its index in the trace's x list (SIZE_MAX for a histogram bin)
};

// ---- value texts ----

// The decimals a value held to `step` shows: down to the smallest power of
// ten at or above the step, so that no digit is shown that the stored value
// does not keep (a step of 8 gives -1: tens; 2^-20 gives 6). Lower digits
// would be digits of the rounding, not of the data.
int held_decimals(double step) {
    if (!std::isfinite(step)) return 0;
    return -static_cast<int>(std::ceil(std::log10(step)));
}

// The values of series `handle` on `axis` (0 x, 1 y) as stored, each list
// read where a bulk reads it; empty for a kind without such values.
Bulk series_bulk(const Plot& plot, std::size_t handle, std::size_t axis) {
    if (handle >= plot.traces.size()) return {};
    const Trace& t = plot.traces[handle];
    const double origin = t.origin[axis];
    const auto one = [&](std::span<const float> v) { return bulk_of_offsets(v, origin); };
    if (const auto* s = t.as<Scatter2d>()) return one(axis == 0 ? s->xs : s->ys);
    if (const auto* l = t.as<Line2d>()) return one(axis == 0 ? l->xs : l->ys);
    if (const auto* b = t.as<Bar2d>()) return one(axis == 0 ? b->xs : b->heights);
    if (const auto* h = t.as<Histogram2d>()) return axis == 0 ? one(h->values) : Bulk{};
    if (const auto* m = t.as<Heatmap2d>()) return axis == 0 ? one(m->xs) : Bulk{};
    if (const auto* band = t.as<Band2d>()) {
        if (axis == 0) return one(band->xs);
        // Both edges count from one origin: their values read as one list.
        const std::span<const float> edges[] = {band->lo, band->hi};
        const std::size_t lengths[] = {band->lo.size(), band->hi.size()};
        return bulk_of_lists(lengths, [&](std::size_t k, std::size_t i) { return with_origin(edges[k][i], origin); });
    }
    return {};
}

// Whether a series with this bulk reads in the long form: the short form's
// step at the bulk's magnitude (`step` of it) would print the same few
// texts for most of the series, its bulk spanning less than two such steps
// (far from zero for its spread, like 1e6 + 0.05 sin, where every value
// would read 1000000). Every other series keeps the short form.
bool wants_long_form(const Bulk& b, double step) { return !b.empty() && b.spread() < 2.0 * step; }

// The step of format_value's last digit for the values of a bulk (at its
// larger end).
double short_step(const Bulk& b) {
    const double m = std::max(std::fabs(b.lo), std::fabs(b.hi));
    return std::pow(10.0, -format_value_decimals(m));
}

// How a readout writes the values of one series on one axis.
struct ValueForm {
    bool long_form = false;

    static ValueForm of(const Bulk& b) { return {wants_long_form(b, short_step(b))}; }
    // A value held to `step` (Plot::held_step): the short form
    // (format_value) or every decimal the step holds, and never a digit it
    // does not hold.
    std::string text(double v, double step) const {
        const int held = held_decimals(step);
        return format_decimals(v, long_form ? held : std::min(format_value_decimals(v), held));
    }
};

// The index of the sample of a series (x offsets `xs` from `origin`) at the
// snapped x, or none. A series counting from the origin the snap was found
// at has it at the same offset; one counting from another origin has the
// same value at the offset it rounds to there, or one f32 step beside it
// (the two roundings can fall apart).
std::optional<std::size_t> sample_at(std::span<const float> xs, double origin, const Snapped& sv, bool rising) {
    if (origin == sv.origin) return first_at(xs, sv.offset, rising);
    const float f = offset_f32(sv.value, origin);
    if (const auto j = first_at(xs, f, rising)) return j;
    for (const float g : {std::nextafter(f, -INFINITY), std::nextafter(f, INFINITY)})
        if (const auto j = first_at(xs, g, rising)) return j;
    return std::nullopt;
}

// The readout row of one shown trace at the snapped x, if it has one.
std::optional<ReadoutRow> row_of(const Plot& plot, std::size_t handle, const Snapped& sv, HistBins& scratch) {
    const Trace& t = plot.traces[handle];
    const YAxis axis = t.axis();
    const auto unit = [&]() -> const std::optional<std::string>& { return plot.axis_unit(axis); };
    // Texts and values read what the offsets stand for.
    const auto value = [&](float v) { return with_origin(v, t.y_origin()); };
    const ValueForm form = ValueForm::of(series_bulk(plot, handle, 1));
    // Texts of the values at index j of the series' lists on y.
    const auto text = [&](float v, std::size_t j) { return form.text(value(v), plot.held_step(handle, 1, j, v)); };
    const auto value_row = [&](std::span<const float> xs, std::span<const float> vs) -> std::optional<ReadoutRow> {
        const auto j = sample_at(xs, t.x_origin(), sv, rising_xs(plot, handle, xs));
        if (!j || *j >= vs.size()) return std::nullopt;
        const float v = vs[*j];
        return ReadoutRow{series_label(t, handle), append_unit(text(v, *j), unit()), t.color(), value(v), axis};
    };
    if (const auto* s = t.as<Scatter2d>()) return value_row(s->xs, s->ys);
    if (const auto* l = t.as<Line2d>()) return value_row(l->xs, l->ys);
    if (const auto* b = t.as<Bar2d>()) {
        if (b->orientation != Orientation::Vertical) return std::nullopt;
        return value_row(b->xs, b->heights);
    }
    if (const auto* band = t.as<Band2d>()) {
        const auto j = sample_at(band->xs, t.x_origin(), sv, false);
        if (!j || *j >= band->lo.size() || *j >= band->hi.size()) return std::nullopt;
        const float a = band->lo[*j], b = band->hi[*j];
        if (!std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
        const float lo = std::min(a, b), hi = std::max(a, b);
        return ReadoutRow{series_label(t, handle),
                          fmt::format("{}\u2013{}{}", text(lo, *j), text(hi, *j), unit().value_or("")), t.color(),
                          value(hi), axis};
    }
    if (const auto* hist = t.as<Histogram2d>()) {
        // Matched by the same centre hover2d_snap snapped to.
        const HistBins& bins = histogram_bins(*hist, &plot.meta[handle], scratch);
        std::vector<float> centres(bins.counts.size());
        for (std::size_t j = 0; j < centres.size(); ++j) centres[j] = hist_bin_centre(bins, j);
        const auto j = sample_at(centres, t.x_origin(), sv, false);
        if (!j) return std::nullopt;
        const double a = bins.lo + static_cast<double>(*j) * bins.width;
        const double b = bins.lo + static_cast<double>(*j + 1) * bins.width;
        const ValueForm x_form = ValueForm::of(series_bulk(plot, handle, 0));
        const auto edge = [&](double offset) {
            return x_form.text(with_origin(offset, t.x_origin()), offset_step(static_cast<float>(offset)));
        };
        return ReadoutRow{fmt::format("[{}, {})", edge(a), edge(b)), fmt::format("{}", bins.counts[*j]), t.color(),
                          static_cast<double>(bins.counts[*j]), axis};
    }
    return std::nullopt;
}

// Rows in display order and the rows that get a rule before them.
void order_rows(const Plot& plot, std::vector<ReadoutRow>& rows, std::vector<std::size_t>& rules) {
    if (plot.readout_order != ReadoutOrder::Traces) {
        std::vector<ReadoutRow> primary, others;
        for (auto& r : rows) (r.axis == YAxis::Y ? primary : others).push_back(std::move(r));
        const bool desc = plot.readout_order == ReadoutOrder::Descending;
        std::stable_sort(primary.begin(), primary.end(), [desc](const ReadoutRow& a, const ReadoutRow& b) {
            return desc ? total_cmp(a.value, b.value) > 0 : total_cmp(a.value, b.value) < 0;
        });
        rows = std::move(primary);
        for (auto& r : others) rows.push_back(std::move(r));
    }
    if (!plot.readout_split_axes) return;
    std::vector<ReadoutRow> grouped;
    grouped.reserve(rows.size());
    for (const YAxis axis : {YAxis::Y, YAxis::Y2, YAxis::Y3}) {
        const std::size_t start = grouped.size();
        for (auto& r : rows)
            if (r.axis == axis) grouped.push_back(std::move(r));
        if (grouped.size() > start && start > 0) rules.push_back(start);
    }
    rows = std::move(grouped);
}

// The text of the snapped x value.
std::string header_value(const Plot& plot, const Snapped& sv) {
    const double x = sv.value;
    if (plot.x_categories) {
        const std::int64_t k = round_i64(x);
        if (k >= 0 && static_cast<std::uint64_t>(k) < plot.x_categories->size() &&
            std::fabs(x - static_cast<double>(k)) < 1e-6)
            return (*plot.x_categories)[static_cast<std::size_t>(k)];
    }
    const Bulk b = series_bulk(plot, sv.handle, 0);
    if (plot.x_epoch) {
        // Times: to the second (the Part's form) where the seconds are held,
        // finer where most of the series lies within a second or two, and
        // rounded to the minute, hour or day where not even the seconds are.
        const double step = plot.held_step(sv.handle, 0, sv.index, sv.offset);
        const int held = held_decimals(step);
        double unit = 1.0;
        if (held > 0 && wants_long_form(b, 1.0))
            unit = std::pow(10.0, -std::min(held, 6));
        else if (held < 0)
            unit = step <= 60.0 ? 60.0 : step <= 3600.0 ? 3600.0 : 86400.0;
        return ticks::format_datetime_to(x + *plot.x_epoch, unit);
    }
    return ValueForm::of(b).text(x, plot.held_step(sv.handle, 0, sv.index, sv.offset));
}

// The leading part of `text` that can reach the frame when drawn from x
// with the given advance; characters past the right edge draw nothing.
std::string_view visible_part(std::string_view text, std::int64_t x, float advance, std::size_t frame_w) {
    if (!(advance > 0.0f)) return text;
    const double room = static_cast<double>(frame_w) - static_cast<double>(x);
    if (room <= 0.0) return {};
    const double max_chars = std::ceil(room / advance) + 2.0;
    if (max_chars >= static_cast<double>(text.size())) return text;
    std::size_t pos = 0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(max_chars) && pos < text.size(); ++n) next_scalar(text, pos);
    return text.substr(0, pos);
}

// Which samples hover snapping may take: finite ones inside the x window
// (ends included) when there is one.
struct SnapFilter {
    bool windowed = false;
    double lo = 0.0, hi = 0.0;
    bool inside(double v) const { return !windowed || (v >= lo && v <= hi); }
};

// (least |v - x|, index of the first sample at that distance) over the
// samples the filter admits, for a finite x; none when it admits none. Four
// independent lanes, each keeping its first minimum with selects instead of
// branches; of lanes that tie, the smallest index is the first sample.
std::optional<std::pair<double, std::size_t>> nearest_sample(std::span<const float> xs, double x, const SnapFilter& f) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    // Non-finite samples give NaN or inf and never beat a lane's minimum.
    const auto dist = [&](float s) {
        const double v = s;
        const double d = std::fabs(v - x);
        return f.inside(v) ? d : INF;
    };
    double lane[4] = {INF, INF, INF, INF};
    std::size_t at[4] = {0, 0, 0, 0};
    const std::size_t n = xs.size(), n4 = n - n % 4;
    for (std::size_t i = 0; i < n4; i += 4)
        for (std::size_t k = 0; k < 4; ++k) {
            const double d = dist(xs[i + k]);
            const bool better = d < lane[k];
            at[k] = better ? i + k : at[k];
            lane[k] = better ? d : lane[k];
        }
    for (std::size_t i = n4; i < n; ++i) {
        const double d = dist(xs[i]);
        const bool better = d < lane[0];
        at[0] = better ? i : at[0];
        lane[0] = better ? d : lane[0];
    }
    std::optional<std::pair<double, std::size_t>> out;
    for (std::size_t k = 0; k < 4; ++k) {
        if (!(lane[k] < INF)) continue;
        if (!out || lane[k] < out->first || (lane[k] == out->first && at[k] < out->second)) out = {lane[k], at[k]};
    }
    return out;
}

// nearest_sample for x values that never decrease (NaNs aside), by
// bisection: the nearest admitted sample is the first at or above x (or at
// the window's low end) or the last at or below it (or the window's high
// end), each taken at its first occurrence, the earlier on a tie. None
// when a probe meets a long run of NaN x values (scan them all then);
// the inner none when no sample is admitted.
std::optional<std::optional<std::pair<double, std::size_t>>> nearest_rising(std::span<const float> xs, double x,
                                                                            const SnapFilter& f) {
    using Hit = std::optional<std::pair<double, std::size_t>>;
    const auto same = [](float v) { return static_cast<double>(v); };
    const std::size_t n = xs.size();
    // The first occurrence of the smallest x at or above v.
    const auto first_from = [&](double v) {
        return detail::first_past_rising(xs, n, same, [&](double k) { return k >= v; });
    };
    const double up = f.windowed ? std::max(x, f.lo) : x;
    const double down = f.windowed ? std::min(x, f.hi) : x;
    const auto a = first_from(up);
    const auto past = detail::first_past_rising(xs, n, same, [&](double k) { return k > down; });
    if (!a || !past) return std::nullopt;
    Hit best;
    const auto offer = [&](std::size_t i) {
        const double v = xs[i];
        if (!f.inside(v)) return;
        const double d = std::fabs(v - x);
        // Infinitely far samples never count, as in the scan.
        if (!(d < std::numeric_limits<double>::infinity())) return;
        if (!best || d < best->first || (d == best->first && i < best->second)) best = {{d, i}};
    };
    if (*a < n) offer(*a);
    // The last real x before `past`: at most NAN_LOOKBACK NaNs back.
    std::size_t i = *past;
    for (std::size_t back = 0; i > 0 && back <= detail::NAN_LOOKBACK; ++back) {
        if (!std::isnan(xs[i - 1])) {
            const auto first = first_from(xs[i - 1]);
            if (!first) return std::nullopt;
            offer(*first);
            return best;
        }
        --i;
    }
    if (i > 0) return std::nullopt;  // a long run of NaNs
    return best;
}

}  // namespace

std::vector<std::string> align_readout_rows(std::span<const ReadoutRow> rows) {
    std::size_t widest = 0;
    std::vector<std::size_t> lens(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        lens[i] = count_scalars(rows[i].label);
        if (lens[i] <= MAX_PADDED_LABEL) widest = std::max(widest, lens[i]);
    }
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line = rows[i].label;
        if (lens[i] < widest) line.append(widest - lens[i], ' ');
        line += "  ";
        line += rows[i].value_text;
        out.push_back(std::move(line));
    }
    return out;
}

std::optional<ReadoutFit> fit_readout_rows(std::size_t rows, std::span<const std::size_t> rules_before, std::int32_t s,
                                           std::int64_t room) {
    const Metrics mt(s);
    // Panel height with n rows, the first `rules` group rules among them.
    const auto height = [&](std::size_t n, std::size_t rules) {
        return std::int64_t{mt.h} + 2 * std::int64_t{mt.pad_y} + static_cast<std::int64_t>(n) * mt.pitch +
               static_cast<std::int64_t>(rules) * mt.half;
    };
    if (height(rows, rules_before.size()) <= room) return ReadoutFit{rows, 0};
    // The shown rows and the "+N more" row below them; a rule before the
    // first row not shown is not drawn.
    std::size_t rules = 0;
    std::optional<ReadoutFit> best;
    for (std::size_t k = 0; k < rows; ++k) {
        while (rules < rules_before.size() && rules_before[rules] < k) ++rules;
        if (height(k + 1, rules) > room) break;
        best = ReadoutFit{k, rows - k};
    }
    return best;
}

std::pair<std::int32_t, std::int32_t> readout_slot(const PixelRect& plot_rect, std::span<const PixelRect> obstacles,
                                                   std::int32_t gx, std::int32_t pw, std::int32_t ph,
                                                   std::int32_t margin, std::span<const std::int32_t> marker_ys) {
    const std::int64_t x0 = plot_rect.x0, y0 = plot_rect.y0, x1 = plot_rect.x1, y1 = plot_rect.y1;
    const std::int64_t right = std::int64_t{gx} + margin;
    const std::int64_t left = std::int64_t{gx} - margin - pw;
    const std::int64_t top = y0 + margin;
    const std::int64_t bottom = y1 - ph - margin;

    // Markers in the lower half (y grows downwards) send the panel up first.
    bool top_first = true;
    if (!marker_ys.empty()) {
        std::int64_t sum = 0;
        for (const std::int32_t y : marker_ys) sum += y;
        const std::int64_t mean = sum / static_cast<std::int64_t>(marker_ys.size());
        top_first = mean > (y0 + y1) / 2;
    }
    const std::int64_t first = top_first ? top : bottom;
    const std::int64_t second = top_first ? bottom : top;
    const std::array<std::pair<std::int64_t, std::int64_t>, 4> candidates{
        {{right, first}, {left, first}, {right, second}, {left, second}}};

    const std::int64_t area = (std::int64_t{pw} + 1) * (std::int64_t{ph} + 1);
    std::pair<std::int64_t, std::int64_t> best_key{std::numeric_limits<std::int64_t>::max(),
                                                   std::numeric_limits<std::int64_t>::max()};
    std::pair<std::int64_t, std::int64_t> best = candidates[0];
    for (const auto& [cx, cy] : candidates) {
        const PixelRect r{sat_i32(cx), sat_i32(cy), sat_i32(cx + pw), sat_i32(cy + ph)};
        const std::int64_t outside = area - overlap(r, plot_rect);
        std::int64_t covered = 0;
        for (const PixelRect& o : obstacles) covered += overlap(r, o);
        const std::pair key{outside, covered};
        if (key < best_key) {
            best_key = key;
            best = {cx, cy};
        }
    }
    const std::int64_t x = std::max(x0 + 1, std::min(x1 - pw, best.first));
    const std::int64_t y = std::max(y0, std::min(best.second, std::max(y1 - ph, y0)));
    return {sat_i32(x), sat_i32(y)};
}

namespace {

// hover2d_snap with where the sample was found.
std::optional<Snapped> snap(const Plot& plot, double x) {
    const auto& traces = plot.traces;
    const std::optional<Window>& x_window = plot.x_window;
    if (traces.empty() || std::isnan(x)) return std::nullopt;
    // Only a strictly nearer sample replaces the best: the first of equally
    // near samples, in trace and sample order, wins.
    double best = std::numeric_limits<double>::infinity();
    std::optional<Snapped> found;
    // One series' x offsets from `origin`: distances in offsets are
    // distances in values, and the window is taken as offsets too.
    std::size_t h = 0;  // the trace being scanned
    const auto scan = [&](std::span<const float> xs, double origin, bool rising = false) {
        const SnapFilter f{x_window.has_value(), x_window ? x_window->first - origin : 0.0,
                           x_window ? x_window->second - origin : 0.0};
        if (!std::isfinite(x)) {
            // Every sample is infinitely far: the first one counts.
            if (found) return;
            for (std::size_t i = 0; i < xs.size(); ++i)
                if (std::isfinite(xs[i]) && f.inside(xs[i])) {
                    found = Snapped{with_origin(xs[i], origin), origin, xs[i], h, i};
                    return;
                }
            return;
        }
        const double at = x - origin;
        std::optional<std::pair<double, std::size_t>> hit;
        const auto bisected = rising ? nearest_rising(xs, at, f) : std::nullopt;
        if (bisected)
            hit = *bisected;
        else
            hit = nearest_sample(xs, at, f);
        if (hit && hit->first < best) {
            best = hit->first;
            const float v = xs[hit->second];
            found = Snapped{with_origin(v, origin), origin, v, h, hit->second};
        }
    };
    HistBins scratch;
    std::vector<float> centres;
    for (; h < traces.size(); ++h) {
        if (!plot.is_shown(h)) continue;
        const Trace& t = traces[h];
        const double o = t.x_origin();
        if (const auto* s = t.as<Scatter2d>())
            scan(s->xs, o, rising_xs(plot, h, s->xs));
        else if (const auto* l = t.as<Line2d>())
            scan(l->xs, o, rising_xs(plot, h, l->xs));
        else if (const auto* b = t.as<Band2d>())
            scan(b->xs, o);
        else if (const auto* m = t.as<Heatmap2d>())
            scan(m->xs, o);
        else if (const auto* bar = t.as<Bar2d>()) {
            if (bar->orientation == Orientation::Vertical) scan(bar->xs, o, rising_xs(plot, h, bar->xs));
        } else if (const auto* hist = t.as<Histogram2d>()) {
            const HistBins& bins = histogram_bins(*hist, &plot.meta[h], scratch);
            centres.resize(bins.counts.size());
            for (std::size_t k = 0; k < centres.size(); ++k) centres[k] = hist_bin_centre(bins, k);
            scan(centres, o);
            if (found && found->handle == h) found->index = SIZE_MAX;  // a bin, not a stored value
        }
    }
    return found;
}

}  // namespace

std::optional<double> hover2d_snap(const Plot& plot, double x) {
    const auto s = snap(plot, x);
    if (!s) return std::nullopt;
    return s->value;
}

std::optional<Readout> crosshair_readout(const Plot& plot, const Layout2d& layout) {
    if (!plot.hover2d) return std::nullopt;
    const AxisMap& map = layout.map;
    const auto snapped = snap(plot, map.x_value(static_cast<double>(*plot.hover2d)));
    if (!snapped) return std::nullopt;
    const Snapped& sv = *snapped;
    const std::int32_t gx = round_i32(map.x_px(sv.value));
    if (gx < layout.x0 || gx > layout.x1) return std::nullopt;

    Readout out;
    out.gx = gx;
    out.snapped = sv.value;
    HistBins scratch;
    for (std::size_t h = 0; h < plot.traces.size(); ++h) {
        if (plot.traces[h].is_3d() || !plot.is_shown(h)) continue;
        auto row = row_of(plot, h, sv, scratch);
        if (!row || !std::isfinite(row->value)) continue;
        row->handle = h;
        const bool marker = !plot.traces[h].as<Band2d>();
        if (marker) {
            const std::int32_t my = round_i32(layout.map_for(row->axis).y_px(row->value));
            if (layout.y0 <= my && my <= layout.y1) out.markers.push_back({my, row->color});
        }
        out.rows.push_back(std::move(*row));
    }
    // Names as the legend shows them: none blank, none reading like another.
    {
        std::vector<std::string_view> names;
        std::vector<std::size_t> numbers;
        for (const ReadoutRow& r : out.rows) {
            names.push_back(r.label);
            numbers.push_back(r.handle + 1);
        }
        std::vector<std::string> readable = readable_names(names, numbers);
        for (std::size_t i = 0; i < out.rows.size(); ++i) out.rows[i].label = std::move(readable[i]);
    }
    order_rows(plot, out.rows, out.rules_before);

    const std::string name = plot.readout_x_label ? *plot.readout_x_label : plot.x_title ? *plot.x_title : "x";
    // A name the font draws nothing of reads as the plain "x".
    out.x_name = has_ink(name) ? name : "x";
    out.x_text = header_value(plot, sv);
    out.header = fmt::format("{}  {}", out.x_name, out.x_text);
    return out;
}

namespace {

// How the panel's texts are fitted.
enum class Texts {
    Whole,    // as they are
    Shorten,  // names shortened apart so that the values show whole
    Numbers,  // each name its series number, "#N"
    Force,    // shortened as far as names go, however wide the values are
};

// The panel's texts and size at text scale t in a plot rectangle `room_w` x
// `room_h` pixels (x1 - x0, y1 - y0), not yet placed; none when they do not
// fit (Force: only when the rows do not fit the height).
std::optional<ReadoutPanel> panel_at(const Readout& ro, std::int32_t t, bool tight, std::int64_t room_w,
                                     std::int64_t room_h, Texts how) {
    const Metrics mt(t, tight);
    const auto fit = fit_readout_rows(ro.rows.size(), ro.rules_before, t, room_h);
    if (!fit) return std::nullopt;
    // The panel spans at most x0 + 1 .. x1: its text what padding and swatch leave.
    const std::int64_t text_room = room_w - 1 - 2 * std::int64_t{mt.pad_x} - 2 * std::int64_t{mt.swatch};
    const std::span<const ReadoutRow> shown(ro.rows.data(), fit->shown);
    ReadoutPanel p;
    p.scale = t;
    p.tight = tight;
    p.more = fit->more;
    p.more_text = fit->more > 0 ? more_text(fit->more) : std::string();
    if (how == Texts::Whole) {
        p.header = ro.header;
        p.texts = align_readout_rows(shown);
    } else {
        // Values whole: the names have what the widest value and the two
        // spaces before it leave, and the header's name what its value leaves.
        std::size_t longest = count_scalars(ro.header);
        std::size_t value_chars = 0;
        for (const ReadoutRow& r : shown) {
            const std::size_t v = count_scalars(r.value_text);
            value_chars = std::max(value_chars, v);
            longest = std::max(longest, count_scalars(r.label) + 2 + v);
        }
        const std::size_t chars = mt.chars_within(text_room, longest);
        const auto room_beside = [&](std::size_t value) { return chars > value + 2 ? chars - value - 2 : 0; };
        std::vector<ReadoutRow> rows(shown.begin(), shown.end());
        if (how == Texts::Numbers) {
            for (ReadoutRow& r : rows) r.label = fmt::format("#{}", r.handle + 1);
        } else {
            std::vector<std::string> names;
            std::vector<std::size_t> numbers;
            for (const ReadoutRow& r : shown) {
                names.push_back(r.label);
                numbers.push_back(r.handle + 1);
            }
            const std::vector<std::string> fitted = shorten_apart(names, numbers, room_beside(value_chars));
            for (std::size_t i = 0; i < rows.size(); ++i) rows[i].label = fitted[i];
        }
        p.texts = align_readout_rows(rows);
        const std::string x_name[] = {ro.x_name};
        const std::size_t x_number[] = {0};
        const std::size_t name_room = room_beside(count_scalars(ro.x_text));
        // Without room for a cut name the header is its value alone.
        p.header = how == Texts::Force || name_room >= 4 || count_scalars(ro.x_name) <= name_room
                       ? shorten_apart(x_name, x_number, name_room)[0] + "  " + ro.x_text
                       : ro.x_text;
        if (p.more > 0 && count_scalars(p.more_text) > chars) p.more_text = "+" + std::to_string(p.more);
    }
    std::int64_t tw = std::max(mt.text_width(p.header), mt.text_width(p.more_text));
    for (const std::string& text : p.texts) tw = std::max(tw, mt.text_width(text));
    if (how != Texts::Force && tw > text_room) return std::nullopt;
    const auto rules = static_cast<std::int64_t>(
        std::count_if(ro.rules_before.begin(), ro.rules_before.end(), [&](std::size_t r) { return r < fit->shown; }));
    const std::int64_t panel_rows = static_cast<std::int64_t>(p.texts.size()) + (p.more > 0 ? 1 : 0);
    p.pw = sat_i32(tw + 2 * std::int64_t{mt.pad_x} + 2 * std::int64_t{mt.swatch});
    p.ph = sat_i32(std::int64_t{mt.h} + 2 * std::int64_t{mt.pad_y} + panel_rows * mt.pitch + rules * mt.half);
    return p;
}

}  // namespace

std::optional<ReadoutPanel> readout_panel(const Plot& plot, const FrameGeometry& geom, const Readout& readout) {
    if (readout.rows.empty()) return std::nullopt;
    const Layout2d& layout = geom.layout;
    const auto s = static_cast<std::int32_t>(layout.scale);
    const std::int64_t room_w = std::int64_t{layout.x1} - layout.x0;
    const std::int64_t room_h = std::int64_t{layout.y1} - layout.y0;
    // Whole texts at the frame's scale, or a little smaller; else names
    // shortened at the largest scale from there that shows every value
    // whole; else, at scale 1 with tight paddings, names shortened, then
    // the series' numbers; else names as short as they go.
    const std::int32_t smallest = smallest_name_scale(s);
    const std::int32_t one = std::min(smallest, 1);
    std::optional<ReadoutPanel> panel;
    for (std::int32_t t = s; t >= smallest && !panel; --t)
        panel = panel_at(readout, t, false, room_w, room_h, Texts::Whole);
    for (std::int32_t t = smallest; t >= 1 && !panel; --t)
        panel = panel_at(readout, t, false, room_w, room_h, Texts::Shorten);
    for (const Texts how : {Texts::Shorten, Texts::Numbers, Texts::Force})
        if (!panel) panel = panel_at(readout, one, true, room_w, room_h, how);
    if (!panel) return std::nullopt;

    // Obstacles: the legend, then the host's keep-out boxes (frame fractions).
    std::vector<PixelRect> obstacles;
    if (geom.legend) obstacles.push_back({geom.legend->x0, geom.legend->y0, geom.legend->x1, geom.legend->y1});
    const auto fw = static_cast<float>(geom.width), fh = static_cast<float>(geom.height);
    for (const KeepOut& k : plot.keep_out)
        obstacles.push_back({floor_i32(k[0] * fw), floor_i32(k[1] * fh), ceil_i32(k[2] * fw), ceil_i32(k[3] * fh)});
    std::vector<std::int32_t> marker_ys;
    for (const ReadoutMarker& m : readout.markers) marker_ys.push_back(m.y);
    const PixelRect plot_rect{layout.x0, layout.y0, layout.x1, layout.y1};
    const auto [x, y] = readout_slot(plot_rect, obstacles, readout.gx, panel->pw, panel->ph,
                                     Metrics(panel->scale, panel->tight).pad_x, marker_ys);
    panel->x = x;
    panel->y = y;
    // Wider than the plot rectangle (values too long for it): inside the frame.
    if (std::int64_t{panel->pw} > room_w - 1) {
        const std::int64_t right = static_cast<std::int64_t>(std::min<std::size_t>(geom.width, INT32_MAX)) - 1;
        panel->x = sat_i32(std::max<std::int64_t>(std::min<std::int64_t>(x, right - panel->pw), 0));
    }
    return panel;
}

void draw_crosshair(const Plot& plot, Framebuffer& fb, const FrameGeometry& geom) {
    const Rgb bg = plot.bg, frame = plot.frame, ink = plot.ink, ink_bright = plot.ink_bright;
    const Layout2d& layout = geom.layout;
    const auto ro = crosshair_readout(plot, layout);
    if (!ro) return;
    const std::int32_t s = static_cast<std::int32_t>(layout.scale);
    const float sf = static_cast<float>(s);
    const std::int32_t gx = ro->gx;

    // Guide, then the markers over it.
    fb.rect_fill(gx, layout.y0, gx, layout.y1, ink, 0.0f);
    const auto fx = static_cast<float>(gx);
    for (const ReadoutMarker& m : ro->markers) {
        fb.disc(fx, static_cast<float>(m.y), 0.0f, 2.6f * sf, WHITE);
        fb.disc(fx, static_cast<float>(m.y), 0.0f, 1.7f * sf, m.color);
    }
    if (ro->rows.empty()) return;
    const auto panel = readout_panel(plot, geom, *ro);
    if (!panel) return;
    const std::int32_t t = panel->scale;
    const float tf = static_cast<float>(t);
    const Metrics mt(t, panel->tight);
    const std::vector<std::string>& texts = panel->texts;
    const std::string& more = panel->more_text;
    const std::int32_t x = panel->x, y = panel->y, pw = panel->pw, ph = panel->ph;

    const float hf = static_cast<float>(mt.h);
    rounded_panel(fb, x, y, sat_i32(std::int64_t{x} + pw), sat_i32(std::int64_t{y} + ph), bg, 0.42f * hf, tf, 0.0f,
                  frame);
    const std::int64_t text_x = std::int64_t{x} + mt.pad_x + 2 * std::int64_t{mt.swatch};
    const float advance = mt.font * 0.875f;
    font::draw(fb, sat_i32(text_x), sat_i32(std::int64_t{y} + mt.pad_y),
               visible_part(panel->header, text_x, advance, fb.width()), mt.font, 0.0f, ink, bg, false);

    std::int64_t d = 0;
    std::size_t next_rule = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::int64_t row = static_cast<std::int64_t>(i);
        if (next_rule < ro->rules_before.size() && ro->rules_before[next_rule] == i) {
            // Centred in the gap between the rows it separates.
            const std::int64_t ry =
                std::int64_t{y} + mt.pad_y + mt.h + ((mt.pitch - mt.h) + mt.half) / 2 + row * mt.pitch + d;
            fb.rect_fill(sat_i32(std::int64_t{x} + mt.pad_x), sat_i32(ry), sat_i32(std::int64_t{x} + pw - mt.pad_x),
                         sat_i32(ry + t - 1), frame, 0.0f);
            d += mt.half;
            ++next_rule;
        }
        const std::int64_t ty = std::int64_t{y} + mt.pad_y + (row + 1) * mt.pitch + d;
        const std::int64_t sy = ty + (8 * std::int64_t{t} - mt.swatch) / 2;
        const Rgb c = ro->rows[i].color;
        rounded_panel(fb, sat_i32(std::int64_t{x} + mt.pad_x), sat_i32(sy),
                      sat_i32(std::int64_t{x} + mt.pad_x + mt.swatch - 1), sat_i32(sy + mt.swatch - 1), c,
                      std::max(0.22f * static_cast<float>(mt.swatch), 1.0f), 0.0f, 0.0f, c);
        font::draw(fb, sat_i32(text_x), sat_i32(ty), visible_part(texts[i], text_x, advance, fb.width()), mt.font, 0.0f,
                   ink_bright, bg, false);
    }
    // The rows that did not fit, counted in the last row, without a swatch.
    if (panel->more > 0) {
        const std::int64_t ty =
            std::int64_t{y} + mt.pad_y + (static_cast<std::int64_t>(texts.size()) + 1) * mt.pitch + d;
        font::draw(fb, sat_i32(text_x), sat_i32(ty), more, mt.font, 0.0f, ink, bg, false);
    }
}

}  // namespace vexlor_core

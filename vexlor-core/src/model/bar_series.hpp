// The rectangles of bar series under the plot's bar mode, for every step
// that handles whole series (data extents, the 2D pass, the range-slider
// overview). Plot::bar_geometry is the per-bar reference these match.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core::detail {

// The origins a bar series counts from: its positions from that of the axis
// they lie on (x for upright bars, y for horizontal ones), its heights from
// that of the other axis, the value axis.
struct BarOrigins {
    double position = 0.0;
    double value = 0.0;
};
inline BarOrigins bar_origins_of(const Bar2d& b, const Origin3& origin) {
    if (b.orientation == Orientation::Horizontal) return {origin[1], origin[0]};
    return {origin[0], origin[1]};
}
inline BarOrigins bar_origins(const Trace& t) {
    const auto* b = t.as<Bar2d>();
    return b ? bar_origins_of(*b, t.origin) : BarOrigins{t.origin[0], t.origin[1]};
}
inline double position_origin(const Trace& t) { return bar_origins(t).position; }

// Per-position sums of stacked heights: position value (f64, what the stored
// offset stands for) -> (sum of heights >= 0, sum of heights < 0). The sums
// sit in a dense list in insertion order (bar positions mostly come in the
// same order series after series, so this is walked nearly in sequence); a
// small open-addressing index on the position's bits finds them. -0 and +0
// share a key because they compare equal.
class PositionSums {
public:
    struct Sums {
        double pos = 0.0;
        double neg = 0.0;
    };

    // The sums at a position, or none when nothing was added there.
    const Sums* find(double position) const {
        if (slots_.empty()) return nullptr;
        const std::uint64_t key = key_of(position);
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.index == 0) return nullptr;
            if (s.key == key) return &sums_[s.index - 1];
        }
    }

    Sums& at(double position) {
        if (2 * (sums_.size() + 1) > slots_.size()) grow();
        const std::uint64_t key = key_of(position);
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.index == 0) {
                sums_.emplace_back();
                keys_.push_back(key);
                s = Slot{key, static_cast<std::uint32_t>(sums_.size())};
                return sums_.back();
            }
            if (s.key == key) return sums_[s.index - 1];
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t index = 0;  // 1 + index into sums_; 0 marks an empty slot
    };

    static std::uint64_t key_of(double x) { return std::bit_cast<std::uint64_t>(x == 0.0 ? 0.0 : x); }
    // Fibonacci hashing of the bits folded once: the top bits of the product.
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>(((key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow() {
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), Slot{});
        mask_ = slots_.size() - 1;
        shift_ = 64 - std::countr_zero(slots_.size());
        for (std::size_t j = 0; j < keys_.size(); ++j) {
            std::size_t i = home(keys_[j]);
            while (slots_[i].index != 0) i = (i + 1) & mask_;
            slots_[i] = Slot{keys_[j], static_cast<std::uint32_t>(j + 1)};
        }
    }

    std::vector<Slot> slots_;  // load factor at most 1/2
    std::vector<Sums> sums_;
    std::vector<std::uint64_t> keys_;  // key of each entry of sums_, for regrowing
    std::size_t mask_ = 0;
    int shift_ = 64;
};

// (position lo, position hi, value lo, value hi) of a bar from its position
// span, the value it stands on (`base`) and its height, both values in f64:
// the value ends are values, min/max(base, base + h), so that a bar of
// 1718000500 ends where that value lies (not at its f32 neighbour) and a
// bar whose height a float holds ends exactly where it always did.
inline std::array<double, 4> bar_rect(double p0, double p1, double base, double h) {
    return {p0, p1, std::min(base, base + h), std::max(base, base + h)};
}

// The mapping bars are drawn with, from the series' own mapping `m` (taking
// the offsets it stores on both axes): positions as offsets, as there; value
// ends as values, the value axis counting from 0. For heights counting from
// 0 that is `m` itself, so such bars map exactly as they always have.
inline AxisMap bar_map(const AxisMap& m, const Bar2d& bar) {
    return bar.orientation == Orientation::Horizontal ? m.for_origins(0.0, m.y_origin) : m.for_origins(m.x_origin, 0.0);
}

// The geometry of the bars of one series, as bar_geometry computes it, with
// everything that does not depend on the bar worked out once.
struct SeriesBars {
    BarMode mode = BarMode::Overlay;
    double w = 0.0;
    BarOrigins origin;                    // what the series' positions and heights count from
    double slot_lo = 0.0, slot_hi = 0.0;  // Group: n * slot and (n + 1) * slot
    const PositionSums* below = nullptr;  // Stack: sums of the earlier series

    // (position lo, position hi, value lo, value hi) of a bar with a finite
    // position and height (both offsets, as stored): positions as offsets
    // from the series' position origin, value ends as values (bar_rect).
    std::array<double, 4> operator()(float position, float height) const {
        const double p = position;
        const double h = with_origin(height, origin.value);
        if (mode == BarMode::Group) return bar_rect(p - w + slot_lo, p - w + slot_hi, 0.0, h);
        double base = 0.0;
        if (mode == BarMode::Stack && below) {
            if (const auto* s = below->find(with_origin(position, origin.position))) base = h >= 0.0 ? s->pos : s->neg;
        }
        return bar_rect(p - w, p + w, base, h);
    }
};

// bar_geometry for every bar of the shown bar series in one pass: the family
// slots are counted once and the stacked sums are carried forward per
// position in trace order (adding the heights in the order bar_geometry's
// rescan adds them), so the result is identical at linear cost. Feed the
// shown Bar2d traces in trace order: series() for a trace, its bars'
// geometry, then commit() the trace.
class BarPlanner {
public:
    explicit BarPlanner(const Plot& plot) : mode_(plot.barmode) {
        if (mode_ != BarMode::Group) return;
        slot_.assign(plot.traces.size(), 0);
        for (std::size_t i = 0; i < plot.traces.size(); ++i) {
            const auto* b = plot.traces[i].as<Bar2d>();
            if (!b || !plot.is_shown(i)) continue;
            slot_[i] = families_[key(*b)].count++;
        }
    }

    // A planner that has been fed every shown bar series before `handle`:
    // for drawing one series on its own (costs the earlier bars once).
    static BarPlanner up_to(const Plot& plot, std::size_t handle) {
        BarPlanner planner(plot);
        if (planner.mode_ != BarMode::Stack) return planner;
        for (std::size_t i = 0; i < handle && i < plot.traces.size(); ++i) {
            const auto* b = plot.traces[i].as<Bar2d>();
            if (b && plot.is_shown(i)) planner.commit(*b, bar_origins(plot.traces[i]));
        }
        return planner;
    }

    // The geometry of the bars of Bar2d trace `handle` (which is `bar`,
    // counting from `origin`), half width w.
    SeriesBars series(std::size_t handle, const Bar2d& bar, double w, BarOrigins origin) const {
        SeriesBars out;
        out.mode = mode_;
        out.w = w;
        out.origin = origin;
        const Family& f = families_[key(bar)];
        if (mode_ == BarMode::Group) {
            const double slot = 2.0 * w / static_cast<double>(std::max<std::size_t>(f.count, 1));
            const std::size_t n = handle < slot_.size() ? slot_[handle] : 0;
            out.slot_lo = static_cast<double>(n) * slot;
            out.slot_hi = static_cast<double>(n + 1) * slot;
        }
        out.below = &f.sums;
        return out;
    }

    // Adds the heights (as values) of a series whose bars are done
    // (counting from `origin`) to the stacked sums.
    void commit(const Bar2d& bar, BarOrigins origin) {
        if (mode_ != BarMode::Stack) return;
        PositionSums& sums = families_[key(bar)].sums;
        const std::size_t n = std::min(bar.xs.size(), bar.heights.size());
        for (std::size_t j = 0; j < n; ++j) {
            const float x = bar.xs[j];
            const float offset = bar.heights[j];
            if (std::isnan(x) || !std::isfinite(offset)) continue;  // a NaN position equals nothing
            const double hj = with_origin(offset, origin.value);
            auto& s = sums.at(with_origin(x, origin.position));
            if (hj >= 0.0)
                s.pos += hj;
            else
                s.neg += hj;
        }
    }

private:
    struct Family {
        std::size_t count = 0;  // shown series (Group)
        PositionSums sums;      // earlier series' heights (Stack)
    };

    // Series share slots and stacks with the series of their own orientation and y axis.
    static std::size_t key(const Bar2d& b) {
        return static_cast<std::size_t>(b.orientation) * 3 + static_cast<std::size_t>(b.axis);
    }

    BarMode mode_;
    std::vector<std::size_t> slot_;  // Group, per trace: its slot among its family's shown series
    std::array<Family, 6> families_;
};

}  // namespace vexlor_core::detail

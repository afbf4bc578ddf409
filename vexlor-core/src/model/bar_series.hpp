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

#include "vexlor_core/plot.hpp"

namespace vexlor_core::detail {

// The origin the positions of a bar series count from: that of the axis
// they lie on (x for upright bars, y for horizontal ones).
inline double position_origin(const Trace& t) {
    const auto* b = t.as<Bar2d>();
    return b && b->orientation == Orientation::Horizontal ? t.origin[1] : t.origin[0];
}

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

// The geometry of the bars of one series, as bar_geometry computes it, with
// everything that does not depend on the bar worked out once.
struct SeriesBars {
    BarMode mode = BarMode::Overlay;
    double w = 0.0;
    double origin = 0.0;                  // the series' position origin
    double slot_lo = 0.0, slot_hi = 0.0;  // Group: n * slot and (n + 1) * slot
    const PositionSums* below = nullptr;  // Stack: sums of the earlier series

    // (position lo, position hi, value lo, value hi) of a bar with a finite
    // position and height: positions as offsets from the series' position
    // origin, values (which count from zero) as they are.
    std::array<double, 4> operator()(float position, double h) const {
        const double p = position;
        if (mode == BarMode::Group) return assemble(p - w + slot_lo, p - w + slot_hi, 0.0, h);
        double base = 0.0;
        if (mode == BarMode::Stack && below) {
            if (const auto* s = below->find(with_origin(position, origin))) base = h >= 0.0 ? s->pos : s->neg;
        }
        return assemble(p - w, p + w, base, h);
    }

private:
    static std::array<double, 4> assemble(double p0, double p1, double base, double h) {
        return {p0, p1, std::min(base, base + h), std::max(base, base + h)};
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
            if (b && plot.is_shown(i)) planner.commit(*b, position_origin(plot.traces[i]));
        }
        return planner;
    }

    // The geometry of the bars of Bar2d trace `handle` (which is `bar`, its
    // positions counting from `origin`), half width w.
    SeriesBars series(std::size_t handle, const Bar2d& bar, double w, double origin) const {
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

    // Adds the heights of a series whose bars are done (its positions
    // counting from `origin`) to the stacked sums.
    void commit(const Bar2d& bar, double origin) {
        if (mode_ != BarMode::Stack) return;
        PositionSums& sums = families_[key(bar)].sums;
        const std::size_t n = std::min(bar.xs.size(), bar.heights.size());
        for (std::size_t j = 0; j < n; ++j) {
            const float x = bar.xs[j];
            const double hj = bar.heights[j];
            if (std::isnan(x) || !std::isfinite(hj)) continue;  // a NaN position equals nothing
            auto& s = sums.at(with_origin(x, origin));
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

#include "draw2d/column_path.hpp"

#include <algorithm>

#include "model/column_summary.hpp"

namespace vexlor_core::detail {

namespace {

// Walks the summary's groups in sample order and gathers runs of them.
class PathWalk {
public:
    PathWalk(const ColumnSummary& c, std::span<const float> xs, std::span<const float> ys, const AxisMap& map,
             IndexSpan span, double run_px, std::vector<float>& out_x, std::vector<float>& out_y)
        : c_(c), xs_(xs), ys_(ys), map_(map), span_(span), run_px_(run_px), out_x_(out_x), out_y_(out_y) {}

    void walk() {
        if (c_.levels.empty()) return;
        visit(c_.levels.size() - 1, 0);
        flush();
    }

private:
    double px(std::size_t i) const { return map_.x_px(static_cast<double>(xs_[i])); }

    void emit(std::size_t i) {
        out_x_.push_back(xs_[i]);
        out_y_.push_back(ys_[i]);
    }

    // The open run as its first, lowest, highest and last sample, in order.
    void flush() {
        if (!open_) return;
        open_ = false;
        std::size_t at[4] = {first_, std::min(low_, high_), std::max(low_, high_), last_};
        emit(at[0]);
        for (int k = 1; k < 4; ++k)
            if (at[k] != at[k - 1]) emit(at[k]);
    }

    // Samples a .. b (finite, spanning at most run_px) with their extremes
    // at `low` and `high`: they join the open run when it stays narrow.
    void take(std::size_t a, std::size_t b, std::size_t low, std::size_t high) {
        if (open_ && px(b) - run_x0_ <= run_px_) {
            last_ = b;
            if (ys_[low] < ys_[low_]) low_ = low;
            if (ys_[high] > ys_[high_]) high_ = high;
            return;
        }
        flush();
        open_ = true;
        run_x0_ = px(a);
        first_ = a, last_ = b, low_ = low, high_ = high;
    }

    // One sample that no run stands for.
    void sample(std::size_t i) {
        if (std::isfinite(xs_[i]) && std::isfinite(ys_[i])) return take(i, i, i, i);
        flush();
        emit(i);
    }

    void visit(std::size_t k, std::size_t j) {
        const std::size_t n = c_.count;
        const std::size_t a = j * column_group_size(k), b = std::min(n, a + column_group_size(k));
        if (b <= span_.first || a >= span_.last) return;
        const bool inside = a >= span_.first && b <= span_.last;
        if (inside && (c_.levels[k][j] & ColumnSummary::FINITE) && px(b - 1) - px(a) <= run_px_)
            return take(a, b - 1, column_extreme(c_, k, j, false), column_extreme(c_, k, j, true));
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
    double run_px_;
    std::vector<float>& out_x_;
    std::vector<float>& out_y_;
    bool open_ = false;
    double run_x0_ = 0.0;
    std::size_t first_ = 0, last_ = 0, low_ = 0, high_ = 0;
};

}  // namespace

void column_path(const ColumnSummary& c, std::span<const float> xs, std::span<const float> ys, const AxisMap& map,
                 IndexSpan span, double run_px, std::vector<float>& path_x, std::vector<float>& path_y) {
    PathWalk(c, xs, ys, map, span, run_px, path_x, path_y).walk();
}

}  // namespace vexlor_core::detail

// Histograms of the 2D pass: bin rectangles and shared edges, empty bins,
// the log-axis floor, the cached bins, and the x-window clamp.
#include <gtest/gtest.h>

#include <vector>

#include "fill2d_stage.hpp"

namespace vexlor_core {
namespace {

using namespace fill2d_test;

std::size_t add_hist(Plot& p, std::vector<float> values, Bins bins) {
    return p.add_histogram2d(std::move(values), bins, INK, std::nullopt, YAxis::Y);
}

// x_px = 30 + 10 x, y_px = 80 - 5 y.
TEST(Hist2d, BinsStandOnZero) {
    struct Case {
        const char* name;
        std::vector<float> values;
        Bins bins;
        Pixels want;
    };
    const Case cases[] = {
        // Edges 1, 1.67, 2.33, 3 -> columns 40, 47, 53, 60: neighbours share
        // their edge column, so the three bins make one block.
        {"three neighbours", {1, 2, 3}, Bins::with_count(3), rect(40, 75, 60, 80)},
        // Counts 2, 0, 1 over [0, 3.33), ... : the empty middle bin is a gap.
        {"empty bin leaves a gap", {0, 0, 10}, Bins::with_count(3), unite(rect(30, 70, 63, 80), rect(97, 75, 108, 80))},
        {"width rule", {0, 0.5f, 2.5f}, Bins::with_width(1.0), unite(rect(30, 70, 40, 80), rect(50, 75, 60, 80))},
        {"no finite value", {NaNf, INFf}, Bins::automatic(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        add_hist(st.plot, c.values, c.bins);
        st.draw(0);
        EXPECT_EQ(drawn_pixels(st.fb), c.want);
        EXPECT_EQ(pixels_of(st.fb, INK), c.want);
    }
}

TEST(Hist2d, LogAxisBinsStartAtTheFloor) {
    Stage st;
    AxisMap& m = st.layout.map;
    m.y_log = true;
    m.y_floor = -0.5;  // the floor's pixel: -0.5 x -20 + 80 = 90
    m.sy = -20.0;
    std::vector<float> values(9, 1.0f);  // one bin of count 10 -> log 1 -> row 60
    values.push_back(2.0f);
    add_hist(st.plot, values, Bins::with_count(1));
    st.draw(0);
    EXPECT_EQ(drawn_pixels(st.fb), rect(40, 60, 50, 90));
}

// While the metadata is in step a frame draws its cached bins (no rebinning);
// otherwise the bins are computed from the values.
TEST(Hist2d, CachedBinsWhenInStep) {
    for (const bool in_step : {true, false}) {
        SCOPED_TRACE(in_step);
        Stage st;
        st.use_meta = in_step;
        add_hist(st.plot, {1, 2, 3}, Bins::with_count(3));
        st.plot.meta[0].bins = HistBins{{0, 2}, 0.0, 1.0};
        st.draw(0);
        EXPECT_EQ(drawn_pixels(st.fb), in_step ? rect(40, 70, 50, 80) : rect(40, 75, 60, 80));
    }
}

// With a window, bins are clamped to one pixel beyond the plot rectangle
// (visible here because this frame has no clip).
TEST(Hist2d, WindowClampsToTheWidenedRectangle) {
    struct Case {
        const char* name;
        bool windowed;
        Pixels want;
    };
    std::vector<float> values(30, -100.0f);  // 30 in the first bin: up to row -70, left to x -970
    values.push_back(100.0f);                // 1 in the last
    const Case cases[] = {
        {"window", true, unite(rect(9, 4, 30, 80), rect(30, 75, 110, 80))},
        {"no window", false, unite(rect(0, 0, 30, 80), rect(30, 75, 119, 80))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        st.fb.clip.reset();
        st.windowed = c.windowed;
        add_hist(st.plot, values, Bins::with_count(2));
        st.draw(0);
        EXPECT_EQ(drawn_pixels(st.fb), c.want);
    }
}

}  // namespace
}  // namespace vexlor_core

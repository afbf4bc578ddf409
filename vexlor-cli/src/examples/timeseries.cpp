// The timeseries scene: a year of daily demand with a range slider, the last
// 90 days in view.
#include <algorithm>
#include <cmath>

#include "vexlor/examples.hpp"
#include "vexlor_core/ticks.hpp"

namespace vexlor::examples {

namespace {

constexpr std::uint32_t DAYS = 365;
constexpr float TAU = 6.2831855f;
// Days 275 to 365 in seconds: the upper end is one day past the last sample.
constexpr vexlor_core::Window LAST_90_DAYS{23760000.0, 31536000.0};

}  // namespace

vexlor_core::Plot build_timeseries() {
    Rng rng(20260101);
    std::vector<float> xs, ys;
    xs.reserve(DAYS);
    ys.reserve(DAYS);
    float level = 42.0f;
    for (std::uint32_t i = 0; i < DAYS; ++i) {
        const float step = rng.bell() * 1.8f;
        const float x = static_cast<float>(i * 86400u);
        float jitter = rng.bell();
        const float day = static_cast<float>(i);
        const float season = 18.0f * std::sin(day / 365.0f * TAU);
        const float weekly = 4.0f * std::sin(day / 7.0f * TAU);
        jitter = jitter * 2.5f;
        level = std::min(85.0f, std::max(15.0f, level + step));
        xs.push_back(x);
        ys.push_back(jitter + (weekly + (season + level)));
    }

    vexlor_core::Plot plot;
    const vexlor_core::Rgb color = plot.resolve_color(std::nullopt);
    plot.add_line2d(std::move(xs), std::move(ys), color, 2.0f, "demand", vexlor_core::YAxis::Y);
    plot.x_epoch = static_cast<double>(vexlor_core::ticks::days_from_civil(2025, 9, 1)) * 86400.0;
    plot.range_slider = true;
    plot.x_window = LAST_90_DAYS;
    return plot;
}

}  // namespace vexlor::examples

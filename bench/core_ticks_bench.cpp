// Tick choice and labels for one frame's worth of axes, the readout formatters
// and the legend layout: everything here runs on every 2D frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/ticks.hpp"

namespace {

using namespace vexlor_core;

// A 960x576 frame: about 10 x ticks, 8 y ticks and a secondary axis.
void numeric_frame(benchmark::State& state) {
    for (auto _ : state) {
        auto x = numeric_ticks(0.0, 1234.5, 10);
        auto y = numeric_ticks(-3.2, 7.7, 8);
        auto y2 = numeric_ticks(1e6, 3e6, 8);
        auto yu = with_unit(std::move(y.labels), " ms");
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(yu);
        benchmark::DoNotOptimize(y2);
    }
}
BENCHMARK(numeric_frame)->Name("core/ticks/numeric_frame");

// Time axes at each regime's scale: hours, days, months, years.
void date_frame(benchmark::State& state) {
    const double t0 = static_cast<double>(ticks::days_from_civil(2024, 3, 14)) * 86400.0;
    const double spans[] = {6 * 3600.0, 20 * 86400.0, 400 * 86400.0, 60 * 365.25 * 86400.0};
    for (auto _ : state) {
        for (double span : spans) {
            auto t = ticks::date_ticks(t0, t0 + span, 10);
            benchmark::DoNotOptimize(t);
        }
    }
}
BENCHMARK(date_frame)->Name("core/ticks/date_frame");

void log_frame(benchmark::State& state) {
    for (auto _ : state) {
        auto a = ticks::log_ticks(1.0, 100.0, 8);
        auto b = ticks::log_ticks(1e-6, 1e9, 8);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(log_frame)->Name("core/ticks/log_frame");

// A crosshair readout: a header timestamp and eight series values.
void readout_values(benchmark::State& state) {
    const double values[] = {12.5, -0.0123, 3.0, 1234567.891, 0.05, 99.95, -7.25, 0.000123};
    for (auto _ : state) {
        auto head = ticks::format_datetime(1710419405.0);
        benchmark::DoNotOptimize(head);
        for (double v : values) {
            auto s = format_value(v);
            benchmark::DoNotOptimize(s);
        }
    }
}
BENCHMARK(readout_values)->Name("core/ticks/readout_values");

// Legend of eight named series at text scale 2.
void legend_box_8(benchmark::State& state) {
    Plot plot;
    for (int i = 0; i < 8; ++i)
        plot.add_line2d({0.0f, 1.0f}, {0.0f, 1.0f}, Rgb{200, 40, 40}, 2.0f, "series " + std::to_string(i), YAxis::Y);
    for (auto _ : state) {
        auto box = legend_box(plot, {.x0 = 60, .x1 = 940, .y0 = 20, .y1 = 550, .scale = 2});
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(legend_box_8)->Name("core/ticks/legend_box_8");

// The whole 2D layout of 120 daily rows at 1280x720, whose two-week date
// labels would touch: each pass measures the labels and climbs to months.
void fitted_date_axis(benchmark::State& state) {
    std::vector<float> days, values;
    for (int i = 0; i < 120; ++i) {
        days.push_back(static_cast<float>(i) * 86400.0f);
        values.push_back(static_cast<float>(i % 7));
    }
    Plot plot;
    plot.add_line2d(days, values, Rgb{200, 40, 40}, 2.0f, "value", YAxis::Y);
    plot.x_epoch = 1735689600.0;  // 2025-01-01
    for (auto _ : state) {
        auto layout = layout_2d(plot, 1280, 720);
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(fitted_date_axis)->Name("core/ticks/fitted_date_axis_1280x720");

// A legend of sixty series at 800x450: columns and a "+N more" cell.
void legend_box_60(benchmark::State& state) {
    Plot plot;
    for (int i = 0; i < 60; ++i)
        plot.add_line2d({0.0f, 1.0f}, {0.0f, 1.0f}, Rgb{200, 40, 40}, 2.0f, "latency_host_" + std::to_string(i),
                        YAxis::Y);
    for (auto _ : state) {
        auto box = legend_box(plot, {.x0 = 60, .x1 = 790, .y0 = 12, .y1 = 400, .scale = 2});
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(legend_box_60)->Name("core/ticks/legend_box_60");

}  // namespace

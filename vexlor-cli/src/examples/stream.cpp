// The stream scene: three series growing by one sample every 50 ms while the
// viewer runs; keys 1, 2 and 3 hide and show them.
#include <cmath>
#include <memory>

#include "vexlor/examples.hpp"
#include "vexlor_core/fatal.hpp"

namespace vexlor::examples {

namespace {

constexpr double SAMPLE_MS = 50.0;            // 20 samples per second
constexpr std::size_t PREFILL_STILL = 180;    // a still frame shows x up to 45
constexpr std::size_t PREFILL_ANIMATED = 10;  // the viewer starts at x 2.5

// The key hook's state: its own copy of the handles and one flag per series.
struct SeriesToggles {
    std::array<std::size_t, 3> handles{};
    std::array<bool, 3> visible{true, true, true};

    // Takes only the characters '1' to '3' and returns false for any other key; '2' gives index 1,
    // the observed series. Each press flips the local flag, which starts shown, and pushes it to
    // the viewer state.
    bool on_key(vexlor_tui::state::PlotState& state, const vexlor_tui::KeyCode& key) {
        if (key.kind != vexlor_tui::KeyCode::Kind::Char || key.ch < U'1' || key.ch > U'3') return false;
        const std::size_t i = static_cast<std::size_t>(key.ch - U'1');
        visible[i] = !visible[i];
        state.set_visible(handles[i], visible[i]);
        return true;
    }
};

// Appends one (x, y) sample as two one-element spans; a failed extend is fatal, with `what` as the
// message.
void append_one(vexlor_core::Plot& plot, std::size_t handle, float x, float y, const char* what) {
    if (!plot.extend_xy(handle, std::span<const float>(&x, 1), std::span<const float>(&y, 1))) vexlor_core::fatal(what);
}

}  // namespace

// The three series start empty, in the order forecast line, observed scatter, then load on the
// second y axis; sample() and the key toggles index the handles in this order.
StreamSampler StreamSampler::build(vexlor_core::Plot& plot) {
    using vexlor_core::YAxis;
    StreamSampler s;
    s.handles[0] = plot.add_line2d({}, {}, plot.resolve_color(std::nullopt), 2.0f, "forecast", YAxis::Y);
    s.handles[1] = plot.add_scatter2d({}, {}, plot.resolve_color(std::nullopt), 1.8f, "observed", YAxis::Y);
    s.handles[2] = plot.add_line2d({}, {}, plot.resolve_color(std::nullopt), 1.0f, "load", YAxis::Y2);
    return s;
}

void StreamSampler::sample(vexlor_core::Plot& plot) {
    // t advances before the values are computed, so the first sample sits at x 0.25 and n samples
    // end at n/4.
    t = t + 0.25f;
    const float forecast = 4.0f * std::sin(0.09f * t) + 2.0f * std::sin(0.4f * t);
    const float observed = forecast + rng.bell() * 1.1f;
    // Load stays between 28 and 52 (40 ± 12), which is why it is drawn against Y2.
    const float load = 12.0f * std::sin(0.13f * t + 1.0f) + 40.0f;
    append_one(plot, handles[0], t, forecast, "forecast handle");
    append_one(plot, handles[1], t, observed, "observed handle");
    append_one(plot, handles[2], t, load, "load handle");
}

// Emits one sample per whole 50 ms and carries the rest; ticks of 30 then 80 ms give none, then
// two, leaving 10. edit_plot is told the plot changed only when a sample went in.
std::size_t StreamClock::tick(vexlor_tui::state::PlotState& state, double dt_ms) {
    elapsed_ms += dt_ms;
    std::size_t added = 0;
    state.edit_plot([&](vexlor_core::Plot& plot) {
        while (elapsed_ms >= SAMPLE_MS) {
            sampler.sample(plot);
            elapsed_ms -= SAMPLE_MS;
            ++added;
        }
        return added > 0;
    });
    return added;
}

interactive::Hooks stream_hooks(const StreamSampler& sampler) {
    interactive::Hooks hooks;
    // The lambda holds its own clock, made from `sampler` here, and is mutable so elapsed time and
    // sampling state persist between ticks.
    hooks.on_tick = [clock = StreamClock{sampler}](vexlor_tui::state::PlotState& state, double dt) mutable {
        clock.tick(state, dt);
    };
    hooks.on_key = [toggles = SeriesToggles{sampler.handles}](vexlor_tui::state::PlotState& state,
                                                              const vexlor_tui::KeyCode& key) mutable {
        return toggles.on_key(state, key);
    };
    return hooks;
}

std::expected<void, IoError> run_stream(const ExampleArgs& args, Output output, const Drivers& drivers) {
    vexlor_core::Plot plot;
    StreamSampler sampler = StreamSampler::build(plot);
    return route_animated(
        std::move(plot), args, std::move(output),
        [&](vexlor_core::Plot& p) {
            // Both lambdas capture `sampler` by reference; route_animated calls them before it
            // returns, while it still lives.
            for (std::size_t i = 0; i < PREFILL_STILL; ++i) sampler.sample(p);
        },
        [&](vexlor_core::Plot& p) {
            // The viewer opens on a short line rather than an empty frame.
            for (std::size_t i = 0; i < PREFILL_ANIMATED; ++i) sampler.sample(p);
            // The hooks are made after the prefill, so the clock continues from x 2.5.
            return stream_hooks(sampler);
        },
        drivers);
}

}  // namespace vexlor::examples

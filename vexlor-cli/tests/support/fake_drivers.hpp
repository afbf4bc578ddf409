// Stand-in output drivers for the tests of the output route and of the
// scenes: each driver logs what it received instead of opening a viewer,
// drawing a still frame, recording or probing the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vexlor/io_error.hpp"
#include "vexlor/output.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::fakes {

using vexlor_term::RenderMode;

// What one driver call received.
struct Call {
    std::string driver;  // "run_with", "render_static", "record", "record_static"
    bool tick = false, key = false, event = false, pick = false, spin = false;
    std::optional<RenderMode> mode;
    std::optional<std::uint16_t> width, height;
    record::RecordTarget target;  // record: the whole target; record_static: path and size
    std::size_t points = 0;       // data points of the plot handed over (after a recording: at its end)
};

inline std::size_t count_points(const vexlor_core::Plot& plot) {
    std::size_t n = 0;
    for (const auto& t : plot.traces) {
        if (const auto* s = t.as<vexlor_core::Scatter3d>()) n += s->points.size();
        if (const auto* s = t.as<vexlor_core::Scatter2d>()) n += s->xs.size();
        if (const auto* s = t.as<vexlor_core::Line2d>()) n += s->xs.size();
        if (const auto* s = t.as<vexlor_core::Graph3d>()) n += s->positions.size();
    }
    return n;
}

inline Call hooks_call(std::string driver, const interactive::Hooks& h) {
    Call c;
    c.driver = std::move(driver);
    c.tick = static_cast<bool>(h.on_tick);
    c.key = static_cast<bool>(h.on_key);
    c.event = static_cast<bool>(h.on_event);
    c.pick = h.pick;
    c.spin = h.spin;
    return c;
}

// Stand-ins that log every call. The recording stand-in runs the tick hook
// as the real export does (1000 / fps ms before each frame) without ffmpeg.
struct FakeDrivers {
    std::vector<Call> calls;
    RenderMode detected = RenderMode::Placeholder;
    bool tty = true;
    int probes = 0;  // detect and isatty calls
    std::optional<std::string> fail;

    std::expected<void, IoError> result() const {
        if (fail) return std::unexpected(IoError{*fail});
        return {};
    }

    // Logs a call that draws to the terminal, with its mode and cell size.
    std::expected<void, IoError> log_terminal(Call c, const vexlor_core::Plot& plot, RenderMode mode,
                                              std::optional<std::uint16_t> w, std::optional<std::uint16_t> h) {
        c.mode = mode;
        c.width = w;
        c.height = h;
        c.points = count_points(plot);
        calls.push_back(std::move(c));
        return result();
    }

    output::Drivers drivers() {
        output::Drivers d;
        d.run_with = [this](vexlor_core::Plot plot, RenderMode mode, std::optional<std::uint16_t> w,
                            std::optional<std::uint16_t> h, interactive::Hooks hooks) {
            return log_terminal(hooks_call("run_with", hooks), plot, mode, w, h);
        };
        d.render_static = [this](const vexlor_core::Plot& plot, RenderMode mode, std::optional<std::uint16_t> w,
                                 std::optional<std::uint16_t> h) {
            Call c;
            c.driver = "render_static";
            return log_terminal(std::move(c), plot, mode, w, h);
        };
        d.record = [this](vexlor_core::Plot plot, interactive::Hooks hooks, const record::RecordTarget& target) {
            Call c = hooks_call("record", hooks);
            c.target = target;
            vexlor_tui::state::PlotStateOptions options;
            options.image_id = 1;
            options.cell_px = std::pair<std::uint16_t, std::uint16_t>{12, 24};
            options.mode = RenderMode::Unsupported;
            vexlor_tui::state::PlotState state(std::move(plot), options);
            for (std::uint32_t i = 0; i < target.frames && target.fps > 0; ++i)
                if (hooks.on_tick) hooks.on_tick(state, 1000.0 / target.fps);
            c.points = count_points(state.plot());
            calls.push_back(c);
            return result();
        };
        d.record_static = [this](const vexlor_core::Plot& plot, std::string_view path, std::size_t w, std::size_t h) {
            Call c;
            c.driver = "record_static";
            c.target = {std::string(path), w, h, 0, 0};
            c.points = count_points(plot);
            calls.push_back(c);
            return result();
        };
        d.detect_render_mode = [this] {
            ++probes;
            return detected;
        };
        d.stdout_is_terminal = [this] {
            ++probes;
            return tty;
        };
        return d;
    }
};

}  // namespace vexlor::fakes

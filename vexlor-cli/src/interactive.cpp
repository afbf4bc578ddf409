#include "vexlor/interactive.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "vexlor/render.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_term/detect.hpp"
#include "vexlor_tui/terminal.hpp"
#include "vexlor_tui/tty.hpp"
#include "vexlor_tui/widget.hpp"

namespace vexlor::interactive {

namespace {

using vexlor_tui::state::PlotState;

bool is_quit_key(const vexlor_tui::KeyEvent& k) {
    if (k.code.kind == vexlor_tui::KeyCode::Kind::Esc || k.code.is_char(U'q')) return true;
    return k.code.is_char(U'c') && has_modifier(k.modifiers, vexlor_tui::KeyModifiers::Ctrl);
}

// Ctrl-Z: raw mode delivers it as a key, where the terminal's own modes
// would have stopped the job.
bool is_suspend_key(const vexlor_tui::KeyEvent& k) {
    return k.kind == vexlor_tui::KeyKind::Press && k.code.is_char(U'z') &&
           has_modifier(k.modifiers, vexlor_tui::KeyModifiers::Ctrl);
}

// The exit steps that undo the set-up: mouse reporting off, the image
// deleted, the terminal restored. Errors are not reported: the viewer is
// ending either way. Run at most once, also while an exception unwinds.
class ExitSteps {
public:
    ExitSteps(vexlor_tui::Backend& backend, const PlotState& state) : backend_(backend), state_(state) {}
    ~ExitSteps() { run(); }
    ExitSteps(const ExitSteps&) = delete;
    ExitSteps& operator=(const ExitSteps&) = delete;

    void run() {
        if (done_) return;
        done_ = true;
        if (!backend_.write(MOUSE_OFF)) (void)backend_.flush();
        (void)state_.cleanup(backend_);
        backend_.restore();
    }

private:
    vexlor_tui::Backend& backend_;
    const PlotState& state_;
    bool done_ = false;
};

IoError io_error(std::error_code ec) { return io_error_from_errno(ec.value()); }

// The terminal as the viewer sees it: its size, and the size in resize
// events, fitted to the frame limit at the state's cell size, so that a
// window reported as huge draws its top-left part instead of allocating
// cell buffers and a frame for all of it. Everything else passes through.
class FrameLimitedBackend final : public vexlor_tui::Backend {
public:
    FrameLimitedBackend(vexlor_tui::Backend& inner, std::uint16_t cell_w, std::uint16_t cell_h)
        : inner_(inner), cell_w_(cell_w), cell_h_(cell_h) {}

    std::error_code write(std::string_view bytes) override { return inner_.write(bytes); }
    std::error_code flush() override { return inner_.flush(); }
    std::expected<vexlor_tui::TermSize, std::error_code> size() override {
        auto s = inner_.size();
        if (!s) return s;
        const render::Cells fitted = render::fit_frame_limit({s->cols, s->rows}, cell_w_, cell_h_);
        return vexlor_tui::TermSize{fitted.cols, fitted.rows};
    }
    std::expected<std::optional<vexlor_tui::Event>, std::error_code> poll_event(
        std::chrono::milliseconds timeout) override {
        auto e = inner_.poll_event(timeout);
        if (e && *e)
            if (auto* resize = std::get_if<vexlor_tui::ResizeEvent>(&**e)) {
                const render::Cells fitted = render::fit_frame_limit({resize->cols, resize->rows}, cell_w_, cell_h_);
                *resize = {fitted.cols, fitted.rows};
            }
        return e;
    }
    std::chrono::steady_clock::time_point now() override { return inner_.now(); }
    void restore() override { inner_.restore(); }
    bool take_lost_screen() override { return inner_.take_lost_screen(); }
    void suspend() override { inner_.suspend(); }

private:
    vexlor_tui::Backend& inner_;
    std::uint16_t cell_w_, cell_h_;
};

}  // namespace

vexlor_tui::state::PlotStateOptions viewer_options(vexlor_term::RenderMode mode, const Hooks& hooks) {
    vexlor_tui::state::PlotStateOptions options;
    options.image_id = std::nullopt;
    options.scale = 0.5;
    options.cell_px = std::nullopt;
    options.auto_spin = hooks.spin;
    options.pick_elements = hooks.pick;
    options.hover_readout = true;
    options.drag_nodes = true;
    options.mode = mode;
    return options;
}

std::expected<void, IoError> run_with(vexlor_core::Plot plot, vexlor_term::RenderMode mode,
                                      std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                                      Hooks hooks) {
    vexlor_tui::state::PlotStateOptions options = viewer_options(mode, hooks);
    // The state asks the terminal for its cell size; only a cell larger than
    // any frame may be is replaced, by the same cell scaled down.
    const vexlor_term::detect::CellPx reported = vexlor_term::detect::detect_cell_px(
        vexlor_term::detect::FALLBACK_CELL_PX.width, vexlor_term::detect::FALLBACK_CELL_PX.height);
    if (const auto fitted = render::fit_cell_limit(reported); fitted != reported)
        options.cell_px = std::pair<std::uint16_t, std::uint16_t>{fitted.width, fitted.height};
    PlotState state(std::move(plot), options);
    // Should a signal end or stop the process, these go out around giving
    // the terminal back, and on continuing, after taking it again.
    const std::string close = state.close_bytes();
    const std::string exit = std::string(MOUSE_OFF) + state.cleanup_bytes();
    auto tty = vexlor_tui::TtyBackend::open({close, exit, MOUSE_ON});
    if (!tty) vexlor_core::fatal("could not take over the terminal: " + tty.error().message());
    return run_on(**tty, std::move(state), width, height, std::move(hooks));
}

std::expected<void, IoError> run_on(vexlor_tui::Backend& backend, PlotState state_arg,
                                    std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                                    Hooks hooks_arg) {
    // Released in the reverse order of declaration: the terminal object, then
    // the state with the chart, then the hooks.
    Hooks hooks = std::move(hooks_arg);
    PlotState state = std::move(state_arg);
    ExitSteps exit_steps(backend, state);
    FrameLimitedBackend screen(backend, state.cell_w, state.cell_h);
    std::optional<vexlor_tui::Terminal> terminal(std::in_place, screen);

    const auto finish = [&](std::expected<void, IoError> result) {
        exit_steps.run();
        terminal.reset();  // shows the cursor again
        return result;
    };

    if (auto ec = backend.write(MOUSE_ON)) return finish(std::unexpected(io_error(ec)));
    if (auto ec = backend.flush()) return finish(std::unexpected(io_error(ec)));

    const vexlor_tui::widget::PlotWidget widget;
    const auto draw = [&](vexlor_tui::Rect screen_area, vexlor_tui::Buffer& buffer) {
        vexlor_tui::Rect area = screen_area;
        if (width) area.width = std::min(area.width, *width);
        if (height) area.height = std::min(area.height, *height);
        widget.render(area, buffer, state);
    };

    bool spinning = hooks.spin;
    // Routes one event; true when it was a quit key.
    const auto route = [&](const vexlor_tui::Event& event) {
        if (const auto* key = std::get_if<vexlor_tui::KeyEvent>(&event)) {
            if (is_quit_key(*key)) return true;
            if (is_suspend_key(*key)) {
                backend.suspend();
                return false;
            }
            if (key->kind == vexlor_tui::KeyKind::Press) {
                if (hooks.spin && key->code.is_char(U' ')) {
                    spinning = !spinning;
                    return false;
                }
                if (hooks.on_key && hooks.on_key(state, key->code)) return false;
            }
        }
        if (auto reported = state.handle_event(event); reported && hooks.on_event) hooks.on_event(state, *reported);
        return false;
    };

    auto previous = backend.now();
    for (;;) {
        const auto now = backend.now();
        const auto pass_began = std::chrono::steady_clock::now();
        const double elapsed_ms =
            std::min(std::chrono::duration<double, std::milli>(now - previous).count(), MAX_ELAPSED_MS);
        previous = now;

        // Decided on the state as the last pass left it, before the tick hook runs.
        const bool may_spin = spinning && !(state.pressed && state.moved) && !state.plot().selected;
        if (hooks.on_tick) hooks.on_tick(state, elapsed_ms);
        if (may_spin) state.tick();

        if (auto ec = terminal->draw(draw)) return finish(std::unexpected(io_error(ec)));

        // Measured on the steady clock: the time the pass itself took.
        std::chrono::milliseconds wait(PASS_WAIT_MS);
        if (hooks.behind && hooks.behind()) {
            const auto spent = std::chrono::steady_clock::now() - pass_began;
            wait = std::max(std::chrono::milliseconds(0), wait - std::chrono::ceil<std::chrono::milliseconds>(spent));
        }
        auto polled = screen.poll_event(wait);
        if (!polled) return finish(std::unexpected(io_error(polled.error())));
        if (!*polled) continue;
        if (route(**polled)) return finish({});
        // Input that is already waiting is routed before the next draw: when
        // a frame takes longer than the pointer's reports arrive, drawing
        // after each of them would leave the view ever further behind.
        for (int batched = 1; batched < MAX_EVENTS_PER_PASS; ++batched) {
            auto more = screen.poll_event(std::chrono::milliseconds(0));
            if (!more) return finish(std::unexpected(io_error(more.error())));
            if (!*more) break;
            if (route(**more)) return finish({});
        }
    }
}

}  // namespace vexlor::interactive

/*
 * Tests the interactive viewer loop run_on against a scripted fake terminal. ScriptedBackend
 * replays a queue of events and timeouts, records every written byte, counts restores and
 * suspends, moves a fake clock, and can fail writes past a byte limit. run builds a PlotState with
 * a fixed cell size and image id, then passes it to run_on with the hooks. The cases cover quit
 * keys, key routing through the hooks, job suspension, events batched between draws, spin pausing,
 * the elapsed-time cap, widget size, and restoring the terminal exactly once after success, an
 * error or a fatal hook.
 */
#include "vexlor/interactive.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "vexlor_core/fatal.hpp"

namespace vexlor::interactive {
namespace {

using vexlor_term::RenderMode;
using vexlor_tui::Event;
using vexlor_tui::KeyCode;
using vexlor_tui::KeyEvent;
using vexlor_tui::KeyKind;
using vexlor_tui::KeyModifiers;
using vexlor_tui::state::PlotState;
using vexlor_tui::state::PlotStateOptions;
using K = KeyCode::Kind;

// restore appends this marker, so a test can find where the restore happened among the written
// escape sequences.
constexpr std::string_view RESTORED = "<restored>";
// The delete command for image id 31, the same id state_of assigns; the tests expect it after
// mouse reporting is turned off and before the restore.
const std::string DELETE = "\x1b_Ga=d,d=i,i=31\x1b\\";

// A terminal driven by a script: each wait hands out the next scripted item
// (an event, or nothing: a wait that times out); a wait without a timeout
// (events already queued) takes only events. When the script runs out the
// wait fails, so a loop that never quits ends the test instead of hanging
// it. The clock advances by the scripted steps.
class ScriptedBackend final : public vexlor_tui::Backend {
public:
    // A nullopt entry is a wait that times out.
    std::deque<std::optional<Event>> script;
    std::deque<int> clock_steps_ms;  // how far each now() moves the clock (then 33 ms each)
    vexlor_tui::TermSize term{60, 20};
    std::string written;
    // Checked to be exactly 1 on every exit path.
    int restores = 0;
    int suspends = 0;
    std::size_t fail_after_bytes = std::string::npos;  // writes past this many bytes fail

    std::error_code write(std::string_view bytes) override {
        // The limit is checked before appending, so a failing write adds nothing; broken_pipe
        // gives the message "Broken pipe (os error 32)" the error test expects.
        if (written.size() + bytes.size() > fail_after_bytes) return std::make_error_code(std::errc::broken_pipe);
        written.append(bytes);
        return {};
    }
    std::error_code flush() override { return {}; }
    std::expected<vexlor_tui::TermSize, std::error_code> size() override { return term; }
    // Only waits of 33 ms or 0 are expected.
    std::expected<std::optional<Event>, std::error_code> poll_event(std::chrono::milliseconds timeout) override {
        EXPECT_TRUE(timeout.count() == 33 || timeout.count() == 0);
        if (script.empty()) return std::unexpected(std::make_error_code(std::errc::io_error));
        // A zero wait on a queued timeout returns nothing without consuming it, so that entry is
        // left for the next 33 ms wait.
        if (timeout.count() == 0 && !script.front()) return std::nullopt;  // nothing queued
        auto next = script.front();
        script.pop_front();
        return next;
    }
    // Each call moves the clock by the next scripted step, or by 33 ms once the steps run out.
    std::chrono::steady_clock::time_point now() override {
        int step = 33;
        if (!clock_steps_ms.empty()) {
            step = clock_steps_ms.front();
            clock_steps_ms.pop_front();
        }
        clock_ += std::chrono::milliseconds(step);
        return clock_;
    }
    void restore() override {
        ++restores;
        // The marker lets tests place the restore relative to the other output.
        written += RESTORED;
    }
    void suspend() override { ++suspends; }

private:
    // Starts at the clock's zero; only the steps between readings matter.
    std::chrono::steady_clock::time_point clock_{};
};

// A character key: by default a press with no modifiers.
KeyEvent key(char32_t c, KeyModifiers mods = KeyModifiers::None, KeyKind kind = KeyKind::Press) {
    return KeyEvent{KeyCode::character(c), mods, kind};
}

// A 3D scatter of 20 points; the spin, zoom and click tests run on it.
vexlor_core::Plot cloud() {
    vexlor_core::Plot p;
    std::vector<vexlor_core::P3> pts;
    for (int i = 0; i < 20; ++i) pts.push_back({float(i), float(i % 3), float(-i)});
    p.add_scatter3d(std::move(pts), vexlor_core::Rgb{255, 255, 255}, 2.0f, std::nullopt);
    return p;
}

PlotState state_of(vexlor_core::Plot plot, const Hooks& hooks) {
    PlotStateOptions o = viewer_options(RenderMode::Placeholder, hooks);
    // A fixed cell size and image id make the emitted escape sequences predictable, such as the
    // "c=40,r=10," check and the delete for id 31.
    o.cell_px = std::pair<std::uint16_t, std::uint16_t>{4, 8};
    o.image_id = 31;
    PlotState s(std::move(plot), o);
    s.in_tmux = false;
    return s;
}

// Builds the state from the same hooks that run_on receives, so viewer_options and the loop see
// the same settings.
std::expected<void, IoError> run(ScriptedBackend& b, Hooks hooks, vexlor_core::Plot plot = cloud(),
                                 std::optional<std::uint16_t> w = {}, std::optional<std::uint16_t> h = {}) {
    PlotState s = state_of(std::move(plot), hooks);
    return run_on(b, std::move(s), w, h, std::move(hooks));
}

TEST(ViewerOptions, AsTheProgramConfiguresTheState) {
    Hooks hooks;
    hooks.pick = true;
    hooks.spin = true;
    // Pick and spin are both on, in Direct mode; the expectations record how viewer_options turns
    // these hooks into options.
    const PlotStateOptions o = viewer_options(RenderMode::Direct, hooks);
    EXPECT_FALSE(o.image_id);
    EXPECT_EQ(o.scale, 0.5);
    EXPECT_FALSE(o.cell_px);
    EXPECT_TRUE(o.auto_spin);
    EXPECT_TRUE(o.pick_elements);
    EXPECT_TRUE(o.hover_readout);
    EXPECT_TRUE(o.drag_nodes);
    EXPECT_EQ(o.mode, RenderMode::Direct);
}

TEST(RunOn, QuitKeysEndWithSuccessAndRestoreInOrder) {
    struct Case {
        const char* name;
        Event quit;
    };
    // Press, release and repeat all quit, as do Ctrl-q, Esc with Alt, and Ctrl-c.
    const Case cases[] = {
        {"q", key('q')},
        {"q with Ctrl", key('q', KeyModifiers::Ctrl)},
        {"q released", key('q', KeyModifiers::None, KeyKind::Release)},
        {"Esc", KeyEvent{KeyCode::named(K::Esc)}},
        {"Esc repeated", KeyEvent{KeyCode::named(K::Esc), KeyModifiers::Alt, KeyKind::Repeat}},
        {"Control-C", key('c', KeyModifiers::Ctrl)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend b;
        // The first entry is a timeout, so one frame is drawn before the quit key arrives.
        b.script = {std::nullopt, c.quit};
        ASSERT_TRUE(run(b, {}));
        EXPECT_EQ(b.restores, 1);
        const std::string& out = b.written;
        // rfind with position 0 matches only at the very start, so this checks that the output
        // begins with MOUSE_ON.
        ASSERT_EQ(out.rfind(MOUSE_ON, 0), 0u) << "mouse reporting first";
        const auto off = out.find(MOUSE_OFF);
        const auto del = out.find(DELETE);
        const auto restored = out.find(RESTORED);
        const auto cursor = out.rfind("\x1b[?25h");
        ASSERT_NE(off, std::string::npos);
        EXPECT_LT(off, del);
        EXPECT_LT(del, restored);
        EXPECT_LT(restored, cursor);
        // The cursor-show sequence is 6 bytes long, so this places it as the very last bytes
        // written.
        EXPECT_EQ(cursor + 6, out.size());
        EXPECT_NE(out.find("a=T,"), std::string::npos);  // a frame was drawn
    }
}

TEST(RunOn, KeyRoutingThroughTheKeyHook) {
    ScriptedBackend b;
    b.script = {key('Q', KeyModifiers::Shift),
                key('+'),
                key('-'),
                key(' '),
                key('-', KeyModifiers::None, KeyKind::Repeat),
                std::nullopt,
                key('q')};
    std::vector<KeyCode> seen;
    double zoom = 0;
    Hooks hooks;
    hooks.on_key = [&](PlotState&, const KeyCode& k) {
        seen.push_back(k);
        // Returning true marks the key as consumed.
        return k.is_char('+');  // consumed: the state never zooms in
    };
    hooks.on_tick = [&](PlotState& s, double) { zoom = s.plot().camera.zoom; };
    ASSERT_TRUE(run(b, hooks));
    // Q is no quit key; Space reaches the hook without auto-spin; repeats skip the hook.
    const std::vector<KeyCode> want = {KeyCode::character('Q'), KeyCode::character('+'), KeyCode::character('-'),
                                       KeyCode::character(' ')};
    EXPECT_EQ(seen, want);
    // '+' is consumed, so the only zoom changes are the '-' press and the '-' repeat: the repeat
    // skips the hook but still reaches the state, giving 0.9 × 0.9.
    EXPECT_DOUBLE_EQ(zoom, 0.9 * 0.9);
}

// Raw mode hands Ctrl-Z to the viewer as a key; it stops the job as the
// terminal would have, and nobody else sees the key.
TEST(RunOn, ControlZStopsTheJobAndGoesNoFurther) {
    // A released Ctrl-Z neither suspends nor reaches the hook; a plain z reaches the hook once and
    // does not suspend.
    struct Case {
        const char* name;
        Event event;
        int suspends;
        int hooked;  // times the key hook saw it
    };
    const Case cases[] = {
        {"Control-Z", key('z', KeyModifiers::Ctrl), 1, 0},
        {"Control-Shift-Z", key('z', KeyModifiers::Ctrl | KeyModifiers::Shift), 1, 0},
        {"Control-Z released", key('z', KeyModifiers::Ctrl, KeyKind::Release), 0, 0},
        {"z alone", key('z'), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend b;
        // The timeout after the event gives the loop a full pass before q ends it.
        b.script = {c.event, std::nullopt, key('q')};
        int hooked = 0;
        Hooks hooks;
        hooks.on_key = [&](PlotState&, const KeyCode&) {
            ++hooked;
            return false;
        };
        ASSERT_TRUE(run(b, hooks));
        EXPECT_EQ(b.suspends, c.suspends);
        EXPECT_EQ(hooked, c.hooked);
        EXPECT_EQ(b.restores, 1);
    }
}

TEST(RunOn, WaitingEventsAreRoutedBeforeTheNextDraw) {
    ScriptedBackend b;
    // Pass 0 gets the first '+' from its 33 ms wait and takes the other two with zero waits. The
    // queued timeout stops the draining and is consumed by the next 33 ms wait.
    b.script = {key('+'), key('+'), key('+'), std::nullopt, key('q')};
    std::vector<double> zooms;
    Hooks hooks;
    hooks.on_tick = [&](PlotState& s, double) { zooms.push_back(s.plot().camera.zoom); };
    ASSERT_TRUE(run(b, hooks));
    // Pass 0 takes all three keys; pass 1 sees them applied; pass 2 quits.
    ASSERT_EQ(zooms.size(), 3u);
    // Three zoom-ins of 1.1 each: 1.1³ = 1.331.
    EXPECT_DOUBLE_EQ(zooms[1], 1.1 * 1.1 * 1.1);
    // Only two frames were composed: the first and the one after the keys.
    std::size_t frames = 0;
    // Each composed frame carries "a=T,", so counting its occurrences counts frames.
    for (std::size_t at = b.written.find("a=T,"); at != std::string::npos; at = b.written.find("a=T,", at + 1))
        ++frames;
    EXPECT_EQ(frames, 2u);
}

TEST(RunOn, EventHookGetsWhatTheStateReports) {
    ScriptedBackend b;
    // A press and release on the same cell with no motion in between is reported once, as
    // NodeClicked.
    b.script = {vexlor_tui::MouseEvent{vexlor_tui::MouseKind::Down, vexlor_tui::MouseButton::Left, 3, 3},
                vexlor_tui::MouseEvent{vexlor_tui::MouseKind::Up, vexlor_tui::MouseButton::Left, 3, 3}, key('q')};
    std::vector<vexlor_tui::PlotEvent> events;
    Hooks hooks;
    hooks.on_event = [&](PlotState&, const vexlor_tui::PlotEvent& e) { events.push_back(e); };
    ASSERT_TRUE(run(b, hooks));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<vexlor_tui::PlotEvent::NodeClicked>(events[0].kind));
}

TEST(RunOn, SpacePausesTheSpinWhileTicksGoOn) {
    ScriptedBackend b;
    b.script = {std::nullopt, std::nullopt, key(' '), std::nullopt, std::nullopt, key(' ', KeyModifiers::Ctrl),
                std::nullopt, key('q')};
    int ticks = 0;
    double yaw = 0;
    Hooks hooks;
    hooks.spin = true;
    // With spin on, Space is taken by the viewer with or without Ctrl, so the key hook must never
    // see it.
    hooks.on_key = [&](PlotState&, const KeyCode&) { return ADD_FAILURE() << "Space reached the key hook", false; };
    hooks.on_tick = [&](PlotState& s, double) {
        ++ticks;
        yaw = s.plot().camera.yaw;
    };
    ASSERT_TRUE(run(b, hooks));
    // One tick per pass: the script has 8 entries.
    EXPECT_EQ(ticks, 8);
    // Spun in passes 0, 1, 2, 6; the hook of pass 7 saw those four steps.
    EXPECT_DOUBLE_EQ(yaw, vexlor_core::Camera{}.yaw - 4 * 0.02);
}

TEST(RunOn, NoSpinWhileDraggingOrWithASelection) {
    struct Case {
        const char* name;
        bool pressed, moved, selected;
        bool spins;
    };
    // A press alone does not stop the spin; a press with motion, or a selected element, does.
    const Case cases[] = {
        {"free", false, false, false, true},
        {"drag in motion", true, true, false, false},
        {"press without motion", true, false, false, true},
        {"selected element", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend b;
        b.script = {std::nullopt, key('q')};
        Hooks hooks;
        hooks.spin = true;
        PlotState s = state_of(cloud(), hooks);
        s.pressed = c.pressed;
        s.moved = c.moved;
        if (c.selected) s.plot_mut().selected = vexlor_core::Element::node(0);
        double yaw = 0;
        hooks.on_tick = [&](PlotState& st, double) { yaw = st.plot().camera.yaw; };
        // run_on is called directly so that the pressed, moved and selected values set above reach
        // the loop unchanged.
        ASSERT_TRUE(run_on(b, std::move(s), {}, {}, std::move(hooks)));
        EXPECT_EQ(yaw != vexlor_core::Camera{}.yaw, c.spins);
    }
}

TEST(RunOn, ElapsedTimeIsCappedAt250) {
    ScriptedBackend b;
    b.script = {std::nullopt, std::nullopt, std::nullopt, key('q')};
    // The first reading sets the start. Then 10 ms passes, 5000 ms is capped at 250, 33 ms is
    // given, and the fourth tick falls back to the default 33.
    b.clock_steps_ms = {0, 10, 5000, 33};
    std::vector<double> elapsed;
    Hooks hooks;
    hooks.on_tick = [&](PlotState&, double ms) { elapsed.push_back(ms); };
    ASSERT_TRUE(run(b, hooks));
    EXPECT_EQ(elapsed, (std::vector<double>{10.0, 250.0, 33.0, 33.0}));
}

TEST(RunOn, WidthAndHeightConfineTheWidget) {
    ScriptedBackend b;
    b.term = vexlor_tui::TermSize{100, 30};
    b.script = {std::nullopt, key('q')};
    vexlor_tui::Rect area;
    Hooks hooks;
    hooks.on_tick = [&](PlotState& s, double) { area = s.area; };
    // 40 × 10 is asked for inside a 100 × 30 terminal; the widget is placed at the top-left and
    // the frame is sized to it.
    ASSERT_TRUE(run(b, hooks, cloud(), 40, 10));
    EXPECT_EQ(area, (vexlor_tui::Rect{0, 0, 40, 10}));
    EXPECT_NE(b.written.find("c=40,r=10,"), std::string::npos);
}

TEST(RunOn, ErrorsEndTheViewerWithTheTerminalRestored) {
    struct Case {
        const char* name;
        std::size_t fail_after;
        bool script_runs_out;
        std::string message;
    };
    // A limit of 0 fails the first write, which sets up the mouse. MOUSE_ON.size() + 10 lets the
    // set-up through and fails during the draw. An empty script makes the first wait return
    // io_error.
    const Case cases[] = {
        {"mouse set-up write", 0, false, "Broken pipe (os error 32)"},
        {"draw write", MOUSE_ON.size() + 10, false, "Broken pipe (os error 32)"},
        {"wait error", std::string::npos, true, "Input/output error (os error 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend b;
        b.fail_after_bytes = c.fail_after;
        if (!c.script_runs_out) b.script = {std::nullopt, key('q')};
        const auto result = run(b, {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.message);
        // Each error path still restores the terminal exactly once.
        EXPECT_EQ(b.restores, 1);
    }
}

TEST(RunOn, FatalErrorInAHookRestoresTheTerminalFirst) {
    ScriptedBackend b;
    b.script = {std::nullopt, std::nullopt, key('q')};
    Hooks hooks;
    int passes = 0;
    hooks.on_tick = [&](PlotState&, double) {
        // The second pass raises a fatal error from inside the hook.
        if (++passes == 2) vexlor_core::fatal("hook broke");
    };
    // The FatalError reaches the caller, but only after mouse reporting is turned off, the image
    // is deleted and the terminal is restored, as the checks below confirm.
    EXPECT_THROW(run(b, hooks), vexlor_core::FatalError);
    EXPECT_EQ(b.restores, 1);
    EXPECT_NE(b.written.find(MOUSE_OFF), std::string::npos);
    EXPECT_NE(b.written.find(DELETE), std::string::npos);
}

}  // namespace
}  // namespace vexlor::interactive

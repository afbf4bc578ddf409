// The deps scene: the project's own package graph as a 3D node-link
// picture laid out live by a force simulation. Packages join one by one,
// and hovering a package lights up everything it depends on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vexlor/cli.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/force.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::deps {

struct Package {
    std::string_view label;
    std::uint8_t tier;  // 0: our own components, 1: what they use directly, 2: what those pull in
};

// Rows sorted by tier, alphabetical within a tier.
inline constexpr std::array<Package, 59> PACKAGES = {{
    {"vexlor-bench", 0},
    {"vexlor-bind", 0},
    {"vexlor-cli", 0},
    {"vexlor-core", 0},
    {"vexlor-protocol", 0},
    {"vexlor-py", 0},
    {"vexlor-term", 0},
    {"vexlor-tests", 0},
    {"vexlor-tui", 0},
    {"benchmark", 1},
    {"cli11", 1},
    {"cmake", 1},
    {"fmt", 1},
    {"googletest", 1},
    {"libstdc++", 1},
    {"numpy", 1},
    {"python3", 1},
    {"zlib", 1},
    {"binutils", 2},
    {"bzip2", 2},
    {"ca-certificates", 2},
    {"coreutils", 2},
    {"dpkg", 2},
    {"expat", 2},
    {"findutils", 2},
    {"g++", 2},
    {"gcc", 2},
    {"glibc", 2},
    {"gmp", 2},
    {"isl", 2},
    {"libbsd", 2},
    {"libffi", 2},
    {"libgcc", 2},
    {"libgomp", 2},
    {"libmpc", 2},
    {"libmpfr", 2},
    {"libpthread-stubs", 2},
    {"libssl", 2},
    {"libuuid", 2},
    {"libxml2", 2},
    {"libzstd", 2},
    {"m4", 2},
    {"make", 2},
    {"mpdecimal", 2},
    {"ncurses", 2},
    {"ninja", 2},
    {"openblas", 2},
    {"openssl", 2},
    {"perl", 2},
    {"pkg-config", 2},
    {"readline", 2},
    {"sed", 2},
    {"sqlite3", 2},
    {"tar", 2},
    {"tzdata", 2},
    {"util-linux", 2},
    {"xz-utils", 2},
    {"zlib1g", 2},
    {"zstd", 2},
}};

// (from, to): the package of row `from` depends on the package of row `to`.
// Each of the last ARRIVALS rows ends exactly one edge and starts none.
inline constexpr std::array<vexlor_core::EdgeIdx, 77> EDGES = {{
    {1, 3},   {2, 3},   {2, 8},   {2, 1},   {8, 6},   {6, 4},   {4, 3},   {5, 1},   {0, 3},   {7, 2},   {3, 12},
    {3, 17},  {3, 14},  {2, 10},  {2, 12},  {5, 16},  {5, 15},  {0, 9},   {7, 13},  {4, 17},  {3, 11},  {11, 42},
    {11, 45}, {11, 47}, {11, 44}, {11, 39}, {12, 14}, {13, 14}, {14, 32}, {14, 27}, {14, 26}, {15, 46}, {15, 16},
    {16, 31}, {16, 23}, {16, 43}, {16, 50}, {16, 19}, {16, 38}, {17, 27}, {16, 54}, {10, 14}, {9, 14},  {25, 26},
    {26, 18}, {26, 28}, {26, 29}, {26, 34}, {34, 35}, {35, 28}, {29, 28}, {18, 40}, {46, 33}, {33, 32}, {47, 37},
    {50, 44}, {44, 27}, {45, 14}, {22, 21}, {22, 30}, {22, 24}, {22, 48}, {22, 51}, {30, 27}, {21, 27}, {20, 47},
    {49, 27}, {28, 41}, {27, 36}, {31, 32}, {39, 27}, {16, 52}, {22, 53}, {38, 55}, {39, 56}, {17, 57}, {40, 58},
}};

inline constexpr std::size_t START_NODES = 51;  // present when the scene starts
inline constexpr std::size_t ARRIVALS = PACKAGES.size() - START_NODES;
inline constexpr std::uint32_t SEED = 20260830;

inline constexpr double STEP_MS = 33.0;       // one layout step per this much viewer time
inline constexpr double ARRIVAL_MS = 2500.0;  // one package joins per this much viewer time
inline constexpr float SETTLED = 0.001f;      // a mean step below this counts as at rest
inline constexpr std::size_t STILL_STEPS = 1500;
inline constexpr float CUBE_MARGIN = 0.05f;  // the pinned cube's room around the settled layout

struct TierStyle {
    vexlor_core::Rgb color;
    float size;
    vexlor_core::Shape mark;
};
inline constexpr std::array<TierStyle, 3> TIERS = {{
    {{230, 60, 120}, 5.0f, vexlor_core::Shape::Disc},
    {{69, 200, 209}, 4.0f, vexlor_core::Shape::Ring},
    {{240, 161, 60}, 2.6f, vexlor_core::Shape::Dot},
}};

inline constexpr vexlor_core::Rgb LIT_EDGE{170, 175, 185};
inline constexpr vexlor_core::Rgb DARK_EDGE{34, 38, 48};
inline constexpr vexlor_core::Rgb ARRIVAL_FG{69, 200, 209};
inline constexpr vexlor_core::Rgb HOVER_FG{205, 210, 220};

// Node and edge colours of a highlight, one per present node and edge.
struct Highlight {
    std::vector<vexlor_core::Rgb> nodes;
    std::vector<vexlor_core::Rgb> edges;
};

// A colour at a quarter of its brightness (each channel shifted right by 2).
vexlor_core::Rgb quartered(vexlor_core::Rgb c);

// The smallest origin-centred cube that holds every position, widened by
// CUBE_MARGIN: half side (1 + CUBE_MARGIN) times the largest |coordinate|.
// No positions, or all at the origin, give the cube of half side 1.
vexlor_core::Bounds3d cube_around(std::span<const vexlor_core::P3> positions);

struct Scene {
    vexlor_core::layout::ForceLayout layout;
    std::vector<vexlor_core::EdgeIdx> edges;  // present edges, in the order they joined
    std::vector<vexlor_core::Rgb> colors;     // base colour of each present node
    std::size_t graph = 0;                    // the 3D graph trace
    std::size_t shown = START_NODES;          // nodes present; node i is row i
    float energy = 0.0f;                      // mean move of the last step; +inf after a change

    // Lays out the first START_NODES rows (30 warm-up steps), turns the box
    // off and adds the 3D graph trace. The bounds are left to `run`, which
    // pins them to the settled cube.
    static Scene build(vexlor_core::Plot& plot);
    // Adds the next row and its edges to the layout and the trace and
    // re-heats; its label, or none once every row is present.
    std::optional<std::string_view> spawn_next(vexlor_core::Plot& plot);
    // One layout step, its positions copied into the trace.
    void step(vexlor_core::Plot& plot);
    // The still frame's state: every row added, then layout steps while the
    // energy is at least SETTLED, at most STILL_STEPS of them.
    void settle(vexlor_core::Plot& plot);
    // The colours for the reached flags of the present nodes: reached nodes
    // keep their base colour, the rest are quartered; an edge is lit when
    // both its ends are reached, else dark.
    Highlight highlight(const std::vector<bool>& reached) const;
};

// The tick hook's clock: steps every STEP_MS (remainder carried), a package
// every ARRIVAL_MS (the arrival timer starts over from 0). Each step and
// each package that arrives is one change of the plot.
struct Clock {
    double step_ms = 0.0;
    double arrival_ms = 0.0;

    void tick(Scene& scene, vexlor_tui::state::PlotState& state, double dt_ms);
};

// The event hook's body: a hovered present node lights up what it depends
// on and names it with its dependency count; anything else restores the
// base colours and clears the caption. Other events are ignored.
void on_event(const Scene& scene, vexlor_tui::state::PlotState& state, const vexlor_tui::PlotEvent& event);

// The scene's hooks sharing `scene`: the clock's tick and the hover event,
// picking on, no spin.
interactive::Hooks hooks(std::shared_ptr<Scene> scene);

// The cube around the settled layout (cube_around of the positions that
// Scene::build then Scene::settle reach): the frame the whole animation is
// shown in. A scene of its own is settled for it (a few milliseconds).
vexlor_core::Bounds3d settled_cube();

// The scene: every package present and the layout settled for a still
// output, else the live layout in the viewer or the recording. Either way
// the bounds are pinned to the settled cube, computed once per run: from the
// still frame's own layout, or with settled_cube before an animation.
std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output,
                                 const examples::Drivers& drivers = examples::Drivers::system());

}  // namespace vexlor::deps

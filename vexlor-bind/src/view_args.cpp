/*
 * Validates and applies view settings on a Plot: bar mode, x epoch, axis categories, x window and
 * the hover crosshair. It also parses colorway names, camera-control words and range-slider parts.
 * Each setter validates before writing, so a rejected value leaves the plot as it was, and then
 * returns whether the stored value differs. Picking and hover snapping are handed to the core's
 * interaction functions with a FrameGeometry supplied by the caller.
 */
#include "vexlor_bind/view_args.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "vexlor_core/interact.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_bind {

namespace {

using vexlor_core::Rgb;

// Shorthand that wraps a message as an argument error.
std::unexpected<BindError> fail(std::string message) {
    return std::unexpected(BindError::argument(std::move(message)));
}

// Optional pairs compare unchanged only when both are absent or both ends are
// equal (NaN never equals).
bool window_changed(const std::optional<std::pair<double, double>>& a,
                    const std::optional<std::pair<double, double>>& b) {
    // Going from absent to present, or the reverse, always counts as a change.
    if (a.has_value() != b.has_value()) return true;
    if (!a) return false;
    return !(a->first == b->first) || !(a->second == b->second);
}

// Three fixed eight-color palettes served by colorway.
constexpr std::array<Rgb, 8> VEXLOR = {{{230, 60, 120},
                                        {69, 200, 209},
                                        {240, 161, 60},
                                        {144, 133, 233},
                                        {25, 158, 112},
                                        {201, 133, 0},
                                        {57, 135, 229},
                                        {230, 103, 103}}};
constexpr std::array<Rgb, 8> MUTED = {{{196, 110, 140},
                                       {110, 175, 180},
                                       {206, 162, 110},
                                       {150, 143, 202},
                                       {110, 160, 125},
                                       {172, 150, 90},
                                       {105, 140, 190},
                                       {150, 150, 160}}};
constexpr std::array<Rgb, 8> VIVID = {{{255, 30, 120},
                                       {0, 220, 230},
                                       {255, 170, 0},
                                       {165, 100, 255},
                                       {30, 210, 90},
                                       {240, 220, 0},
                                       {0, 140, 255},
                                       {255, 70, 60}}};

}  // namespace

std::expected<bool, BindError> set_barmode(vexlor_core::Plot& plot, std::string_view word) {
    const auto mode = vexlor_core::parse_keyword<vexlor_core::BarMode>(word);
    if (!mode) return fail(fmt::format("unknown barmode {}; expected one of: overlay, group, stack", quote(word)));
    // The change is read before the write.
    const bool changed = *mode != plot.barmode;
    plot.barmode = *mode;
    return changed;
}

std::expected<bool, BindError> set_x_epoch(vexlor_core::Plot& plot, std::optional<double> epoch) {
    if (epoch && !std::isfinite(*epoch))
        return fail(fmt::format("x_epoch must be finite, got {}", vexlor_core::plain_number(*epoch)));
    // NaN is refused above, so equality is meaningful here. Clearing an epoch that was already
    // clear reports no change.
    const bool changed = epoch.has_value() != plot.x_epoch.has_value() || (epoch && !(*epoch == *plot.x_epoch));
    plot.x_epoch = epoch;
    return changed;
}

std::expected<bool, BindError> set_categories(vexlor_core::Plot& plot, std::string_view axis,
                                              std::vector<std::string> names) {
    std::optional<std::vector<std::string>>* field = axis == "x"   ? &plot.x_categories
                                                     : axis == "y" ? &plot.y_categories
                                                                   : nullptr;
    if (field == nullptr) return fail(fmt::format("categories go on axis 'x' or 'y', got {}", quote(axis)));
    std::optional<std::vector<std::string>> value;
    // An empty name list clears the axis's categories. Comparing after this step means clearing an
    // axis that had none reports no change.
    if (!names.empty()) value = std::move(names);
    const bool changed = *field != value;
    *field = std::move(value);
    return changed;
}

std::expected<std::vector<Rgb>, BindError> colorway(std::string_view name) {
    // Names match exactly and in lowercase only.
    const std::array<Rgb, 8>* colors = name == "vexlor"  ? &VEXLOR
                                       : name == "muted" ? &MUTED
                                       : name == "vivid" ? &VIVID
                                                         : nullptr;
    if (colors == nullptr)
        return fail(fmt::format("unknown colorway {}; expected one of vexlor, muted, vivid", quote(name)));
    // Each call returns a fresh copy of the palette, so callers may change it freely.
    return std::vector<Rgb>(colors->begin(), colors->end());
}

std::expected<void, BindError> check_colorway(std::span<const Rgb> colors) {
    // Only emptiness is checked; repeated colors are allowed.
    if (colors.empty()) return fail("colorway must contain at least one color");
    return {};
}

std::expected<vexlor_core::ControlBinding, BindError> parse_camera_control(std::string_view word) {
    if (auto binding = vexlor_core::parse_control_binding(word)) return *binding;
    return fail(
        fmt::format("camera control must be 'yaw', 'pitch', 'pan_x', 'pan_y', 'zoom' or 'off', optionally "
                    "prefixed with '-' to invert the axis, got {}",
                    quote(word)));
}

std::optional<vexlor_core::Element> pick_element_px(const vexlor_core::Plot& plot,
                                                    const vexlor_core::FrameGeometry& geom, float px, float py,
                                                    float node_radius, std::optional<float> edge_radius) {
    // The edge radius defaults to three quarters of the node radius: a node radius of 8 gives 6.
    return vexlor_core::pick_element(plot, geom, px, py, node_radius, edge_radius.value_or(0.75f * node_radius));
}

bool set_hover2d_snapped(vexlor_core::Plot& plot, const vexlor_core::FrameGeometry& geom, std::optional<float> px) {
    // The crosshair is drawn over the laid-out frame: moving it leaves the
    // geometry as it is, so one geometry serves both snaps.
    const std::optional<double> before =
        plot.hover2d ? vexlor_core::hover2d_snap_px(plot, geom, *plot.hover2d) : std::nullopt;
    plot.hover2d = px;
    const std::optional<double> after = px ? vexlor_core::hover2d_snap_px(plot, geom, *px) : std::nullopt;
    // The result tracks the snapped pixel, not the raw position: two cursor positions that snap to
    // the same point report no change.
    if (before && after) return !(*before == *after);
    return before.has_value() != after.has_value();
}

std::expected<bool, BindError> set_x_window(vexlor_core::Plot& plot, std::optional<std::pair<double, double>> window) {
    if (window) {
        const auto [lo, hi] = *window;
        // Same finiteness and order rule as set_range. A NaN or reversed window is refused and the
        // stored window is kept.
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi))
            return fail(fmt::format("x_window needs finite lo < hi, got ({}, {})", vexlor_core::plain_number(lo),
                                    vexlor_core::plain_number(hi)));
    }
    // Compared through window_changed, so two equal windows report no change.
    const bool changed = window_changed(plot.x_window, window);
    plot.x_window = window;
    return changed;
}

std::expected<vexlor_core::SliderPart, BindError> range_hit_from_parts(std::string_view word) {
    if (auto part = vexlor_core::parse_keyword<vexlor_core::SliderPart>(word)) return *part;
    return fail(fmt::format("range part must be 'left', 'right', 'window' or 'track', got {}", quote(word)));
}

}  // namespace vexlor_bind

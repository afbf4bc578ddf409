#include "vexlor_tui/state.hpp"

#include <algorithm>
#include <cmath>

#include "state_detail.hpp"
#include "vexlor_core/crosshair.hpp"
#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/interact.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_protocol/kitty.hpp"
#include "vexlor_term/ids.hpp"
#include "vexlor_term/policy.hpp"
#include "vexlor_term/tmux.hpp"

namespace vexlor_tui::state {

namespace {

// Radians the camera turns per tick while auto-spinning.
constexpr double SPIN_STEP = 0.02;
// A 3D scene with fewer drawn vertices is cheap enough to draw at full
// resolution while it moves.
constexpr std::size_t REDUCED_SCALE_MIN_VERTICES = 400;

}  // namespace

namespace detail {

Pointer pointer_at(const PlotState& state, std::uint16_t column, std::uint16_t row) {
    const Rect& a = state.area;
    Pointer p;
    p.inside = a.contains(column, row);
    const auto rel_col = static_cast<std::uint16_t>(column > a.x ? column - a.x : 0);
    const auto rel_row = static_cast<std::uint16_t>(row > a.y ? row - a.y : 0);
    p.geometry = vexlor_term::policy::pixel_geometry(a.width, a.height, state.cell_w, state.cell_h, rel_col, rel_row);
    return p;
}

}  // namespace detail

PlotState::PlotState(vexlor_core::Plot plot, PlotStateOptions options) : plot_(std::move(plot)) {
    mode = options.mode ? *options.mode : vexlor_term::detect::detect_render_mode();
    if (options.cell_px) {
        cell_w = options.cell_px->first;
        cell_h = options.cell_px->second;
    } else {
        const vexlor_term::detect::CellPx px = vexlor_term::detect::detect_cell_px(
            vexlor_term::detect::FALLBACK_CELL_PX.width, vexlor_term::detect::FALLBACK_CELL_PX.height);
        cell_w = px.width;
        cell_h = px.height;
    }
    if (options.image_id) {
        image_id = *options.image_id;
        spare_image_id = image_id == 0xFFFFFFFF ? 1 : image_id + 1;  // 0 names no image
    } else {
        image_id = vexlor_term::ids::take_image_id();
        spare_image_id = vexlor_term::ids::take_image_id();
    }
    in_tmux = vexlor_term::tmux::in_tmux();
    // NaN would slip through a clamp; it means "no reduction".
    scale = std::isnan(options.scale)
                ? 1.0
                : std::clamp(options.scale, vexlor_term::policy::MIN_SCALE, vexlor_term::policy::MAX_SCALE);
    auto_spin = options.auto_spin;
    pick_elements = options.pick_elements;
    hover_readout = options.hover_readout;
    drag_nodes = options.drag_nodes;
}

void PlotState::count(Change c) {
    if (c == Change::None) return;
    ++generation_;
    if (c == Change::Chart) ++chart_generation_;
}

PlotState::Change PlotState::camera_change(const vexlor_core::Camera& before) const {
    const vexlor_core::Camera& now = plot_.camera;
    if (now == before) return Change::None;
    if (plot_.takes_3d_pass()) return Change::Chart;
    const bool shown = !(now.zoom == before.zoom && now.pan_x == before.pan_x && now.pan_y == before.pan_y);
    return shown ? Change::Chart : Change::None;
}

const vexlor_core::FrameGeometry& PlotState::geometry(std::size_t px_w, std::size_t px_h) {
    const ChartKey key{&plot_, chart_generation_, px_w, px_h};
    if (!geometry_key_ || *geometry_key_ != key) {
        geometry_ = vexlor_core::frame_geometry(plot_, px_w, px_h, legend_grid());
        geometry_key_ = key;
    }
    return geometry_;
}

std::optional<double> PlotState::readout_sample(std::size_t px_w, std::size_t px_h) {
    const ReadoutKey key{{&plot_, chart_generation_, px_w, px_h}, plot_.hover2d};
    if (readout_key_ && *readout_key_ == key) return readout_sample_;
    const vexlor_core::FrameGeometry& g = geometry(px_w, px_h);
    std::optional<double> sample;
    if (plot_.hover2d && !g.frame_3d) {
        if (const auto ro = vexlor_core::crosshair_readout(plot_, g.layout)) sample = ro->snapped;
    }
    readout_key_ = key;
    readout_sample_ = sample;
    return sample;
}

vexlor_core::Plot& PlotState::plot_mut() {
    count(Change::Chart);
    return plot_;
}

void PlotState::tick() {
    if (!auto_spin) return;
    const vexlor_core::Camera before = plot_.camera;
    vexlor_core::spin(plot_, SPIN_STEP);
    // A spin that cannot turn this plot (2D, or drag_x not bound to yaw)
    // changes nothing and must not recompose 30 times a second.
    const Change c = camera_change(before);
    if (c == Change::None) return;
    count(c);
    spun_ = true;
}

void PlotState::set_overlay(std::vector<OverlaySpan> spans) { overlay = std::move(spans); }

bool PlotState::set_visible(std::size_t handle, bool visible) {
    const auto changed = plot_.set_visible(handle, visible);
    if (!changed || !*changed) return false;
    count(Change::Chart);
    return true;
}

void PlotState::ensure_frame(std::uint16_t cols, std::uint16_t rows) {
    if (mode == vexlor_term::RenderMode::Unsupported) return;
    // The reduced scale is only for a view that is really moving: a held
    // drag that moved, or a spin step since the last frame. A paused or
    // stopped heavy scene composes once more at full resolution.
    const bool moving = (pressed && moved) || spun_;
    spun_ = false;
    double s = 1.0;
    if (moving && scale < 1.0 && plot_.is_3d() && plot_.vertex_count() >= REDUCED_SCALE_MIN_VERTICES) s = scale;
    const FrameKey key{generation_, cols, rows, s};
    if (frame_key && *frame_key == key) return;
    frame_key = key;
    vexlor_term::compose::FrameRequest request;
    request.scale = s;
    request.cols = cols;
    request.rows = rows;
    request.cell_w = cell_w;
    request.cell_h = cell_h;
    request.mode = mode;
    request.in_tmux = in_tmux;
    // The new frame takes the id that is not on screen and retires the one
    // that is (see image_id).
    request.image_id = frame_id_ == image_id ? spare_image_id : image_id;
    if (frame_id_ && *frame_id_ != request.image_id) request.retire_id = frame_id_;
    if (s == 1.0 && !plot_.takes_3d_pass()) {
        // A 2D chart comes in two layers: the chart, kept as the base frame
        // until the chart itself changes, and the crosshair readout, drawn
        // last by the 2D pass and so drawn here on a copy of the base.
        const vexlor_term::policy::ScaledDims dims = vexlor_term::compose::frame_dims(request);
        const vexlor_core::FrameGeometry& g = geometry(dims.w, dims.h);
        const ChartKey base_key{&plot_, chart_generation_, dims.w, dims.h};
        if (!base_key_ || *base_key_ != base_key) {
            vexlor_core::render_2d_into(plot_, base_, g, false);
            base_key_ = base_key;
        }
        if (!plot_.hover2d) {
            encode_into_frame(base_, request);
            return;
        }
        pixels_ = base_;
        vexlor_core::draw_crosshair(plot_, pixels_, g);
        encode_into_frame(pixels_, request);
        return;
    }
    const vexlor_term::policy::ScaledDims dims = vexlor_term::compose::frame_dims(request);
    vexlor_core::render_at(plot_, pixels_, dims.w, dims.h, dims.scale, legend_grid());
    encode_into_frame(pixels_, request);
}

void PlotState::encode_into_frame(const vexlor_core::Framebuffer& pixels,
                                  const vexlor_term::compose::FrameRequest& request) {
    const CellsKey key{request.image_id, request.cols, request.rows};
    // Should encoding throw, both frames are left as they were, cells and all.
    if (spare_frame_)
        vexlor_term::compose::encode_frame_into(pixels, request, *spare_frame_, spare_cells_key_ == key);
    else
        spare_frame_ = vexlor_term::compose::encode_frame(pixels, request);
    spare_cells_key_ = key;
    std::swap(frame, spare_frame_);
    std::swap(cells_key_, spare_cells_key_);
    frame_id_ = request.image_id;
}

std::optional<PlotEvent> PlotState::scroll(std::uint16_t column, std::uint16_t row, double factor) {
    if (plot_.is_3d() || !plot_.x_window) {
        const vexlor_core::Camera before = plot_.camera;
        plot_.camera.zoom_by(factor);
        count(camera_change(before));
        return std::nullopt;
    }
    const detail::Pointer p = detail::pointer_at(*this, column, row);
    if (!vexlor_core::zoom_x_window(plot_, geometry(p.geometry.px_w, p.geometry.px_h), p.geometry.x, factor))
        return std::nullopt;
    count(Change::Chart);
    return PlotEvent{PlotEvent::XWindowChanged::of(plot_)};
}

PlotEvent PlotState::click_at(std::uint16_t column, std::uint16_t row) {
    const detail::Pointer p = detail::pointer_at(*this, column, row);
    const auto& g = p.geometry;
    const float h = g.cell_h;
    const vexlor_core::FrameGeometry& geom = geometry(g.px_w, g.px_h);
    // The selection is drawn with the chart: a click that selects what was
    // already selected changes nothing.
    const auto select = [&](std::optional<vexlor_core::Element> e) {
        if (plot_.selected == e) return;
        plot_.selected = e;
        count(Change::Chart);
    };
    if (pick_elements) {
        const std::optional<vexlor_core::Element> e = vexlor_core::pick_element(plot_, geom, g.x, g.y, h, 0.75f * h);
        select(e);
        return PlotEvent{PlotEvent::ElementClicked{e}};
    }
    const std::optional<std::size_t> n = vexlor_core::pick(plot_, geom, g.x, g.y, h);
    select(n ? std::optional(vexlor_core::Element::node(*n)) : std::nullopt);
    return PlotEvent{PlotEvent::NodeClicked{n}};
}

std::string PlotState::cleanup_bytes() const {
    if (mode == vexlor_term::RenderMode::Unsupported) return {};
    return vexlor_term::tmux::tmux_wrap_with(vexlor_protocol::kitty_cleanup_with_id(image_id), in_tmux) +
           vexlor_term::tmux::tmux_wrap_with(vexlor_protocol::kitty_cleanup_with_id(spare_image_id), in_tmux);
}

std::string PlotState::close_bytes() const {
    if (mode == vexlor_term::RenderMode::Unsupported) return {};
    return vexlor_term::compose::close_cut_frame(in_tmux);
}

std::expected<void, std::error_code> PlotState::cleanup(Output& out) const {
    if (mode == vexlor_term::RenderMode::Unsupported) return {};
    if (auto ec = out.write(cleanup_bytes())) return std::unexpected(ec);
    if (auto ec = out.flush()) return std::unexpected(ec);
    return {};
}

}  // namespace vexlor_tui::state

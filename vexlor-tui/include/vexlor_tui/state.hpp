// The interactive viewer's state: it owns the plot while the viewer runs,
// knows how to draw into the terminal (render path, cell size, image id,
// tmux), caches the last composed frame with the key it was composed for,
// holds the overlay text and the pointer state of the input handling, and
// counts changes of the plot so that a frame is composed only when
// something that shows has changed. Single-threaded.
//
// Besides the composed frame it keeps what the next frames are made from:
// the frame geometry (layout, legend, slider) shared by drawing, picking and
// the view operations, and the pixel storage of the frames, of which a 2D
// chart's is kept as the base under the crosshair readout, so that moving
// the readout redraws only the readout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "vexlor_core/enums.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_term/compose.hpp"
#include "vexlor_term/detect.hpp"
#include "vexlor_tui/buffer.hpp"
#include "vexlor_tui/input.hpp"
#include "vexlor_tui/output.hpp"
#include "vexlor_tui/plot_event.hpp"

namespace vexlor_tui::state {

// How a viewer state is set up.
struct PlotStateOptions {
    std::optional<std::uint32_t> image_id;  // first of the two ids; none: the next two from NEXT_IMAGE_ID
    double scale = 0.5;                     // resolution while the view moves; stored clamped to [0.05, 1]
    std::optional<std::pair<std::uint16_t, std::uint16_t>> cell_px;  // (w, h); none: ask the terminal
    bool auto_spin = false;                                          // turn the 3D camera a little on every tick
    bool pick_elements = false;                   // clicks and hovers pick nodes and edges, not nodes only
    bool hover_readout = true;                    // pointer motion over a 2D plot places the crosshair readout
    bool drag_nodes = true;                       // a press on a 2D graph node drags it
    std::optional<vexlor_term::RenderMode> mode;  // none: detect from the environment
};

// Text drawn over the image at a cell relative to the widget's top-left.
struct OverlaySpan {
    std::string text;
    Style style;
    std::uint16_t row = 0;
    std::uint16_t col = 0;
};

// What the cached frame was composed for.
struct FrameKey {
    std::uint64_t generation = 0;
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    double scale = 1.0;
    friend bool operator==(const FrameKey&, const FrameKey&) = default;
};

// A 2D graph node being dragged and where drag_node last put it (layout units).
struct NodeDrag {
    std::size_t node = 0;
    std::optional<std::pair<float, float>> last;
};

class PlotState {
public:
    // Takes the plot over. Render path, cell size (fallback 12 x 24) and
    // image ids come from the options or the environment; tmux from the
    // environment; no frame yet, generation 0.
    PlotState(vexlor_core::Plot plot, PlotStateOptions options);

    // The owned plot, for reading.
    const vexlor_core::Plot& plot() const { return plot_; }
    // The owned plot, for changing: counts one change (the next draw
    // composes) as it hands the plot out, so take it once per change and only
    // to change the plot; a caller that may find nothing to change uses
    // edit_plot. Finish the change before the next call on the state: the
    // state's cached geometry is keyed on the change counter.
    vexlor_core::Plot& plot_mut();
    // Runs edit(plot) on the owned plot; edit returns whether it changed the
    // plot, and exactly then one change is counted. Returns that answer.
    template <class Edit>
    bool edit_plot(Edit&& edit) {
        const bool changed = std::forward<Edit>(edit)(plot_);
        if (changed) count(Change::Chart);
        return changed;
    }
    // The change counter: 0 at creation, only grows, and moves exactly when
    // something the frame shows changed.
    std::uint64_t generation() const { return generation_; }
    // Counts a change without touching the plot, so the next draw composes.
    void mark_changed() { count(Change::Chart); }

    // With auto-spin on, turns the camera one step (0.02 rad); a step that
    // moved the camera counts as a change and draws the next frame at the
    // interaction scale. Otherwise nothing.
    void tick();
    // Replaces the overlay spans; composes nothing (they show at the next draw).
    void set_overlay(std::vector<OverlaySpan> spans);
    // Shows or hides a trace; true (and a change) only when visibility
    // changed; false for a handle that names no trace.
    bool set_visible(std::size_t handle, bool visible);
    // Composes a frame for cols x rows cells unless the cached one was
    // composed for the same generation, size and scale. Nothing on the
    // unsupported path.
    void ensure_frame(std::uint16_t cols, std::uint16_t rows);
    // The wheel at a terminal cell: camera zoom by `factor` on 3D plots and
    // 2D plots without an x window (no event), else the x window zoomed
    // about the pointer (XWindowChanged when it changed).
    std::optional<PlotEvent> scroll(std::uint16_t column, std::uint16_t row, double factor);
    // A click at a terminal cell: replaces the plot's selection with what is
    // under it (ElementClicked with picking on, else NodeClicked).
    PlotEvent click_at(std::uint16_t column, std::uint16_t row);
    // Turns one terminal input event into view changes; what happened for
    // the event hook, if anything. Never draws.
    std::optional<PlotEvent> handle_event(const Event& event);
    // At the viewer's end: cleanup_bytes() written in full and flushed; a
    // write error is returned without flushing. Writes nothing on the
    // unsupported path.
    std::expected<void, std::error_code> cleanup(Output& out) const;
    // The deletion escapes of both image ids (each wrapped inside tmux);
    // empty on the unsupported path.
    std::string cleanup_bytes() const;
    // What ends a frame cut short at any byte (close_cut_frame, for tmux
    // when inside it); empty on the unsupported path.
    std::string close_bytes() const;
    // The image id of the frame held in `frame`; none before the first.
    std::optional<std::uint32_t> frame_image_id() const { return frame_id_; }

    vexlor_term::RenderMode mode = vexlor_term::RenderMode::Unsupported;
    // Frames alternate between two image ids: a new frame is sent under the
    // id that is not on screen, and the old image is taken away only after
    // it (the direct escape deletes it once the new image is placed; the
    // placeholder cells change ids as they are rewritten), so the chart never
    // leaves the screen between frames. The first id is options.image_id or
    // the next from NEXT_IMAGE_ID; the second the id after it (taken from
    // the counter too).
    std::uint32_t image_id = 0;
    std::uint32_t spare_image_id = 0;
    std::uint16_t cell_w = 12;  // cell size in pixels
    std::uint16_t cell_h = 24;
    double scale = 1.0;  // interaction resolution scale in [0.05, 1]
    bool in_tmux = false;
    bool auto_spin = false;
    bool pick_elements = false;
    bool hover_readout = true;
    bool drag_nodes = true;

    Rect area;  // the widget's cells as last drawn; all 0 before the first draw
    std::optional<vexlor_term::compose::FrameOutput> frame;
    std::optional<FrameKey> frame_key;
    std::vector<OverlaySpan> overlay;

    // Pointer state of the input handling.
    bool pressed = false;                                    // the left button went down inside the area and is held
    bool moved = false;                                      // the pointer moved to another cell since that press
    std::pair<std::uint16_t, std::uint16_t> press_at{0, 0};  // cell of the press, then of the last drag
    std::optional<NodeDrag> node_drag;
    std::optional<vexlor_core::Element> hover;  // the element hover last reported
    std::optional<vexlor_core::SliderPart> slider_grab;

    // The grid the viewer's frames lay the legend's rows on: one cell height,
    // so that each row is whole cells and a click, which reports a cell,
    // lands on the row drawn there (frame_geometry, layout2d.hpp).
    std::int32_t legend_grid() const { return std::max<std::int32_t>(cell_h, 1); }

private:
    friend struct InputHandling;  // handle_event's steps count their own changes

    // What a change of the plot shows as: nothing, only the crosshair
    // readout (the hover position), or the chart itself.
    enum class Change : std::uint8_t { None, Readout, Chart };
    // The one rule of change counting: any shown change moves generation; a
    // chart change also invalidates the geometry and the base frame.
    void count(Change c);
    // What a camera change since `before` shows as: a frame drawn by the 2D
    // pass shows the camera's zoom and pan, but not its yaw and pitch.
    Change camera_change(const vexlor_core::Camera& before) const;
    // The geometry of the full-resolution px_w x px_h frame of the plot as it
    // is now, computed once per chart change and size.
    const vexlor_core::FrameGeometry& geometry(std::size_t px_w, std::size_t px_h);
    // The sample x the crosshair readout of the px_w x px_h frame shows for
    // the plot's hover position, none when it shows no readout: the readout
    // depends on the hover position through this value alone.
    std::optional<double> readout_sample(std::size_t px_w, std::size_t px_h);

    // What the geometry and the base frame were made for. The geometry's
    // legend labels point into the plot, so a state that has been moved
    // (plot and all) makes its own again.
    struct ChartKey {
        const vexlor_core::Plot* plot = nullptr;
        std::uint64_t chart_generation = 0;
        std::size_t w = 0, h = 0;
        friend bool operator==(const ChartKey&, const ChartKey&) = default;
    };

    vexlor_core::Plot plot_;
    std::uint64_t generation_ = 0;
    std::uint64_t chart_generation_ = 0;  // the changes that show in the chart, not only in its readout
    bool spun_ = false;                   // a spin step moved the camera since the last ensure_frame
    vexlor_core::FrameGeometry geometry_;
    std::optional<ChartKey> geometry_key_;
    vexlor_core::Framebuffer base_{1, 1};  // a 2D chart without its crosshair readout
    std::optional<ChartKey> base_key_;
    vexlor_core::Framebuffer pixels_{1, 1};  // the frame last encoded
    // What the placeholder cells of `frame` were made for: a frame for the
    // same id and region keeps them and replaces only the transmission.
    struct CellsKey {
        std::uint32_t image_id = 0;
        std::uint16_t cols = 0, rows = 0;
        friend bool operator==(const CellsKey&, const CellsKey&) = default;
    };
    std::optional<CellsKey> cells_key_;
    // The id of `frame`, and the frame before it with its cells key: it was
    // made under the other id, whose turn comes next, so its placeholder
    // cells are kept for that frame.
    std::optional<std::uint32_t> frame_id_;
    std::optional<vexlor_term::compose::FrameOutput> spare_frame_;
    std::optional<CellsKey> spare_cells_key_;
    // Encodes `pixels` for `request` into the spare frame (keeping its cells
    // when they were made for the same id and region), then makes it the
    // held frame and the held one the spare.
    void encode_into_frame(const vexlor_core::Framebuffer& pixels, const vexlor_term::compose::FrameRequest& request);
    // readout_sample's last answer and what it was for.
    struct ReadoutKey {
        ChartKey chart;
        std::optional<float> hover;
        friend bool operator==(const ReadoutKey&, const ReadoutKey&) = default;
    };
    std::optional<ReadoutKey> readout_key_;
    std::optional<double> readout_sample_;
};

}  // namespace vexlor_tui::state

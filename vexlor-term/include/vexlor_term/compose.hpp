// Frame composition: a plot rendered for a cell region and encoded for the
// terminal's render path. The one place where a chart becomes terminal output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vexlor_core/color.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_protocol/kitty.hpp"
#include "vexlor_term/detect.hpp"
#include "vexlor_term/policy.hpp"

namespace vexlor_term::compose {

// What one frame is composed for.
struct FrameRequest {
    double scale = 1.0;  // resolution relative to full size; clamped to [0.05, 1], NaN counts as 1
    std::uint32_t image_id = vexlor_protocol::DEFAULT_IMAGE_ID;
    std::uint16_t cols = 0;  // the cell region the image fills
    std::uint16_t rows = 0;
    std::uint16_t cell_w = 12;  // device pixels per cell; 0 counts as 1
    std::uint16_t cell_h = 24;
    RenderMode mode = RenderMode::Unsupported;
    bool replace = false;  // direct path: no deletion of the id before the new transmission
    bool in_tmux = false;  // wrap the graphics escape for tmux passthrough
    // Direct path: the id of the image on screen, deleted only once the new
    // frame is placed (a frame that takes its place has a different id), so
    // the region never goes blank between frames; the new id is then not
    // deleted first either, whatever `replace` says. Placeholder frames do
    // not use it: their cells name the image, so the old image leaves the
    // screen as the new cells are written.
    std::optional<std::uint32_t> retire_id;
};

// One composed frame, owned by the caller.
struct FrameOutput {
    // The complete direct-placement escape, written with the cursor at the
    // region's top-left cell (it saves and restores the cursor itself).
    struct Direct {
        std::string escape;
    };
    // The transmit escape, the cell strings (cells[row][col]) and the id
    // colour the cells must be drawn in. Inside tmux the transmit escape is
    // wrapped for passthrough; the cells are plain text.
    struct Placeholder {
        std::string transmit;
        std::vector<std::vector<std::string>> cells;
        vexlor_core::Rgb color;
    };
    // The terminal shows no images.
    struct Unsupported {};

    using Kind = std::variant<Direct, Placeholder, Unsupported>;
    Kind kind = Unsupported{};
};

// Renders `plot` at the request's scaled size (at least 1 x 1; c and r always
// name the full cols x rows region) and encodes it for the request's render
// path. Unsupported returns at once without rendering.
FrameOutput compose_frame(const vexlor_core::Plot& plot, const FrameRequest& request);
// The same frame, rasterised into `scratch` (reset to the frame's size): a
// caller that composes frame after frame keeps one framebuffer and reuses
// its pixel storage.
FrameOutput compose_frame(const vexlor_core::Plot& plot, const FrameRequest& request,
                          vexlor_core::Framebuffer& scratch);
// The frame size compose_frame rasterises a request at.
policy::ScaledDims frame_dims(const FrameRequest& request);
// The encoding half of compose_frame: `frame`, already rasterised at the
// request's size, encoded for the request's render path.
FrameOutput encode_frame(const vexlor_core::Framebuffer& frame, const FrameRequest& request);
// encode_frame for a caller that encodes frame after frame into `out`. The
// placeholder cells depend only on the image id and the region: when
// `same_cells` says `out` holds a placeholder frame encoded for the same id,
// cols and rows (the cells' shape and colour are checked as well), its
// cells are kept and only the transmission is replaced; otherwise `out`
// becomes encode_frame's result. Either way `out` ends up equal to
// encode_frame(frame, request). Should encoding throw, `out` is unchanged.
void encode_frame_into(const vexlor_core::Framebuffer& frame, const FrameRequest& request, FrameOutput& out,
                       bool same_cells);

// The bytes that make the terminal whole again after output stopped at any
// byte of a frame (a signal ended the writing): they end an escape left open
// (the string terminator ESC "\"; inside tmux first tmux's own passthrough
// string, whose inner ESCs are doubled) and then end a chunked transmission
// the terminal still waits on, with an empty last chunk (q=2: no answer).
// Where nothing was left open they change nothing on screen, but a cut that
// fell just after an ESC outside any string may show one "\".
std::string close_cut_frame(bool in_tmux);

}  // namespace vexlor_term::compose

#include "vexlor_term/compose.hpp"

#include "vexlor_core/render.hpp"
#include "vexlor_protocol/kitty.hpp"
#include "vexlor_term/policy.hpp"
#include "vexlor_term/tmux.hpp"

namespace vexlor_term::compose {

FrameOutput compose_frame(const vexlor_core::Plot& plot, const FrameRequest& request) {
    if (request.mode == RenderMode::Unsupported) return {};
    vexlor_core::Framebuffer frame(1, 1);
    return compose_frame(plot, request, frame);
}

policy::ScaledDims frame_dims(const FrameRequest& request) {
    return policy::scaled_dims(request.cols, request.rows, request.cell_w, request.cell_h, request.scale);
}

FrameOutput compose_frame(const vexlor_core::Plot& plot, const FrameRequest& request,
                          vexlor_core::Framebuffer& scratch) {
    if (request.mode == RenderMode::Unsupported) return {};
    const policy::ScaledDims dims = frame_dims(request);
    vexlor_core::render_at(plot, scratch, dims.w, dims.h, dims.scale);
    return encode_frame(scratch, request);
}

FrameOutput encode_frame(const vexlor_core::Framebuffer& frame, const FrameRequest& request) {
    if (request.mode == RenderMode::Unsupported) return {};
    if (request.mode == RenderMode::Direct) {
        const bool delete_first = !request.replace && !request.retire_id;
        std::string escape = vexlor_protocol::kitty_with_framing(frame, request.cols, request.rows, true, delete_first,
                                                                 request.image_id, request.retire_id);
        if (request.in_tmux) escape = tmux::tmux_wrap_with(escape, true);
        return {FrameOutput::Direct{std::move(escape)}};
    }

    vexlor_protocol::PlaceholderCells p =
        vexlor_protocol::kitty_placeholder_cells_with_id(frame, request.cols, request.rows, request.image_id);
    // tmux swallows graphics escapes it does not pass through, so the
    // transmission is wrapped like the direct escape; the cells are text.
    if (request.in_tmux) p.transmit = tmux::tmux_wrap_with(p.transmit, true);
    return {FrameOutput::Placeholder{std::move(p.transmit), std::move(p.cells), p.color}};
}

void encode_frame_into(const vexlor_core::Framebuffer& frame, const FrameRequest& request, FrameOutput& out,
                       bool same_cells) {
    auto* held = std::get_if<FrameOutput::Placeholder>(&out.kind);
    // The caller's word is checked where it is cheap: the cells' shape and colour.
    const bool fits = held && held->cells.size() == request.rows &&
                      (request.rows == 0 || held->cells.front().size() == request.cols) &&
                      held->color == vexlor_protocol::id_color(request.image_id);
    if (!same_cells || !fits || request.mode != RenderMode::Placeholder) {
        out = encode_frame(frame, request);
        return;
    }
    // Ten thousand cell strings for a 200 x 50 region take longer to build
    // than the rest of the encoding: they stay, the image is sent anew.
    vexlor_protocol::PlaceholderTransmit t =
        vexlor_protocol::placeholder_transmit(frame, request.cols, request.rows, request.image_id);
    if (request.in_tmux) t.escape = tmux::tmux_wrap_with(t.escape, true);
    held->transmit = std::move(t.escape);
    held->color = t.color;
}

std::string close_cut_frame(bool in_tmux) {
    // ESC "\" ends the graphics escape if the cut fell inside one; the
    // empty chunk with m=0 then ends a transmission whose later chunks never
    // came (else the terminal takes the next graphics escape for its last
    // chunk and loses it). Alone it is an empty transmission, refused without
    // an answer.
    const std::string kitty = std::string("\x1b\\") + "\x1b_Gq=2,m=0;\x1b\\";
    if (!in_tmux) return kitty;
    // ESC ESC "\" is the inner terminator of a passthrough cut inside, as
    // tmux reads doubled ESCs there, and ESC "\" ends the passthrough; then
    // the outer terminal gets its own terminators through a passthrough.
    return "\x1b\x1b\\\x1b\\" + tmux::tmux_wrap_with(kitty, true);
}

}  // namespace vexlor_term::compose

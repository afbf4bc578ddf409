/*
 * Fills an axis-aligned rounded rectangle into the framebuffer, with antialiased edges and an
 * optional border band, from a signed distance to the rounded box at each pixel centre. Only
 * pixels inside both the frame and the clip are visited. Each one is depth-tested before it is
 * written. A partly covered pixel is blended over a pixel that was already drawn, and is dropped
 * on an undrawn one when coverage is below half.
 */
#include "vexlor_core/panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vexlor_core/numeric.hpp"

namespace vexlor_core {

void rounded_panel(Framebuffer& fb, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Rgb fill,
                   float radius, float border_width, float depth, Rgb border_color) {
    const std::int64_t xa = std::min(x0, x1), xb = std::max(x0, x1);
    const std::int64_t ya = std::min(y0, y1), yb = std::max(y0, y1);
    const float hw = static_cast<float>(xb - xa + 1) / 2.0f;
    const float hh = static_cast<float>(yb - ya + 1) / 2.0f;
    // Centre in pixel-edge coordinates, matching the px + 0.5 sample points; e.g. x0=0, x1=9 gives
    // cx=5 and hw=5.
    const float cx = static_cast<float>(static_cast<std::int64_t>(x0) + x1 + 1) / 2.0f;
    const float cy = static_cast<float>(static_cast<std::int64_t>(y0) + y1 + 1) / 2.0f;
    // The radius is capped at half the shorter side, and a NaN radius gives square corners.
    const float r = std::isnan(radius) ? 0.0f : std::clamp(radius, 0.0f, std::min(hw, hh));
    const float bw = std::isnan(border_width) ? 0.0f : border_width;

    // Only the part inside the frame and the clip can be written.
    std::int64_t cx0 = 0, cy0 = 0;
    std::int64_t cx1 = static_cast<std::int64_t>(fb.width()) - 1, cy1 = static_cast<std::int64_t>(fb.height()) - 1;
    if (fb.clip) {
        cx0 = std::max<std::int64_t>(cx0, fb.clip->x0), cy0 = std::max<std::int64_t>(cy0, fb.clip->y0);
        cx1 = std::min<std::int64_t>(cx1, fb.clip->x1), cy1 = std::min<std::int64_t>(cy1, fb.clip->y1);
    }
    const std::int64_t px0 = std::max(xa, cx0), px1 = std::min(xb, cx1);
    const std::int64_t py0 = std::max(ya, cy0), py1 = std::min(yb, cy1);
    // A NaN depth fails this self-comparison, so nothing is drawn.
    if (!(depth == depth)) return;

    const auto mix = [](std::uint8_t a, std::uint8_t b, float t) {
        return static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
    };
    for (std::int64_t py = py0; py <= py1; ++py) {
        const float qy = std::fabs(static_cast<float>(py) + 0.5f - cy) + r - hh;
        for (std::int64_t px = px0; px <= px1; ++px) {
            const float qx = std::fabs(static_cast<float>(px) + 0.5f - cx) + r - hw;
            const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            // Signed distance to the rounded box: negative inside, 0 on the edge.
            const float d = std::min(std::max(qx, qy), 0.0f) + std::sqrt(ox * ox + oy * oy) - r;
            // Coverage: d=-0.5 gives 1, d=0 gives 0.5, and d=0.5 gives 0.
            const float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (!(a > 0.0f)) continue;
            // Share of border colour; with bw=2, d=-1 gives t=1 and d=-3 gives t=0.
            const float t = std::clamp(d + bw + 0.5f, 0.0f, 1.0f);
            const Rgb c{trunc_channel(mix(fill.r, border_color.r, t)), trunc_channel(mix(fill.g, border_color.g, t)),
                        trunc_channel(mix(fill.b, border_color.b, t))};
            const auto x = static_cast<std::size_t>(px), y = static_cast<std::size_t>(py);
            if (!(depth <= fb.depth_at(x, y))) continue;
            Rgb out = c;
            if (a < 1.0f) {
                if (fb.is_drawn(x, y)) {
                    const Rgb st = fb.pixel(x, y);
                    out = Rgb{round_channel(mix(st.r, c.r, a)), round_channel(mix(st.g, c.g, a)),
                              round_channel(mix(st.b, c.b, a))};
                } else if (a < 0.5f) {
                    // An undrawn pixel is written unblended at or above half coverage.
                    continue;
                }
            }
            fb.put(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), depth, out);
        }
    }
}

}  // namespace vexlor_core

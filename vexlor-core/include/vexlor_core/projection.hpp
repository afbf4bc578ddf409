// The orthographic 3D projection of one frame: the plot's data frame (the
// axis-aligned box the 3D data is fitted into) is centred, scaled uniformly
// to a unit box, turned by the orbit camera's yaw and pitch and scaled into
// frame pixels. No perspective division, no near or far clipping.
//
// View coordinates (x', y', z'): x' grows to the right on screen, y' upwards,
// z' is the depth (smaller is nearer, as in the framebuffer's depth test).
#pragma once

#include <cstddef>

#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core {

// x rounded to f32, a rounding the optimiser must keep: vectorised code
// may otherwise carry a view coordinate on in f64 straight into place(),
// and drawing and hit tests would disagree in the last bit.
inline float to_f32(double x) {
    float f = static_cast<float>(x);
#if defined(__GNUC__) && defined(__x86_64__)
    __asm__("" : "+x"(f));
#elif defined(__GNUC__) && defined(__aarch64__)
    __asm__("" : "+w"(f));
#else
    volatile float held = f;
    f = held;
#endif
    return f;
}

// The projection of one frame; a plain value holding no reference into the
// plot. Build it with projector (scene3d.hpp) or Projector::make; it does not
// follow later camera or data changes.
struct Projector {
    // The values the points it takes count from: the data frame's origin
    // (0 unless a trace counts from a non-zero origin), or a trace's own
    // origins for a projector made by for_origin.
    Origin3 origin{};
    double unit_px = 0.0;         // pixels per normalised unit: min(w, h) * 0.42 * zoom
    double cx = 0.0;              // frame x of the data frame's centre: w * 0.5 + pan_x * scale
    double cy = 0.0;              // frame y of the data frame's centre: h * 0.5 + pan_y * scale
    Camera camera;                // copy of the plot's camera
    P3 center{0.0f, 0.0f, 0.0f};  // (lo + hi) * 0.5 per axis, as an offset from `origin`
    float inv_half = 1.0f;        // 1 / largest half extent; 1 when that is 0 or less
    P3 lo{-1.0f, -1.0f, -1.0f};   // data frame corners (offsets from the data frame's origin)
    P3 hi{1.0f, 1.0f, 1.0f};

    // Cached cos/sin of the camera's yaw and pitch (set by make()).
    double cos_yaw = 1.0, sin_yaw = 0.0, cos_pitch = 1.0, sin_pitch = 0.0;

    // The projector of a w x h frame for the data frame (lo, hi) under `camera`;
    // `scale` is this frame's resolution relative to the full-size frame and
    // only scales the pan. Corners are taken as given (no order or finiteness check).
    static Projector make(const Camera& camera, P3 lo, P3 hi, std::size_t w, std::size_t h, double scale);

    // The same projection for points that count from `o` (a trace's
    // origins): the centre as an offset from o, rounded to f32 from its f64
    // value. This projector itself when o is its origin.
    Projector for_origin(const Origin3& o) const {
        if (o == origin) return *this;
        Projector p = *this;
        for (std::size_t a = 0; a < 3; ++a)
            p.center[a] = static_cast<float>(static_cast<double>(center[a]) + (origin[a] - o[a]));
        p.origin = o;
        return p;
    }

    // View coordinates (x', y', z') of a data point, each rounded to f32.
    P3 view(P3 p) const {
        const double X = static_cast<double>((p[0] - center[0]) * inv_half);
        const double Y = static_cast<double>((p[1] - center[1]) * inv_half);
        const double Z = static_cast<double>((p[2] - center[2]) * inv_half);
        const double xv = X * cos_yaw + Y * sin_yaw;
        const double w = Y * cos_yaw - X * sin_yaw;
        const double yv = Z * cos_pitch - w * sin_pitch;
        const double zv = w * cos_pitch + Z * sin_pitch;
        return {to_f32(xv), to_f32(yv), to_f32(zv)};
    }

    // (frame x, frame y, depth) of view coordinates; frame y grows downwards.
    P3 place(P3 v) const {
        return {static_cast<float>(cx + unit_px * static_cast<double>(v[0])),
                static_cast<float>(cy - unit_px * static_cast<double>(v[1])), v[2]};
    }

    // (frame x, frame y, depth) of a data point, in pixels of the frame the
    // projector was built for.
    P3 project(P3 p) const { return place(view(p)); }
};

// The factor 3D marks and line widths grow with: w / 500 clamped to [1, 3]
// (1 up to 500 pixels, 3 from 1500 pixels).
float mark_scale(std::size_t px_w);

}  // namespace vexlor_core

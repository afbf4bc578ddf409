// The raster target of one frame: width x height pixels, each with an RGB
// colour, a depth (smaller is nearer) and a drawn flag, plus an optional clip
// rectangle. Primitives never blend or anti-alias: a pixel either takes the
// primitive's colour or keeps what it had.
//
// Write rule shared by every primitive: pixel (x, y) at depth z is written
// when it lies inside the frame and the clip rectangle (bounds inclusive) and
// z <= the stored depth (equal depths overwrite; NaN never writes).
// Coordinates are frame pixels; pixel (x, y) covers [x, x+1) x [y, y+1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/enums.hpp"

namespace vexlor_core {

// Inclusive clip rectangle in frame pixels.
struct ClipRect {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One sample of a band: boundary values a and b at x, all in pixels.
struct BandSample {
    double x = 0.0, a = 0.0, b = 0.0;
};

// A triangle vertex for tri_shaded: (x, y) in pixels, z depth, and its colour.
struct ShadedVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Rgb color;
};

// The band count of a draw call that leaves it to the work and the worker
// pool. Big lists of primitives are drawn in horizontal bands of rows, one
// band at a time per pool thread (the *_rows primitives below), with the
// same pixels whatever the count.
inline constexpr unsigned AUTO_BANDS = 0;

class Framebuffer {
public:
    // A frame of max(width, 1) x max(height, 1) pixels: black, depth +inf,
    // nothing drawn, no clip. A size whose storage cannot even be counted
    // in bytes (width x height x 8 overflows) goes to the fatal path;
    // callers bound sizes from outside first (frame_limits.hpp).
    Framebuffer(std::size_t width, std::size_t height);

    // Makes this a fresh max(width, 1) x max(height, 1) frame, exactly as the
    // constructor would, keeping the pixel storage it already holds. A caller
    // that draws frame after frame keeps one Framebuffer and resets it, which
    // spares the page faults of a fresh multi-megabyte block per frame. A
    // size the constructor refuses leaves this frame as it was.
    void reset(std::size_t width, std::size_t height);

    // Copies hold the same pixels and clip. Assigning into a frame whose
    // storage is big enough reuses it, as a frame redrawn on every hover
    // does.
    Framebuffer(const Framebuffer& other);
    Framebuffer& operator=(const Framebuffer& other);
    Framebuffer(Framebuffer&&) noexcept = default;
    Framebuffer& operator=(Framebuffer&&) noexcept = default;
    ~Framebuffer() = default;

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }

    // Per-pixel storage, row-major (pixel (x, y) at y * width + x).
    std::span<const Rgb> color() const { return {color_.data(), width_ * height_}; }
    std::span<const float> depth() const { return {depth_.data(), width_ * height_}; }
    std::span<const std::uint8_t> drawn() const { return {drawn_.data(), width_ * height_}; }
    Rgb pixel(std::size_t x, std::size_t y) const { return color_[y * width_ + x]; }
    bool is_drawn(std::size_t x, std::size_t y) const { return drawn_[y * width_ + x] != 0; }
    float depth_at(std::size_t x, std::size_t y) const { return depth_[y * width_ + x]; }

    std::optional<ClipRect> clip;

    // Applies the write rule to one pixel; the building block of every primitive.
    void put(std::int32_t x, std::int32_t y, float z, Rgb c) {
        if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= width_ || static_cast<std::size_t>(y) >= height_) return;
        if (clip && (x < clip->x0 || x > clip->x1 || y < clip->y0 || y > clip->y1)) return;
        write_index(static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x), z, c);
    }

    // One-pixel-wide line sampled max(1, ceil(max(|dx|, |dy|))) + 1 times,
    // positions rounded half away from zero, depth interpolated. Non-finite
    // ends draw nothing; long lines are cut to the visible area first.
    void line(std::array<float, 3> a, std::array<float, 3> b, Rgb c);
    // Filled circle: pixels whose centre lies within max(r, 0.5) of (cx, cy).
    void disc(float cx, float cy, float z, float r, Rgb c);
    // Filled axis-aligned ellipse by the pixel-centre test, radii at least 0.5.
    void ellipse(float cx, float cy, float z, float rx, float ry, Rgb c);
    // Filled rectangle; corners in any order, both included.
    void rect_fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Rgb c, float z);
    // Fills between two boundary polylines given as (x, a, b) samples; pairs
    // with a non-finite value are skipped; fewer than two samples draw nothing.
    void fill_between(std::span<const BandSample> samples, Rgb c, float z);
    // Gouraud-shaded triangle (either winding); colour channels truncated.
    // Degenerate triangles (|area| < 1e-6) draw nothing.
    void tri_shaded(const ShadedVertex& v0, const ShadedVertex& v1, const ShadedVertex& v2);
    // One mark of the given shape centred at (cx, cy) with size s.
    void mark(float cx, float cy, float z, float s, Shape shape, Rgb c);

    // The pixels that line(), disc(), tri_shaded() and mark() would write in
    // rows row0..row1 and no others: a frame drawn in horizontal bands, one
    // per thread, gets exactly the pixels of the whole primitive.
    void line_rows(std::array<float, 3> a, std::array<float, 3> b, Rgb c, std::int32_t row0, std::int32_t row1);
    void disc_rows(float cx, float cy, float z, float r, Rgb c, std::int32_t row0, std::int32_t row1);
    void tri_shaded_rows(const ShadedVertex& v0, const ShadedVertex& v1, const ShadedVertex& v2, std::int32_t row0,
                         std::int32_t row1);
    void mark_rows(float cx, float cy, float z, float s, Shape shape, Rgb c, std::int32_t row0, std::int32_t row1);

    // RGBA8 bytes, row-major: r, g, b and alpha 255 where drawn, else 0.
    std::vector<std::uint8_t> rgba() const;
    // Writes the RGBA8 bytes into `out`, which must hold width * height * 4 bytes.
    void rgba_into(std::span<std::uint8_t> out) const;

private:
    // The depth test and write for a pixel already known to be inside the
    // frame and the clip.
    void write_index(std::size_t i, float z, Rgb c) {
        if (!(z <= depth_[i])) return;
        depth_[i] = z;
        color_[i] = c;
        drawn_[i] = 1;
    }
    // Storage for at least n pixels, the old contents dropped when it grows.
    void make_room(std::size_t n);
    template <Shape shape>
    void mark_shape(float cx, float cy, float z, float s, float t, Rgb c, std::int32_t row0, std::int32_t row1);

    std::size_t width_ = 1;
    std::size_t height_ = 1;
    // Room for at least width_ x height_ pixels each (more after a reset to
    // a smaller frame); big frames sit on huge pages.
    BigBuffer<Rgb> color_;
    BigBuffer<float> depth_;
    BigBuffer<std::uint8_t> drawn_;
};

}  // namespace vexlor_core

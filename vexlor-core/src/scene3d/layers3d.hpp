// The 3D scene pass draws its traces in horizontal bands of rows on the
// worker threads. Each shown trace is first worked out once for the frame
// (projected, lit, faded: a layer); then every band draws every layer in
// trace order, writing only its own rows (raster/row_bands.hpp), so that
// each pixel sees the same writes in the same order as in one go.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "raster/discs2d.hpp"
#include "raster/row_bands.hpp"
#include "vexlor_core/framebuffer.hpp"
#include "vexlor_core/scene3d.hpp"

namespace vexlor_core::detail {

// One trace of a 3D frame, ready to draw band by band. A layer keeps what
// it needs of the scene state; draw() reads the layer and writes pixels
// only: bands may draw it at the same time.
class Layer3d {
public:
    virtual ~Layer3d() = default;
    // False for a layer drawn in one go on the caller (text has no form
    // limited to rows).
    virtual bool bandable() const { return true; }
    // Works out the rows each chunk of primitives can write and adds its
    // work to work[y - box.y0] (a value per row of the box). Called once,
    // before any banded draw().
    virtual void plan_rows(const WriteBox& box, std::vector<double>& work) = 0;
    // Writes the layer's pixels in the rows: all of them for Rows{}, which
    // needs no plan.
    virtual void draw(Framebuffer& fb, Rows rows) const = 0;
};

using Layers3d = std::vector<std::unique_ptr<Layer3d>>;

// A layer per trace kind, drawn as the public drawers of scene3d.hpp
// describe. The scatter and graph layers take their flat node (and edge)
// numbers from sc and advance them.
std::unique_ptr<Layer3d> scatter_layer(Scene3d& sc, const Scatter3d& t);
std::unique_ptr<Layer3d> line_layer(const Scene3d& sc, const Line3d& t);
std::unique_ptr<Layer3d> graph_layer(Scene3d& sc, const Graph3d& t);
std::unique_ptr<Layer3d> surface_layer(const Scene3d& sc, const Surface3d& t);
std::unique_ptr<Layer3d> mesh_layer(const Scene3d& sc, const Mesh3d& t);

// Draws the layers in order in `bands` bands of the frame's rows, or with
// AUTO_BANDS in as many as their work and the worker pool call for (one,
// on the caller, with a single worker thread). A layer that is not bandable
// is drawn in one go between the bands of the layers before and after it.
void draw_layers(Framebuffer& fb, std::span<const std::unique_ptr<Layer3d>> layers, unsigned bands);

// line_segment and disc_run (scene3d.hpp) limited to rows, as
// Framebuffer::line_rows is to line.
void line_segment_rows(Framebuffer& fb, P3 a, P3 b, Rgb c, Rows rows);
void disc_run_rows(Framebuffer& fb, P3 a, P3 b, float r, Rgb c, std::optional<float> fixed_depth, Rows rows);
// The depth of a disc run (depth from a[2] to b[2]) that writes that one
// depth to every pixel it can write in the rows, the depth of its nearest
// disc, which covers all of them: the run then writes what a fill of the
// rows at that depth writes. None for any other run.
std::optional<float> disc_run_fill_depth(const Framebuffer& fb, P3 a, P3 b, float r, Rows rows);

// The rows a primitive centred on the segment a -> b (frame pixels) that
// reaches `reach` pixels from it can write, widened for f32 rounding, and
// its work: `area_per_step` pixels per pixel of length. Empty when an end
// is not finite.
RowSpan segment_span(P3 a, P3 b, double reach, double area_per_step);
// The rows a mark of size s centred at (cx, cy) can write, and its work.
RowSpan mark_span(float cx, float cy, float s);

// Primitives that each write one depth and colour to every pixel of a band
// of rows (a mark or a line wider than the frame), gathered into one fill of
// the band: of such fills applied in turn, a pixel ends with the nearest
// depth and the colour of the last fill at that depth, whatever it held
// before. Anything else drawn in between must first write what is gathered.
class BandFill {
public:
    // Adds a fill at depth z in colour c (a NaN depth writes nothing).
    void add(float z, Rgb c) {
        if (!(z <= std::numeric_limits<float>::infinity())) return;
        if (!fill_ || z <= fill_->first) fill_ = {z, c};
    }
    // Writes what is gathered to the rows (within the clip) and starts again.
    void write(Framebuffer& fb, Rows rows) {
        if (!fill_) return;
        if (const WriteBox box = WriteBox::of(fb, rows); !box.empty())
            fb.rect_fill(box.x0, box.y0, box.x1, box.y1, fill_->second, fill_->first);
        fill_.reset();
    }

private:
    std::optional<std::pair<float, Rgb>> fill_;
};

// The marks of a layer drawn into a band of rows (Framebuffer::mark_rows),
// with the Disc marks that take every pixel of the band gathered into one
// BandFill: a cloud of marks wider than the frame costs one fill of it, not
// one per mark. flush() writes what is gathered; call it before anything
// else is drawn into the band and when the layer is done.
class BandMarks {
public:
    BandMarks(Framebuffer& fb, Rows rows) : fb_(fb), rows_(rows), box_(WriteBox::of(fb, rows)) {}
    void mark(float cx, float cy, float z, float s, Shape shape, Rgb c) {
        if (shape == Shape::Disc && disc_mark_covers(box_, cx, cy, s)) return fill_.add(z, c);
        flush();
        fb_.mark_rows(cx, cy, z, s, shape, c, rows_.y0, rows_.y1);
    }
    void flush() { fill_.write(fb_, rows_); }

private:
    Framebuffer& fb_;
    Rows rows_;
    WriteBox box_;
    BandFill fill_;
};

// A list of primitives drawn in order, each through draw(i) limited to the
// rows its caller passes on, after a plan of the rows each can write
// (span_of(i)).
class PrimitiveList {
public:
    explicit PrimitiveList(std::size_t n = 0) : n_(n) {}
    std::size_t size() const { return n_; }

    template <class SpanOf>
    void plan_rows(const WriteBox& box, std::vector<double>& work, const SpanOf& span_of) {
        rows_ = list_rows(n_, box, span_of);
        add_list_work(rows_, box, work);
    }
    template <class Draw>
    void draw(Rows rows, const Draw& draw) const {
        each_in_rows(n_, rows_, rows, draw);
    }

private:
    std::size_t n_;
    ListRows rows_;
};

}  // namespace vexlor_core::detail

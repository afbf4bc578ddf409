// The render methods of Plot: RGBA bytes, a direct-placement escape, and the
// placeholder transmission with its row or cell strings; plus the escapes
// that delete an image. Arguments are converted with the interpreter lock
// held; rasterising and encoding run with it released, under a shared borrow
// of the plot.
#include <fmt/format.h>

#include <cmath>
#include <span>

#include "convert.hpp"
#include "gil.hpp"
#include "plot_methods.hpp"
#include "vexlor_core/frame_limits.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/render.hpp"
#include "vexlor_protocol/kitty.hpp"
#include "vexlor_term/policy.hpp"

namespace vexlor_py {

namespace {

using vexlor_protocol::DEFAULT_IMAGE_ID;

// Placeholder frames carry one string per cell: a frame of a few pixels can
// still ask for billions of cells, so the cell grid has caps of its own.
constexpr std::uint64_t MAX_CELL_SIDE = 16384;
// Worked through check_cells: 4096 x 1024 cells is exactly 4,194,304 and passes. 4096 x 1025 is
// refused, and so is 16385 x 1, for its side alone.
constexpr std::uint64_t MAX_CELLS = 2048ull * 2048ull;

// Rejects, through value_error, any frame size vexlor_core::frame_fits refuses. render_rgba and
// render_kitty_placeholder raise each side to at least 1 before calling it. Every caller calls it
// before taking the borrow or allocating anything.
void check_frame(std::uint64_t w, std::uint64_t h) {
    if (!vexlor_core::frame_fits(w, h)) {
        value_error(fmt::format("a {}x{} pixel frame is too large (at most {} pixels a side and {} in all)", w, h,
                                vexlor_core::MAX_FRAME_SIDE, vexlor_core::MAX_FRAME_PIXELS));
    }
}
// cols and rows arrive as 16-bit counts and the product is formed in 64 bits, so the test cannot
// wrap.
void check_cells(std::uint64_t cols, std::uint64_t rows) {
    if (cols > MAX_CELL_SIDE || rows > MAX_CELL_SIDE || cols * rows > MAX_CELLS) {
        value_error(fmt::format("{}x{} cells are too many (at most {} a side and {} in all)", cols, rows, MAX_CELL_SIDE,
                                MAX_CELLS));
    }
}
// An absent scale means 1.0 and an explicit None is refused. Only finiteness is checked here, so
// NaN or an infinity is rejected while any finite value is returned for the caller to pass to
// scaled_dims.
double scale_arg(PyObject* o) {
    if (o == nullptr) return 1.0;
    refuse_none(o, "scale");
    const double s = to_f64(o, "scale");
    if (!std::isfinite(s))
        value_error(fmt::format("scale must be a finite number, got {}", vexlor_core::plain_number(s)));
    return s;
}
// Absent and None both give no id. The callers then fall back to DEFAULT_IMAGE_ID or leave out the
// swap. Any other value must convert through to_u32.
std::optional<std::uint32_t> id_arg(PyObject* o, const char* what) {
    if (o == nullptr || is_none(o)) return std::nullopt;
    return to_u32(o, what);
}
// Absent means false, but an explicit None is refused rather than read as false; other values go
// through to_flag.
bool flag_arg(PyObject* o, const char* what) {
    if (o == nullptr) return false;
    refuse_none(o, what);
    return to_flag(o, what);
}
// Builds the (r, g, b) tuple that both placeholder methods return for the id colour.
Ref color_tuple(vexlor_core::Rgb c) { return py_tuple(py_int(c.r), py_int(c.g), py_int(c.b)); }
struct CellArgs {
    std::uint16_t cols, rows, cell_w, cell_h;
};
// Reads the first four bound arguments as cols, rows, cell_w, cell_h, which every cell-based
// method keeps as its first four parameters. Each must fit to_u16, so a count above 65535 is
// refused here.
CellArgs cell_args(PyObject* const* a) {
    return {to_u16(a[0], "cols"), to_u16(a[1], "rows"), to_u16(a[2], "cell_w"), to_u16(a[3], "cell_h")};
}

PyObject* render_rgba(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param P[] = {{"px_w"}, {"px_h"}};
        PyObject* a[2];
        bind_args("render_rgba", args, kwargs, P, a);
        const std::size_t w = to_usize(a[0], "px_w");
        const std::size_t h = to_usize(a[1], "px_h");
        check_frame(std::max<std::size_t>(w, 1), std::max<std::size_t>(h, 1));
        // The sizes are converted and checked before this borrow is taken, so a rejected size
        // never reaches the plot. The borrow lasts until the bytes are returned, covering the
        // rendering done without the lock.
        SharedBorrow borrow(borrow_of(self));
        const auto& plot = plot_of(self);
        // The pixels are written straight into the bytes object, which no
        // other code can see before it is returned. A frame is at least 1 x 1.
        const std::size_t n = std::max<std::size_t>(w, 1) * std::max<std::size_t>(h, 1) * 4;
        // Worked example: px_w=0 and px_h=3 give n = 1 * 3 * 4 = 12 bytes.
        Ref bytes = owned(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(n)));
        char* const out = PyBytes_AsString(bytes.get());
        // PyBytes_AsString returns null with a Python error set on failure; throwing Raised lets
        // guarded hand that error back.
        if (out == nullptr) throw Raised{};
        without_gil([&] {
            vexlor_core::Framebuffer frame(w, h);
            // Rendering is at scale 1.0, and rgba_into fills a span of exactly n bytes of the
            // bytes object.
            vexlor_core::render_at(plot, frame, w, h, 1.0);
            frame.rgba_into(std::span(reinterpret_cast<std::uint8_t*>(out), n));
        });
        // release gives the caller the reference Ref held, so the bytes object is not freed when
        // Ref goes out of scope.
        return bytes.release();
    });
}

PyObject* render_kitty(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param P[] = {
            {"cols"},        {"rows"},          {"cell_w"},         {"cell_h"},         {"compat_chunks", true},
            {"scale", true}, {"replace", true}, {"image_id", true}, {"retire_id", true}};
        PyObject* a[9];
        bind_args("render_kitty", args, kwargs, P, a);
        const auto c = cell_args(a);
        const bool compat = flag_arg(a[4], "compat_chunks");
        const double scale = scale_arg(a[5]);
        const bool replace = flag_arg(a[6], "replace");
        const auto image_id = id_arg(a[7], "image_id");
        const auto retire_id = id_arg(a[8], "retire_id");
        // The pixel size comes from scaled_dims over the cell grid and scale, and dims.scale
        // rather than the raw argument is given to render_at. Only these dims are checked against
        // the frame caps; no cell cap is applied in this method.
        const auto dims = vexlor_term::policy::scaled_dims(c.cols, c.rows, c.cell_w, c.cell_h, scale);
        check_frame(dims.w, dims.h);
        SharedBorrow borrow(borrow_of(self));
        const auto& plot = plot_of(self);
        // Without compat_chunks, replace, image_id and retire_id are still converted and
        // validated, but they take no part in the escape.
        const std::string escape = without_gil([&] {
            vexlor_core::Framebuffer frame(dims.w, dims.h);
            vexlor_core::render_at(plot, frame, dims.w, dims.h, dims.scale);
            if (!compat) {
                // The protocol's own framing always deletes and reuses the default image.
                return vexlor_protocol::kitty(frame, c.cols, c.rows);
            }
            // Both ids select the double-buffered swap. With compat_chunks=True, image_id=7 and no
            // retire_id, kitty_compat_with_id gets !replace and image id 7; with neither id it
            // gets DEFAULT_IMAGE_ID.
            if (image_id && retire_id) {
                return vexlor_protocol::kitty_compat_swap(frame, c.cols, c.rows, *image_id, *retire_id);
            }
            return vexlor_protocol::kitty_compat_with_id(frame, c.cols, c.rows, !replace,
                                                         image_id.value_or(DEFAULT_IMAGE_ID));
        });
        return py_str(escape).release();
    });
}

PyObject* render_kitty_placeholder(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param P[] = {{"cols"}, {"rows"}, {"cell_w"}, {"cell_h"}};
        PyObject* a[4];
        bind_args("render_kitty_placeholder", args, kwargs, P, a);
        const auto c = cell_args(a);
        // A zero cell size counts as 1 and the product is formed in 64 bits, so cols 80 with
        // cell_w 0 gives 80 pixels across; the frame is rendered at scale 1.
        const std::uint64_t w = std::uint64_t{c.cols} * std::max<std::uint16_t>(c.cell_w, 1);
        const std::uint64_t h = std::uint64_t{c.rows} * std::max<std::uint16_t>(c.cell_h, 1);
        check_frame(std::max<std::uint64_t>(w, 1), std::max<std::uint64_t>(h, 1));
        // The cell caps apply on top of the pixel caps, and both must pass before the borrow is
        // taken.
        check_cells(c.cols, c.rows);
        SharedBorrow borrow(borrow_of(self));
        const auto& plot = plot_of(self);
        const vexlor_protocol::PlaceholderRows out = without_gil([&] {
            vexlor_core::Framebuffer frame(w, h);
            vexlor_core::render_at(plot, frame, w, h, 1.0);
            return vexlor_protocol::kitty_placeholder(frame, c.cols, c.rows);
        });
        Ref rows = owned(PyList_New(static_cast<Py_ssize_t>(out.rows.size())));
        for (std::size_t i = 0; i < out.rows.size(); ++i) {
            // PyList_SetItem steals the reference even when it fails, so each string is released
            // into it rather than kept by a Ref; its result goes to check.
            check(PyList_SetItem(rows.get(), static_cast<Py_ssize_t>(i), py_str(out.rows[i]).release()));
        }
        return py_tuple(py_str(out.transmit), color_tuple(out.color), std::move(rows)).release();
    });
}

PyObject* render_kitty_placeholder_cells(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param P[] = {{"cols"}, {"rows"}, {"cell_w"}, {"cell_h"}, {"scale", true}, {"image_id", true}};
        PyObject* a[6];
        bind_args("render_kitty_placeholder_cells", args, kwargs, P, a);
        const auto c = cell_args(a);
        const double scale = scale_arg(a[4]);
        const auto image_id = id_arg(a[5], "image_id");
        // As in render_kitty_placeholder, but the size comes from scaled_dims so scale applies,
        // the image id can be chosen, and the cells return one string each instead of joined rows.
        const auto dims = vexlor_term::policy::scaled_dims(c.cols, c.rows, c.cell_w, c.cell_h, scale);
        check_frame(dims.w, dims.h);
        check_cells(c.cols, c.rows);
        SharedBorrow borrow(borrow_of(self));
        const auto& plot = plot_of(self);
        const vexlor_protocol::PlaceholderCells out = without_gil([&] {
            vexlor_core::Framebuffer frame(dims.w, dims.h);
            vexlor_core::render_at(plot, frame, dims.w, dims.h, dims.scale);
            return vexlor_protocol::kitty_placeholder_cells_with_id(frame, c.cols, c.rows,
                                                                    image_id.value_or(DEFAULT_IMAGE_ID));
        });
        Ref rows = owned(PyList_New(static_cast<Py_ssize_t>(out.cells.size())));
        for (std::size_t y = 0; y < out.cells.size(); ++y) {
            const auto& src = out.cells[y];
            Ref row = owned(PyList_New(static_cast<Py_ssize_t>(src.size())));
            for (std::size_t x = 0; x < src.size(); ++x) {
                check(PyList_SetItem(row.get(), static_cast<Py_ssize_t>(x), py_str(src[x]).release()));
            }
            // Each row list is filled completely before it is stored; row.release passes its
            // reference to the outer list, which PyList_SetItem steals.
            check(PyList_SetItem(rows.get(), static_cast<Py_ssize_t>(y), row.release()));
        }
        return py_tuple(py_str(out.transmit), color_tuple(out.color), std::move(rows)).release();
    });
}

PyObject* kitty_cleanup(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        // Static: no Plot is read, so self is unused and no borrow is taken; the arguments are
        // bound against an empty parameter list.
        bind_args("kitty_cleanup", args, kwargs, {}, {});
        return py_str(vexlor_protocol::kitty_cleanup()).release();
    });
}

PyObject* kitty_cleanup_with_id(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param P[] = {{"image_id"}};
        PyObject* a[1];
        bind_args("kitty_cleanup_with_id", args, kwargs, P, a);
        // image_id is required here and goes straight to to_u32, with no absent or None fallback
        // to the default id.
        return py_str(vexlor_protocol::kitty_cleanup_with_id(to_u32(a[0], "image_id"))).release();
    });
}

// METH_VARARGS | METH_KEYWORDS matches the (self, args, kwargs) shape that as_method casts. With
// METH_STATIC on the two cleanup entries, Python passes null as the first argument.
const PyMethodDef METHODS[] = {
    {"render_rgba", as_method<render_rgba>(), METH_VARARGS | METH_KEYWORDS,
     "render_rgba($self, px_w, px_h)\n--\n\n"
     "The plot as px_w x px_h RGBA8 bytes, row-major; alpha 255 where something was drawn, 0 elsewhere\n"
     "(transparent unless a canvas colour is set). Runs without the interpreter lock."},
    {"render_kitty", as_method<render_kitty>(), METH_VARARGS | METH_KEYWORDS,
     "render_kitty($self, cols, rows, cell_w, cell_h, compat_chunks=False, scale=1.0, replace=False, "
     "image_id=None, retire_id=None)\n--\n\n"
     "A Kitty escape placing the plot over cols x rows cells at the cursor (the cursor is restored).\n"
     "scale (0.05 to 1) renders fewer pixels for cheap frames while dragging. compat_chunks repeats the\n"
     "image id on every chunk; with image_id and retire_id it double-buffers. Write it through\n"
     "tmux_wrap inside tmux."},
    {"render_kitty_placeholder", as_method<render_kitty_placeholder>(), METH_VARARGS | METH_KEYWORDS,
     "render_kitty_placeholder($self, cols, rows, cell_w, cell_h)\n--\n\n"
     "(transmit escape, (r, g, b) id colour, row strings) for Unicode placeholder cells: write the\n"
     "escape once, then each row string in the id colour at its row."},
    {"render_kitty_placeholder_cells", as_method<render_kitty_placeholder_cells>(), METH_VARARGS | METH_KEYWORDS,
     "render_kitty_placeholder_cells($self, cols, rows, cell_w, cell_h, scale=1.0, image_id=None)\n--\n\n"
     "(transmit escape, (r, g, b) id colour, cells) where cells[y][x] is the placeholder string of\n"
     "column x of row y."},
    {"kitty_cleanup", as_method<kitty_cleanup>(), METH_VARARGS | METH_KEYWORDS | METH_STATIC,
     "kitty_cleanup()\n--\n\nThe escape that deletes image 4242 (the default image id)."},
    {"kitty_cleanup_with_id", as_method<kitty_cleanup_with_id>(), METH_VARARGS | METH_KEYWORDS | METH_STATIC,
     "kitty_cleanup_with_id(image_id)\n--\n\nThe escape that deletes the given image."},
};

}  // namespace

// The render area adds methods only, so its property span is empty.
PlotMethodGroup plot_render_methods() { return {METHODS, {}}; }

int add_render_class_attributes(PyObject* type) {
    PyObject* id = PyLong_FromUnsignedLong(DEFAULT_IMAGE_ID);
    if (id == nullptr) return -1;
    // PyObject_SetAttrString does not steal id, so the local reference is dropped after the call
    // whatever the outcome, and its 0 or -1 result is passed on.
    const int r = PyObject_SetAttrString(type, "DEFAULT_IMAGE_ID", id);
    Py_DECREF(id);
    return r;
}

}  // namespace vexlor_py

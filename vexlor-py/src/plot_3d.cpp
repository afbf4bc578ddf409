// The 3D series adders of Plot: scatter, polyline, grid surface and indexed
// triangle mesh. Every argument is converted and checked before the plot
// changes; a failed call leaves the plot as it was.
#include <fmt/format.h>

#include "args.hpp"
#include "convert.hpp"
#include "method_support.hpp"
#include "numbers.hpp"
#include "plot_methods.hpp"
#include "points.hpp"
#include "vexlor_bind/graph_args.hpp"
#include "vexlor_bind/trace_args.hpp"

namespace vexlor_py {

namespace {

using methods::Borrow;
using methods::call;
using methods::f32_or;
using methods::flag_or;
using methods::opt_color;
using methods::opt_text;
using methods::pick_color;
using methods::points_arg;
using methods::value_or_raise;
using methods::value_rows_arg;
using methods::values_arg;

using vexlor_core::Plot;
using vexlor_core::Rgb;

// Left out: "viridis"; None: no colormap (a solid trace); else the word.
std::optional<std::string> colormap_arg(PyObject* o) {
    // A null pointer here is the keyword left out, which is told apart from an explicit None on
    // the next line: left out gives "viridis", None gives no colormap.
    if (o == nullptr) return std::string("viridis");
    if (is_none(o)) return std::nullopt;
    return to_string(o, "colormap");
}
// Triangles: sequences of exactly three vertex indices (u32 each).
std::vector<std::array<std::uint32_t, 3>> triangles_arg(PyObject* o, const char* what) {
    // None is refused by name before sequence_length is asked, so `tris=None` raises a TypeError
    // that names the argument.
    refuse_none(o, what);
    const ArgName name(what);
    std::vector<std::array<std::uint32_t, 3>> tris;
    // One triple per outer item, so room is reserved from the sequence length up front and the
    // push_back calls below do not reallocate.
    reserve_items(tris, sequence_length(o, name), name);
    for_each_item(o, name, [&](PyObject* tri, std::size_t i) {
        const ArgName triangle = name.item(i);
        const std::size_t n = sequence_length(tri, triangle);
        // The inner length is checked before any index is read, so a pair or a quadruple raises
        // naming that triangle rather than being cut or padded.
        if (n != 3) type_error(fmt::format("{} must have exactly 3 vertex indices, got {}", triangle, n));
        std::array<std::uint32_t, 3> t{};
        for_each_item(tri, triangle, [&](PyObject* index, std::size_t k) {
            // The k < 3 guard keeps the writes inside `t` even if iterating the item yields more
            // elements than its reported length of 3.
            if (k < 3) t[k] = to_u32(index, triangle.item(k));
        });
        tris.push_back(t);
    });
    return tris;
}

std::optional<vexlor_core::Colormap> colormap_of(const std::optional<std::string>& word) {
    // The optional word becomes an optional view for parse_colormap; an unknown word comes back as
    // an error, which value_or_raise turns into a Python exception.
    return value_or_raise(vexlor_bind::parse_colormap(word ? std::optional<std::string_view>(*word) : std::nullopt));
}

PyObject* add_scatter3d(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"}, {"ys"}, {"zs"}, {"color", true}, {"size", true}, {"name", true}};
    return call<Borrow::Exclusive>("add_scatter3d", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // points_arg yields the zipped points, cut to the shortest of xs, ys and zs, together with
        // the origin they were offset from; that origin is handed to the plot with them.
        auto [points, origin] = points_arg(a[0], a[1], a[2]);
        const auto color = opt_color(a[3], "color");
        const float size = f32_or(a[4], "size", 3.0f);
        auto name = opt_text(a[5], "name");
        // The colour is resolved by pick_color only now, after every argument has converted, and
        // add_scatter3d's trace handle becomes the Python int returned.
        return py_int(plot.add_scatter3d(std::move(points), pick_color(plot, color), size, std::move(name), origin));
    });
}

PyObject* add_line3d(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"}, {"ys"}, {"zs"}, {"color", true}, {"width", true}, {"name", true}};
    return call<Borrow::Exclusive>("add_line3d", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // Same conversion as add_scatter3d; only the default width of 2.0 differs from the
        // scatter's size of 3.0.
        auto [points, origin] = points_arg(a[0], a[1], a[2]);
        const auto color = opt_color(a[3], "color");
        const float width = f32_or(a[4], "width", 2.0f);
        auto name = opt_text(a[5], "name");
        return py_int(plot.add_line3d(std::move(points), pick_color(plot, color), width, std::move(name), origin));
    });
}

PyObject* add_surface3d(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {
        {"xs"}, {"ys"}, {"zs"}, {"color", true}, {"colormap", true}, {"wireframe", true}, {"name", true}};
    return call<Borrow::Exclusive>("add_surface3d", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto xs = values_arg(a[0], "xs");
        const auto ys = values_arg(a[1], "ys");
        // zs is read as rows of values, one Numbers per row, so a 2D array or a list of lists both
        // arrive here.
        const auto z_rows = value_rows_arg(a[2], "zs");
        const auto color = opt_color(a[3], "color");
        const auto colormap = colormap_arg(a[4]);
        const bool wireframe = flag_or(a[5], "wireframe", false);
        auto name = opt_text(a[6], "name");

        // x and y each get their own origin, while z takes one origin over all rows at once, so
        // every row's heights count from the same value and stay comparable after conversion to
        // f32.
        const vexlor_core::Origin3 origin{origin_of(xs), origin_of(ys), origin_of(z_rows)};
        std::vector<std::vector<float>> rows;
        rows.reserve(z_rows.size());
        // Each row becomes its own f32 offsets from the shared z origin before flattening.
        for (const auto& row : z_rows) rows.push_back(row.offsets(origin[2]));
        // flatten_surface_grid joins the rows and is given len(xs) and len(ys) to check the grid's
        // shape against; a mismatch raises here, before the plot is touched.
        auto zs = value_or_raise(vexlor_bind::flatten_surface_grid(xs.size(), ys.size(), rows));
        const auto cmap = colormap_of(colormap);
        const Rgb rgb = pick_color(plot, color);
        // The x and y offsets are only computed here, against origin[0] and origin[1], as the
        // call's arguments.
        const auto h = plot.add_surface3d(xs.offsets(origin[0]), ys.offsets(origin[1]), std::move(zs), rgb, cmap,
                                          wireframe, std::move(name), origin);
        return py_int(h);
    });
}

PyObject* add_mesh3d(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"},        {"ys"}, {"zs"}, {"tris"}, {"color", true}, {"colormap", true},
                                  {"name", true}};
    return call<Borrow::Exclusive>("add_mesh3d", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        auto [vertices, origin] = points_arg(a[0], a[1], a[2]);
        auto tris = triangles_arg(a[3], "tris");
        const auto color = opt_color(a[4], "color");
        const auto colormap = colormap_arg(a[5]);
        auto name = opt_text(a[6], "name");

        std::vector<std::uint32_t> indices;
        // The triples are copied into one flat index list only for check_mesh_indices; the plot
        // still receives the triples themselves.
        indices.reserve(tris.size() * 3);
        for (const auto& t : tris) indices.insert(indices.end(), t.begin(), t.end());
        // A failed index check is raised through bind_to_py before the colormap is parsed, so bad
        // indices are reported even when the colormap word is also bad.
        if (auto r = vexlor_bind::check_mesh_indices(vertices.size(), indices); !r) bind_to_py(r.error());
        const auto cmap = colormap_of(colormap);
        const Rgb rgb = pick_color(plot, color);
        const auto h = plot.add_mesh3d(std::move(vertices), std::move(tris), rgb, cmap, std::move(name), origin);
        return py_int(h);
    });
}

// Each docstring opens with the "name($self, ...)\n--\n\n" form that CPython reads as the method's
// text signature.
const PyMethodDef METHODS[] = {
    {"add_scatter3d", as_method<add_scatter3d>(), METH_VARARGS | METH_KEYWORDS,
     "add_scatter3d($self, xs, ys, zs, color=None, size=3.0, name=None)\n--\n\n"
     "Add a 3D scatter of pickable points (up to the shortest of xs, ys, zs); returns its trace\n"
     "handle. Its points join the flat node numbering."},
    {"add_line3d", as_method<add_line3d>(), METH_VARARGS | METH_KEYWORDS,
     "add_line3d($self, xs, ys, zs, color=None, width=2.0, name=None)\n--\n\n"
     "Add a 3D polyline; a NaN vertex breaks it into separate runs. Returns its trace handle."},
    {"add_surface3d", as_method<add_surface3d>(), METH_VARARGS | METH_KEYWORDS,
     "add_surface3d($self, xs, ys, zs, color=None, colormap=\"viridis\", wireframe=False, name=None)\n--\n\n"
     "Add a grid surface: zs holds len(ys) rows of len(xs) heights (a 2D array works). colormap\n"
     "is \"viridis\", \"plasma\" or None for a solid colour; a NaN corner leaves a hole. Returns the\n"
     "trace handle."},
    {"add_mesh3d", as_method<add_mesh3d>(), METH_VARARGS | METH_KEYWORDS,
     "add_mesh3d($self, xs, ys, zs, tris, color=None, colormap=\"viridis\", name=None)\n--\n\n"
     "Add an indexed triangle mesh: tris holds triples of vertex indices. colormap is\n"
     "\"viridis\", \"plasma\" or None for a solid colour. Returns the trace handle."},
};

}  // namespace

// Hands this file's method table to the Plot type, with the group's second member left empty.
PlotMethodGroup plot_3d_methods() { return {METHODS, {}}; }

}  // namespace vexlor_py

// The graph methods of Plot: 2D graphs of labelled boxes, 3D graphs of marks,
// growing them, moving and recolouring their nodes, 3D labels and outlines,
// 2D edge routes, and the plot's pickable node count. Every argument is
// converted and checked before the plot changes; a failed call leaves the
// plot as it was.
#include <fmt/format.h>

#include <utility>

#include "args.hpp"
#include "convert.hpp"
#include "method_support.hpp"
#include "plot_methods.hpp"
#include "points.hpp"
#include "vexlor_bind/graph_args.hpp"
#include "vexlor_bind/series_ops.hpp"

namespace vexlor_py {

// Binds the graph methods of Plot together with the list readers they share: colour lists,
// per-edge waypoint routes, and the conversion of routes to offsets from a graph's origin. The
// readers outside the unnamed namespace are also called from other binding files;
// set_point_styles, for one, uses to_color_list. Each wrapper runs in call<Borrow::Exclusive>. It
// reads Python arguments into plain vectors and optionals, turns colour words into Rgb and shape
// words into shapes, and only then changes the plot. Positions and waypoints are stored as float
// offsets from an Origin3. add_graph2d and add_graph3d derive that origin from the coordinates,
// extend_graph and set_graph_routes read it back from the trace, and set_graph_positions replaces
// it.
std::vector<ColorArg> to_color_list(PyObject* o, const ArgName& what) {
    std::vector<ColorArg> colors;
    // Reserving from sequence_length grows the vector once. for_each_item then visits every item
    // with its index, which what.item(i) turns into that item's name for errors.
    reserve_items(colors, sequence_length(o, what), what);
    for_each_item(o, what,
                  [&](PyObject* item, std::size_t i) { colors.push_back(ColorArg::from(item, what.item(i))); });
    return colors;
}

std::optional<std::vector<ColorArg>> opt_color_list(PyObject* o, const ArgName& what) {
    // Absence and None become nullopt, while an empty list stays an empty vector, so callers can
    // tell "not given" from "no colours".
    if (o == nullptr || is_none(o)) return std::nullopt;
    return to_color_list(o, what);
}

std::vector<vexlor_core::Rgb> rgb_list(const std::vector<ColorArg>& colors) {
    std::vector<vexlor_core::Rgb> out;
    out.reserve(colors.size());
    // rgb() is where each colour argument becomes an Rgb; out keeps the order of colors.
    for (const ColorArg& c : colors) out.push_back(c.rgb());
    return out;
}

std::optional<std::vector<vexlor_core::Rgb>> rgb_list(const std::optional<std::vector<ColorArg>>& colors) {
    // Keeps absence through the conversion, so an omitted colour list stays nullopt rather than
    // becoming an empty list.
    if (!colors) return std::nullopt;
    return rgb_list(*colors);
}

// Reads a sequence of routes, each a sequence of (x, y) pairs, into doubles. For example, [[(0,
// 1), (2, 3)], []] gives two routes, the second with no waypoints.
std::vector<std::vector<Waypoint>> to_routes(PyObject* o, const ArgName& what) {
    std::vector<std::vector<Waypoint>> routes;
    reserve_items(routes, sequence_length(o, what), what);
    for_each_item(o, what, [&](PyObject* route, std::size_t i) {
        const ArgName route_name = what.item(i);
        std::vector<Waypoint> points;
        reserve_items(points, sequence_length(route, route_name), route_name);
        for_each_item(route, route_name, [&](PyObject* point, std::size_t k) {
            const ArgName waypoint = route_name.item(k);
            // Every waypoint must unpack as two items. Its name, built from the route and waypoint
            // positions, tells which point failed.
            const auto xy = tuple_items(point, waypoint, 2);
            const double x = to_f64(xy[0], waypoint.item(0));
            const double y = to_f64(xy[1], waypoint.item(1));
            points.push_back({x, y});
        });
        routes.push_back(std::move(points));
    });
    return routes;
}

// Turns each route into float points relative to origin, taking x against origin[0] and y against
// origin[1]. origin[2] is not used, and the order of routes and points is kept.
std::vector<std::vector<vexlor_core::P2>> route_offsets(const std::vector<std::vector<Waypoint>>& routes,
                                                        const vexlor_core::Origin3& origin) {
    std::vector<std::vector<vexlor_core::P2>> out;
    out.reserve(routes.size());
    for (const auto& route : routes) {
        std::vector<vexlor_core::P2> points;
        points.reserve(route.size());
        for (const Waypoint& w : route)
            points.push_back({vexlor_core::offset_f32(w[0], origin[0]), vexlor_core::offset_f32(w[1], origin[1])});
        out.push_back(std::move(points));
    }
    return out;
}

namespace {

using methods::Borrow;
using methods::call;
using methods::f32_or;
using methods::flag_or;
using methods::none;
using methods::opt_color;
using methods::opt_text;
using methods::pick_color;
using methods::point_lists_arg;
using methods::points_arg;
using methods::value_or_raise;
using methods::values_arg;

using vexlor_core::Plot;
using vexlor_core::Rgb;

std::optional<std::vector<std::string>> opt_texts(PyObject* o, const char* what) {
    if (o == nullptr || is_none(o)) return std::nullopt;
    return to_string_list(o, what);
}
// None is refused before to_edges reads the pairs. This is what lets extend_graph reject
// edges=None while still allowing edges to be left out.
std::vector<vexlor_core::EdgeIdx> edges_arg(PyObject* o, const char* what) {
    refuse_none(o, what);
    return to_edges(o, what);
}
// Unlike the handle reader in plot_data.cpp, this one refuses None explicitly before to_usize.
std::size_t handle_arg(PyObject* o) {
    refuse_none(o, "handle");
    return to_usize(o, "handle");
}

// Raises the error of a failed bind-layer call through bind_to_py, and check_trace below does the
// same for a failed core Plot call through trace_to_py; a success does nothing.
void check_bind(std::expected<void, vexlor_bind::BindError> r) {
    if (!r) bind_to_py(r.error());
}
void check_trace(std::expected<void, vexlor_core::TraceError> r) {
    if (!r) trace_to_py(r.error());
}

PyObject* add_graph2d(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"},
                                  {"ys"},
                                  {"edges"},
                                  {"labels", true},
                                  {"directed", true},
                                  {"node_colors", true},
                                  {"color", true},
                                  {"node_shapes", true},
                                  {"edge_colors", true},
                                  {"routes", true},
                                  {"name", true}};
    // Arguments are converted one after another in Param order, so the first bad argument in that
    // order is the one reported.
    return call<Borrow::Exclusive>("add_graph2d", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const auto xs = values_arg(a[0], "xs");
        const auto ys = values_arg(a[1], "ys");
        auto edges = edges_arg(a[2], "edges");
        const auto labels = opt_texts(a[3], "labels");
        // directed defaults to True when left out.
        const bool directed = flag_or(a[4], "directed", true);
        const auto node_colors = opt_color_list(a[5], "node_colors");
        const auto color = opt_color(a[6], "color");
        const auto shape_words = opt_texts(a[7], "node_shapes");
        const auto edge_colors = opt_color_list(a[8], "edge_colors");
        std::optional<std::vector<std::vector<Waypoint>>> routes;
        if (a[9] != nullptr && !is_none(a[9])) routes = to_routes(a[9], "routes");
        auto name = opt_text(a[10], "name");

        // uniform is the colour for nodes without one of their own; pick_color chooses it from the
        // plot when color is not given.
        const Rgb uniform = pick_color(plot, color);
        // Extra coordinates on the longer list are dropped: 5 xs and 3 ys give 3 nodes.
        const std::size_t n = std::min(xs.size(), ys.size());
        // Positions and waypoints count from the origins of the positions.
        const vexlor_core::Origin3 origin{origin_of(xs), origin_of(ys), 0.0};
        std::vector<vexlor_core::P2> positions(n);
        for (std::size_t i = 0; i < n; ++i)
            positions[i] = {vexlor_core::offset_f32(xs[i], origin[0]), vexlor_core::offset_f32(ys[i], origin[1])};
        // Labels are cut or padded to n. With 3 nodes and labels ["a"], node_labels is "a", "",
        // "", and labels past n are ignored.
        std::vector<std::string> node_labels(n);
        if (labels) {
            for (std::size_t i = 0; i < n && i < labels->size(); ++i) node_labels[i] = (*labels)[i];
        }
        const auto node_rgb = rgb_list(node_colors);
        // graph_node_colors gets the node count, the per-node colours if any and the fallback, and
        // returns the colour list the graph stores.
        auto colors = vexlor_bind::graph_node_colors(
            n, node_rgb ? std::optional<std::span<const Rgb>>(*node_rgb) : std::nullopt, uniform);
        auto edge_rgb = rgb_list(edge_colors);
        std::optional<std::vector<vexlor_core::NodeShape>> shapes;
        // Shape words are parsed here, so an unknown word raises before the graph is added.
        if (shape_words) shapes = value_or_raise(vexlor_bind::parse_node_shapes(*shape_words));
        std::optional<std::pair<std::vector<vexlor_core::P2>, std::vector<std::uint32_t>>> flat;
        if (routes) {
            // Waypoints get the same origin as the positions, then are flattened into one point
            // list plus a start index per route. check_routes receives the edge count, which is
            // read here before edges is moved below.
            auto f = value_or_raise(vexlor_bind::flatten_routes(route_offsets(*routes, origin)));
            check_bind(vexlor_bind::check_routes(edges.size(), f.starts));
            flat.emplace(std::move(f.points), std::move(f.starts));
        }
        // positions, labels, colours and edges are moved into the new trace, and origin is passed
        // so the trace keeps the origin its offsets count from.
        const auto h = plot.add_graph2d(std::move(positions), std::move(node_labels), std::move(colors),
                                        std::move(edges), directed, std::move(shapes), std::move(edge_rgb),
                                        std::move(flat), std::move(name), origin);
        // The new trace's handle is returned to Python as an int.
        return py_int(h);
    });
}

PyObject* add_graph3d(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"xs"},
                                  {"ys"},
                                  {"zs"},
                                  {"edges"},
                                  {"node_colors", true},
                                  {"color", true},
                                  {"size", true},
                                  {"node_sizes", true},
                                  {"edge_colors", true},
                                  {"node_shapes", true},
                                  {"name", true}};
    return call<Borrow::Exclusive>("add_graph3d", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        // points_arg reads xs, ys and zs together and returns the offset positions with the origin
        // they count from.
        auto [positions, origin] = points_arg(a[0], a[1], a[2]);
        auto edges = edges_arg(a[3], "edges");
        const auto node_colors = opt_color_list(a[4], "node_colors");
        const auto color = opt_color(a[5], "color");
        // The uniform marker size defaults to 3.5 when left out; node_sizes, when given, supplies
        // a size per node.
        const float size = f32_or(a[6], "size", 3.5f);
        std::optional<std::vector<float>> node_sizes;
        if (a[7] != nullptr && !is_none(a[7])) node_sizes = to_coords(a[7], "node_sizes");
        const auto edge_colors = opt_color_list(a[8], "edge_colors");
        const auto shape_words = opt_texts(a[9], "node_shapes");
        auto name = opt_text(a[10], "name");

        const Rgb uniform = pick_color(plot, color);
        const auto node_rgb = rgb_list(node_colors);
        auto colors = vexlor_bind::graph_node_colors(
            positions.size(), node_rgb ? std::optional<std::span<const Rgb>>(*node_rgb) : std::nullopt, uniform);
        auto edge_rgb = rgb_list(edge_colors);
        std::optional<std::vector<vexlor_core::Shape>> shapes;
        // 3D nodes use marker shapes from parse_shapes, not the box shapes that parse_node_shapes
        // gives 2D graphs.
        if (shape_words) shapes = value_or_raise(vexlor_bind::parse_shapes(std::span<const std::string>(*shape_words)));
        const auto h =
            plot.add_graph3d(std::move(positions), std::move(colors), std::move(edges), size, std::move(node_sizes),
                             std::move(edge_rgb), std::move(shapes), std::move(name), origin);
        return py_int(h);
    });
}

PyObject* extend_graph(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"},      {"xs"},          {"ys"}, {"zs"}, {"node_colors", true},
                                  {"edges", true}, {"labels", true}};
    return call<Borrow::Exclusive>("extend_graph", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t h = handle_arg(a[0]);
        // xs, ys and zs are read together and are all required, even for a 2D graph.
        const auto lists = point_lists_arg(a[1], a[2], a[3]);
        const auto node_colors = opt_color_list(a[4], "node_colors");
        // When edges is left out it is empty, but when it is given as None, edges_arg refuses it,
        // unlike the other optional arguments.
        const auto edges = a[5] == nullptr ? std::vector<vexlor_core::EdgeIdx>() : edges_arg(a[5], "edges");
        const auto labels = opt_texts(a[6], "labels");

        // Without node_colors an empty list is passed to extend_graph.
        const auto colors = node_colors ? rgb_list(*node_colors) : std::vector<Rgb>();
        // New nodes count from the graph's origins.
        const auto points = lists.points(h < plot.traces.size() ? plot.traces[h].origin : vexlor_core::Origin3{});
        check_trace(plot.extend_graph(h, points, colors, edges,
                                      labels ? std::optional<std::span<const std::string>>(*labels) : std::nullopt));
        return none();
    });
}

PyObject* set_graph_positions(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"xs"}, {"ys"}, {"zs"}};
    return call<Borrow::Exclusive>("set_graph_positions", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t h = handle_arg(a[0]);
        const auto lists = point_lists_arg(a[1], a[2], a[3]);
        // New positions count from origins of their own, which the graph
        // takes with them: a 3D graph as it takes the positions, a 2D graph
        // (whose route points move along to the new origins) first, once the
        // positions are known to fit.
        vexlor_core::Trace* trace = h < plot.traces.size() ? &plot.traces[h] : nullptr;
        // graph3d points at the trace itself, because its origin field is written below; graph2d
        // is only read for its node count.
        vexlor_core::Trace* graph3d = trace && trace->as<vexlor_core::Graph3d>() ? trace : nullptr;
        const auto* graph2d = trace ? trace->as<vexlor_core::Graph2d>() : nullptr;
        // Any other trace, or a bad handle, uses a zero origin; graph traces take the origins of
        // the new coordinates.
        vexlor_core::Origin3 origin = graph3d || graph2d ? lists.origins() : vexlor_core::Origin3{};
        // A 2D graph has no z, so its z origin is pinned to 0.
        if (graph2d) origin[2] = 0.0;
        const auto points = lists.points(origin);
        // Only a 3D graph goes on past this block. 2D graphs, other traces and bad handles return
        // after this one set_graph_positions call.
        if (!graph3d) {
            if (graph2d && points.size() == graph2d->positions.size()) plot.rebase_series(h, origin);
            check_trace(plot.set_graph_positions(h, points));
            return none();
        }
        // std::exchange installs the new origin before the move and keeps the old one, because the
        // points already count from the new origin.
        const vexlor_core::Origin3 before = std::exchange(graph3d->origin, origin);
        if (auto r = plot.set_graph_positions(h, points); !r) {
            // On failure the old origin is restored before raising, so a refused move leaves the
            // 3D graph as it was.
            graph3d->origin = before;
            check_trace(r);
        }
        return none();
    });
}

PyObject* set_graph_colors(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"node_colors"}, {"edge_colors", true}};
    return call<Borrow::Exclusive>("set_graph_colors", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t h = handle_arg(a[0]);
        // node_colors is required and None is refused; edge_colors may be None, which reaches
        // set_graph_colors as nullopt.
        refuse_none(a[1], "node_colors");
        const auto node_colors = to_color_list(a[1], "node_colors");
        const auto edge_colors = opt_color_list(a[2], "edge_colors");

        auto node_rgb = rgb_list(node_colors);
        auto edge_rgb = rgb_list(edge_colors);
        check_trace(plot.set_graph_colors(h, std::move(node_rgb), std::move(edge_rgb)));
        return none();
    });
}

PyObject* set_graph_labels(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"labels", true}, {"color", true}};
    return call<Borrow::Exclusive>("set_graph_labels", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t h = handle_arg(a[0]);
        // labels=None passes nullopt, which clears the labels.
        auto labels = opt_texts(a[1], "labels");
        const auto color = opt_color(a[2], "color");

        // Only the Rgb of the colour is kept; with no color, nullopt is passed as the ink.
        const auto ink = color ? std::optional<Rgb>(color->rgb()) : std::nullopt;
        check_trace(plot.set_graph_labels(h, std::move(labels), ink));
        return none();
    });
}

PyObject* set_graph_borders(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"colors", true}};
    return call<Borrow::Exclusive>("set_graph_borders", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t h = handle_arg(a[0]);
        // colors=None becomes nullopt through the optional overload of rgb_list, which removes the
        // outlines.
        const auto colors = opt_color_list(a[1], "colors");

        auto borders = rgb_list(colors);
        check_trace(plot.set_graph_borders(h, std::move(borders)));
        return none();
    });
}

PyObject* set_graph_routes(PyObject* self, PyObject* args, PyObject* kwargs) {
    static constexpr Param P[] = {{"handle"}, {"routes"}};
    return call<Borrow::Exclusive>("set_graph_routes", P, self, args, kwargs, [](PyObject** a, Plot& plot) {
        const std::size_t h = handle_arg(a[0]);
        refuse_none(a[1], "routes");
        // routes is required; an empty list inside it stands for an edge with no waypoints.
        const auto routes = to_routes(a[1], "routes");

        // Waypoints count from the graph's origins.
        const vexlor_core::Origin3 origin = h < plot.traces.size() ? plot.traces[h].origin : vexlor_core::Origin3{};
        // The flattened points and the start index of each route go straight to set_graph_routes.
        auto flat = value_or_raise(vexlor_bind::flatten_routes(route_offsets(routes, origin)));
        check_trace(plot.set_graph_routes(h, std::move(flat.points), std::move(flat.starts)));
        return none();
    });
}

// Python names, wrappers and docstrings for the graph methods; each signature line before
// "\n--\n\n" becomes the method's __text_signature__.
const PyMethodDef METHODS[] = {
    {"add_graph2d", as_method<add_graph2d>(), METH_VARARGS | METH_KEYWORDS,
     "add_graph2d($self, xs, ys, edges, labels=None, directed=True, node_colors=None, color=None, "
     "node_shapes=None, edge_colors=None, routes=None, name=None)\n--\n\n"
     "Add a 2D graph of labelled boxes centred on (xs[i], ys[i]) and wired by (from, to) edges;\n"
     "returns its trace handle. Labels and node colours are cut or padded to the node count\n"
     "(missing colours take color). node_shapes: \"rounded\", \"box\", \"ellipse\", \"diamond\" (and\n"
     "their aliases); routes: one list of (x, y) waypoints per edge, as LayeredLayout.routes() gives."},
    {"add_graph3d", as_method<add_graph3d>(), METH_VARARGS | METH_KEYWORDS,
     "add_graph3d($self, xs, ys, zs, edges, node_colors=None, color=None, size=3.5, node_sizes=None, "
     "edge_colors=None, node_shapes=None, name=None)\n--\n\n"
     "Add a 3D graph of marks wired by (from, to) edges; returns its trace handle. node_sizes\n"
     "override size per node; node_shapes are marker words (\"disc\", \"ring\", \"square\",\n"
     "\"triangle\", \"diamond\", \"diamond-open\", \"dot\", \"star\")."},
    {"extend_graph", as_method<extend_graph>(), METH_VARARGS | METH_KEYWORDS,
     "extend_graph($self, handle, xs, ys, zs, node_colors=None, edges=[], labels=None)\n--\n\n"
     "Append nodes and edges to a graph in place (pair with ForceLayout.add_node). A 2D graph\n"
     "keeps x and y and takes one label per new node. New nodes after this graph shift the flat\n"
     "indices of every later node and edge."},
    {"set_graph_positions", as_method<set_graph_positions>(), METH_VARARGS | METH_KEYWORDS,
     "set_graph_positions($self, handle, xs, ys, zs)\n--\n\n"
     "Move every node of a graph at once (one point per node; a 2D graph ignores z but zs must\n"
     "still be given). Meant for every frame of a force layout."},
    {"set_graph_colors", as_method<set_graph_colors>(), METH_VARARGS | METH_KEYWORDS,
     "set_graph_colors($self, handle, node_colors, edge_colors=None)\n--\n\n"
     "Recolour a graph: one colour per node and, when given, one per edge; edge_colors=None\n"
     "returns the edges to the blend of their end colours."},
    {"set_graph_labels", as_method<set_graph_labels>(), METH_VARARGS | METH_KEYWORDS,
     "set_graph_labels($self, handle, labels=None, color=None)\n--\n\n"
     "Label the nodes of a 3D graph (one text per node; None clears them). color is the ink of\n"
     "every label; None lets each label contrast with its node."},
    {"set_graph_borders", as_method<set_graph_borders>(), METH_VARARGS | METH_KEYWORDS,
     "set_graph_borders($self, handle, colors=None)\n--\n\n"
     "Outline the nodes of a 3D graph (one colour per node); None removes the outlines."},
    {"set_graph_routes", as_method<set_graph_routes>(), METH_VARARGS | METH_KEYWORDS,
     "set_graph_routes($self, handle, routes)\n--\n\n"
     "Replace the edge routes of a 2D graph: one list of (x, y) waypoints per edge, or [] for\n"
     "straight edges. Completes a relayout after set_graph_positions."},
};

}  // namespace

// Returns the graph method table for Plot, with the group's second member left empty.
PlotMethodGroup plot_graph_methods() { return {METHODS, {}}; }

}  // namespace vexlor_py

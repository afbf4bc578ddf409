// The classes LayeredLayout (solved once in the constructor, then only read)
// and ForceLayout (stepped by the host).
#include <fmt/format.h>

#include <cmath>
#include <expected>
#include <memory>

#include "convert.hpp"
#include "gil.hpp"
#include "module.hpp"
#include "object.hpp"
#include "vexlor_bind/layout_args.hpp"
#include "vexlor_core/force.hpp"
#include "vexlor_core/layout.hpp"
#include "vexlor_core/numeric.hpp"

namespace vexlor_py {

namespace {

using vexlor_core::layout::ForceLayout;
using vexlor_core::layout::LayeredLayout;

// ---- LayeredLayout ----

// A separation argument: finite and not negative (negative zero passes).
float checked_sep(PyObject* o, const char* name, float fallback) {
    // An absent argument (null slot) takes the fallback, but an explicit None is refused rather
    // than treated as absent. For example, NaN and infinities fail the finiteness test and -1.5
    // fails the sign test; each raises a ValueError naming the argument.
    if (o == nullptr) return fallback;
    refuse_none(o, name);
    const float v = to_f32(o, name);
    if (!std::isfinite(v) || v < 0.0f) {
        value_error(
            fmt::format("{} must be a finite, non-negative number; got {}", name, vexlor_core::plain_number_f32(v)));
    }
    return v;
}

// Converts the arguments in order (n_nodes, edges, rankdir, labels, then the direction word and
// the two separations), so the first bad argument in that order is the one reported. It then
// solves the whole layout with the GIL released and boxes the result in a new instance of `type`.
PyObject* layered_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        // The second field marks an optional parameter; the code below treats a null slot in `a`
        // as that parameter being absent.
        static constexpr Param PARAMS[] = {{"n_nodes"},      {"edges"},          {"rankdir", true},
                                           {"labels", true}, {"node_sep", true}, {"rank_sep", true}};
        PyObject* a[6];
        bind_args("LayeredLayout", args, kwargs, PARAMS, a);
        const std::size_t n = to_usize(a[0], "n_nodes");
        const auto edges = to_edges(a[1], "edges");
        // An absent rankdir means "TB", while None is refused; labels differ, since absent and
        // None both mean no labels.
        std::string rankdir_word = "TB";
        if (a[2] != nullptr) {
            refuse_none(a[2], "rankdir");
            rankdir_word = to_string(a[2], "rankdir");
        }
        std::optional<std::vector<std::string>> labels;
        // Without labels the solve takes the sizes path with an empty size list.
        if (a[3] != nullptr && !is_none(a[3])) labels = to_string_list(a[3], "labels");
        // The direction is checked before the distances, node_sep before rank_sep.
        const auto dir = vexlor_bind::parse_rankdir(rankdir_word);
        if (!dir) bind_to_py(dir.error());
        // The defaults are 2.0 between nodes of a rank and 3.0 between ranks.
        const float node_sep = checked_sep(a[4], "node_sep", 2.0f);
        const float rank_sep = checked_sep(a[5], "rank_sep", 3.0f);
        // The solve touches no Python object, so other threads run meanwhile.
        auto solved = without_gil([&] {
            // Both branches capture `labels`, `edges` and `dir` by reference, so no Python object
            // is created or touched while the GIL is released.
            return labels ? LayeredLayout::with_labels(n, edges, *dir, *labels, node_sep, rank_sep)
                          : LayeredLayout::with_sizes(n, edges, *dir, {}, node_sep, rank_sep);
        });
        // A failed solve, such as a graph over the core's size limit, becomes a ValueError
        // carrying the core's own message.
        if (!solved) value_error(vexlor_core::layout::message(solved.error()));
        // The solved layout is moved into a heap box owned by the new object; release hands the
        // new reference to the interpreter.
        return wrap(type, std::make_unique<LayeredLayout>(std::move(*solved))).release();
    });
}

// Binds no parameters and copies the stored positions into two parallel float lists while holding
// a shared borrow on the object.
PyObject* layered_positions(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        bind_args("positions", args, kwargs, {}, {});
        auto& b = boxed<LayeredLayout>(self);
        SharedBorrow borrow(b.borrow);
        const auto& pos = b.value->positions;
        // For positions {(1,2),(3,4)} this gives xs [1,3] and ys [2,4].
        std::vector<float> xs(pos.size()), ys(pos.size());
        for (std::size_t i = 0; i < pos.size(); ++i) {
            xs[i] = pos[i][0];
            ys[i] = pos[i][1];
        }
        return py_tuple(py_float_list(xs), py_float_list(ys)).release();
    });
}

// Returns one Python int per node, in node index order.
PyObject* layered_ranks(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        bind_args("ranks", args, kwargs, {}, {});
        auto& b = boxed<LayeredLayout>(self);
        SharedBorrow borrow(b.borrow);
        const auto& ranks = b.value->ranks;
        Ref list = owned(PyList_New(static_cast<Py_ssize_t>(ranks.size())));
        for (std::size_t i = 0; i < ranks.size(); ++i) {
            // PyList_SetItem steals the reference it is given, so the int is released from its Ref
            // to avoid dropping it twice.
            check(PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), py_int(ranks[i]).release()));
        }
        return list.release();
    });
}

// The points of all routes sit in one flat list, and route_starts gives one start offset per edge.
// Edge j runs from starts[j] up to starts[j+1], or up to the end of the list for the last edge.
// For example, starts [0,0,2] over 5 points gives an empty first route, points 0..1 for the
// second, and points 2..4 for the third.
PyObject* layered_routes(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        bind_args("routes", args, kwargs, {}, {});
        auto& b = boxed<LayeredLayout>(self);
        SharedBorrow borrow(b.borrow);
        const auto& points = b.value->route_points;
        const auto& starts = b.value->route_starts;
        const std::size_t m = starts.size();
        Ref list = owned(PyList_New(static_cast<Py_ssize_t>(m)));
        for (std::size_t j = 0; j < m; ++j) {
            // Offsets are clamped to the point list, so a route never reads past it.
            const std::size_t start = std::min<std::size_t>(starts[j], points.size());
            const std::size_t end = j + 1 < m ? std::min<std::size_t>(starts[j + 1], points.size()) : points.size();
            // Offsets that do not increase after clamping give an empty route instead of a
            // negative count.
            const std::size_t count = end > start ? end - start : 0;
            Ref route = owned(PyList_New(static_cast<Py_ssize_t>(count)));
            for (std::size_t k = 0; k < count; ++k) {
                const auto& p = points[start + k];
                check(PyList_SetItem(route.get(), static_cast<Py_ssize_t>(k),
                                     py_tuple(py_float(p[0]), py_float(p[1])).release()));
            }
            // The finished route is handed to the outer list, which steals its reference.
            check(PyList_SetItem(list.get(), static_cast<Py_ssize_t>(j), route.release()));
        }
        return list.release();
    });
}

// ---- ForceLayout ----

PyObject* force_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // The seed defaults to 0 when absent and None is refused. The node limit is checked before
    // anything is built.
    return guarded([&]() -> PyObject* {
        static constexpr Param PARAMS[] = {{"n_nodes"}, {"edges"}, {"seed", true}};
        PyObject* a[3];
        bind_args("ForceLayout", args, kwargs, PARAMS, a);
        const std::size_t n = to_usize(a[0], "n_nodes");
        auto edges = to_edges(a[1], "edges");
        std::uint32_t seed = 0;
        if (a[2] != nullptr) {
            refuse_none(a[2], "seed");
            seed = to_u32(a[2], "seed");
        }
        // Exactly MAX_FORCE_NODES is accepted; one more raises through too_many_nodes.
        if (n > vexlor_core::layout::MAX_FORCE_NODES) {
            too_many_nodes(n, "the force layout", vexlor_core::layout::MAX_FORCE_NODES);
        }
        // The edge list is moved into the constructor, which runs with the GIL released.
        auto layout = without_gil([&] { return std::make_unique<ForceLayout>(n, std::move(edges), seed); });
        return wrap(type, std::move(layout)).release();
    });
}

// Holds an exclusive borrow for the whole step, including the time the GIL is released, so no
// reader sees positions mid-update.
PyObject* force_step(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        bind_args("step", args, kwargs, {}, {});
        auto& b = boxed<ForceLayout>(self);
        ExclusiveBorrow borrow(b.borrow);
        // A step of a large layout takes a while; other threads run
        // meanwhile and find the object borrowed.
        const float moved = without_gil([&] { return b.value->step(); });
        // The mean displacement is returned as a Python float; the docstring uses about 1e-3 as
        // the settling threshold.
        return py_float(moved).release();
    });
}

PyObject* force_add_node(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param PARAMS[] = {{"neighbors"}};
        PyObject* a[1];
        bind_args("add_node", args, kwargs, PARAMS, a);
        auto& b = boxed<ForceLayout>(self);
        ExclusiveBorrow borrow(b.borrow);
        // Converted in full before the simulation changes.
        const auto neighbors = to_u32_list(a[0], "neighbors");
        // `n` is the node count after the addition. With MAX_FORCE_NODES nodes already present, n
        // exceeds the limit and the call raises before the layout changes.
        const std::size_t n = b.value->positions().size() + 1;
        if (n > vexlor_core::layout::MAX_FORCE_NODES) {
            too_many_nodes(n, "the force layout", vexlor_core::layout::MAX_FORCE_NODES);
        }
        // The core returns the new node's index, which is returned as a Python int.
        return py_int(b.value->add_node(neighbors)).release();
    });
}

// Like the layered version but with a third coordinate list, read under a shared borrow so a
// concurrent step cannot run meanwhile.
PyObject* force_positions(PyObject* self, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        bind_args("positions", args, kwargs, {}, {});
        auto& b = boxed<ForceLayout>(self);
        SharedBorrow borrow(b.borrow);
        const auto& pos = b.value->positions();
        std::vector<float> xs(pos.size()), ys(pos.size()), zs(pos.size());
        for (std::size_t i = 0; i < pos.size(); ++i) {
            xs[i] = pos[i][0];
            ys[i] = pos[i][1];
            zs[i] = pos[i][2];
        }
        return py_tuple(py_float_list(xs), py_float_list(ys), py_float_list(zs)).release();
    });
}

// The method tables require the PyCFunction type. The METH_VARARGS | METH_KEYWORDS flag in each
// entry makes the interpreter call the function with (self, args, kwargs) as it is actually
// declared.
template <auto F>
PyCFunction method(void) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(F));
}

}  // namespace

// The tables are static because the created type keeps pointers into them for its whole life. Each
// method table ends with a null entry.
PyObject* create_layered_layout_type() {
    static PyMethodDef methods[] = {
        {"positions", method<layered_positions>(), METH_VARARGS | METH_KEYWORDS,
         "positions($self)\n--\n\n"
         "(xs, ys): the node centres in layout units (one unit is one text column of the label font)."},
        {"ranks", method<layered_ranks>(), METH_VARARGS | METH_KEYWORDS,
         "ranks($self)\n--\n\n"
         "The rank of each node: 0 for a source, else one more than its deepest predecessor."},
        {"routes", method<layered_routes>(), METH_VARARGS | METH_KEYWORDS,
         "routes($self)\n--\n\n"
         "One list of (x, y) waypoints per edge, in the caller's edge order; empty for an edge drawn\n"
         "straight (and for ignored edges). Goes unchanged into Plot.add_graph2d(routes=...)."},
        {nullptr, nullptr, 0, nullptr},
    };
    // tp_new builds and boxes the solved layout, and tp_dealloc frees the boxed LayeredLayout. The
    // slot list ends with a zero entry.
    static PyType_Slot slots[] = {
        {Py_tp_doc,
         const_cast<char*>("LayeredLayout(n_nodes, edges, rankdir=\"TB\", labels=None, node_sep=2.0, rank_sep=3.0)\n"
                           "--\n\n"
                           "A hierarchical (rank by rank) layout of a directed graph, solved in the constructor.\n"
                           "Deterministic: the same input always gives the same positions and routes. Edges\n"
                           "joining a node to itself or naming a node not below n_nodes are ignored. A graph\n"
                           "too large to lay out in seconds raises ValueError naming its size and the limit.")},
        {Py_tp_new, reinterpret_cast<void*>(layered_new)},
        {Py_tp_methods, methods},
        {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_boxed<LayeredLayout>)},
        {0, nullptr},
    };
    // The dotted name sets both the class name and its reported module.
    return reinterpret_cast<PyObject*>(make_type<LayeredLayout>("vexlor._vexlor.LayeredLayout", slots));
}

// Builds the ForceLayout class the same way as LayeredLayout, with three methods: step, add_node
// and positions.
PyObject* create_force_layout_type() {
    static PyMethodDef methods[] = {
        {"step", method<force_step>(), METH_VARARGS | METH_KEYWORDS,
         "step($self)\n--\n\n"
         "Advance the simulation by one tick; returns the mean node displacement. The layout has\n"
         "settled once this stays below about 1e-3."},
        {"add_node", method<force_add_node>(), METH_VARARGS | METH_KEYWORDS,
         "add_node($self, neighbors)\n--\n\n"
         "Add one node joined to the given existing nodes, placed near the first of them; returns\n"
         "its index (the node count before the call). The layout starts moving again."},
        {"positions", method<force_positions>(), METH_VARARGS | METH_KEYWORDS,
         "positions($self)\n--\n\n"
         "(xs, ys, zs): the current node positions in index order."},
        {nullptr, nullptr, 0, nullptr},
    };
    // Unlike LayeredLayout, this class has the mutating methods, which take exclusive borrows.
    static PyType_Slot slots[] = {
        {Py_tp_doc, const_cast<char*>("ForceLayout(n_nodes, edges, seed=0)\n--\n\n"
                                      "A 3D force-directed layout stepped by the host on its own timer, growing node\n"
                                      "by node. Deterministic for a given seed and sequence of calls.")},
        {Py_tp_new, reinterpret_cast<void*>(force_new)},
        {Py_tp_methods, methods},
        {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_boxed<ForceLayout>)},
        {0, nullptr},
    };
    // Returns a new reference to the type, or null on failure.
    return reinterpret_cast<PyObject*>(make_type<ForceLayout>("vexlor._vexlor.ForceLayout", slots));
}

}  // namespace vexlor_py

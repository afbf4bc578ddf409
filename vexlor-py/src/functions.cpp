// The six module functions: from_dot, reachable, detect_render_mode,
// detect_cell_px, cell_px_from_winsize and tmux_wrap.
#include <expected>
#include <map>
#include <string>

#include "convert.hpp"
#include "errors.hpp"
#include "gil.hpp"
#include "module.hpp"
#include "plot_type.hpp"
#include "vexlor_bind/dot.hpp"
#include "vexlor_bind/layout_args.hpp"
#include "vexlor_core/force.hpp"
#include "vexlor_term/detect.hpp"
#include "vexlor_term/tmux.hpp"

namespace vexlor_py {

namespace {

// Unsupported, and any value outside the two named cases, falls through to "unsupported".
const char* render_mode_name(vexlor_term::RenderMode mode) {
    switch (mode) {
        case vexlor_term::RenderMode::Placeholder:
            return "placeholder";
        case vexlor_term::RenderMode::Direct:
            return "direct";
        case vexlor_term::RenderMode::Unsupported:
            break;
    }
    return "unsupported";
}

// With env left out or None, the process environment is read. Otherwise every lookup is answered
// from a C++ copy of the dict.
PyObject* detect_render_mode(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param PARAMS[] = {{"env", true}};
        PyObject* a[1];
        bind_args("detect_render_mode", args, kwargs, PARAMS, a);
        if (a[0] == nullptr || is_none(a[0])) {
            return py_str(render_mode_name(vexlor_term::detect::detect_render_mode())).release();
        }
        // Only a real dict: a mapping such as os.environ is refused. The dict
        // is copied first, so the lookup runs no Python code.
        if (!PyDict_Check(a[0])) type_error("env must be a dict of str to str or None, not " + type_name(a[0]));
        // std::less<> lets find take the detector's string_view names directly, without building a
        // std::string per lookup.
        std::map<std::string, std::string, std::less<>> env;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t pos = 0;
        // Each key is converted before its value, so a non-str key raises TypeError naming "env
        // key" before its value is looked at.
        while (PyDict_Next(a[0], &pos, &key, &value)) {
            std::string k = to_string(key, "env key");
            env.insert_or_assign(std::move(k), to_string(value, "env value"));
        }
        const auto mode =
            vexlor_term::detect::detect_render_mode_from([&env](std::string_view name) -> std::optional<std::string> {
                const auto it = env.find(name);
                if (it == env.end()) return std::nullopt;
                return it->second;
            });
        return py_str(render_mode_name(mode)).release();
    });
}

// Only the fallback is taken from the caller. When given, it must be a tuple of exactly two
// integers that fit u16; an explicit None is refused.
PyObject* detect_cell_px(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param PARAMS[] = {{"fallback", true}};
        PyObject* a[1];
        bind_args("detect_cell_px", args, kwargs, PARAMS, a);
        // The detector's own fallback size applies when the argument is left out.
        std::uint16_t w = vexlor_term::detect::FALLBACK_CELL_PX.width;
        std::uint16_t h = vexlor_term::detect::FALLBACK_CELL_PX.height;
        if (a[0] != nullptr) {
            refuse_none(a[0], "fallback");
            const auto items = tuple_items(a[0], "fallback", 2);
            w = to_u16(items[0], "fallback width");
            h = to_u16(items[1], "fallback height");
        }
        const auto cell = vexlor_term::detect::detect_cell_px(w, h);
        // py_int takes a u64, so each u16 widens without loss.
        return py_tuple(py_int(cell.width), py_int(cell.height)).release();
    });
}

// All four arguments are required and each must fit u16; for example xpix=65536 raises
// OverflowError before any division happens.
PyObject* cell_px_from_winsize(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param PARAMS[] = {{"rows"}, {"cols"}, {"xpix"}, {"ypix"}};
        PyObject* a[4];
        bind_args("cell_px_from_winsize", args, kwargs, PARAMS, a);
        const auto rows = to_u16(a[0], "rows");
        const auto cols = to_u16(a[1], "cols");
        const auto xpix = to_u16(a[2], "xpix");
        const auto ypix = to_u16(a[3], "ypix");
        const auto cell = vexlor_term::detect::cell_px_from_winsize(rows, cols, xpix, ypix);
        // No cell size comes back when detection cannot derive one; None is returned as a new
        // reference, as the slot must return.
        if (!cell) return Py_NewRef(Py_None);
        return py_tuple(py_int(cell->width), py_int(cell->height)).release();
    });
}

PyObject* tmux_wrap(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param PARAMS[] = {{"escape"}};
        PyObject* a[1];
        bind_args("tmux_wrap", args, kwargs, PARAMS, a);
        // The escape is copied out as UTF-8 before wrapping, and the wrapped text is turned back
        // into a new str.
        const std::string escape = to_string(a[0], "escape");
        return py_str(vexlor_term::tmux::tmux_wrap(escape)).release();
    });
}

}  // namespace

// Declared here so the table below can name them; they are defined after it.
PyObject* from_dot(PyObject*, PyObject* args, PyObject* kwargs);
PyObject* reachable(PyObject*, PyObject* args, PyObject* kwargs);

// The table is static so the pointer stays valid for the module's life. METH_VARARGS |
// METH_KEYWORDS makes Python call each entry with (self, args, kwargs), which matches how the
// functions are declared, so the cast to PyCFunction is undone at the call. Each docstring's "--"
// line marks its first line as the text signature. The all-null entry ends the table.
PyMethodDef* function_table() {
    static PyMethodDef TABLE[] = {
        {"from_dot", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(from_dot)),
         METH_VARARGS | METH_KEYWORDS,
         "from_dot(text, rankdir=None)\n--\n\n"
         "Read a DOT document into a ready-to-render Plot holding one laid-out 2D graph (trace 0).\n"
         "rankdir (\"TB\", \"TD\" or \"LR\", any case) overrides the document's own; a bad word raises\n"
         "ValueError before the text is read. A DOT error raises ValueError \"line:col: reason\";\n"
         "so does a graph too large to lay out, naming its size and the limit."},
        {"reachable", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(reachable)),
         METH_VARARGS | METH_KEYWORDS,
         "reachable(n_nodes, edges, i, upstream=True)\n--\n\n"
         "One bool per node: node i and every node it waits on (upstream=True, edges followed\n"
         "backwards) or every node it leads to (upstream=False). An i not below n_nodes marks\n"
         "nothing; edges naming a missing node are never followed."},
        {"detect_render_mode", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(detect_render_mode)),
         METH_VARARGS | METH_KEYWORDS,
         "detect_render_mode(env=None)\n--\n\n"
         "The terminal's graphics path, \"placeholder\", \"direct\" or \"unsupported\", from the\n"
         "process environment, or from env (a dict of str to str) when given. VEXLOR_RENDER\n"
         "(placeholder/kitty or direct) overrides the automatic rules."},
        {"detect_cell_px", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(detect_cell_px)),
         METH_VARARGS | METH_KEYWORDS,
         "detect_cell_px(fallback=...)\n--\n\n"
         "(width, height) of a terminal cell in device pixels, from the window-size query on\n"
         "stdout, stderr, then stdin; fallback (default (12, 24)) when none reports a pixel size."},
        {"cell_px_from_winsize", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(cell_px_from_winsize)),
         METH_VARARGS | METH_KEYWORDS,
         "cell_px_from_winsize(rows, cols, xpix, ypix)\n--\n\n"
         "(max(1, xpix // cols), max(1, ypix // rows)), or None when any argument is 0."},
        {"tmux_wrap", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(tmux_wrap)),
         METH_VARARGS | METH_KEYWORDS,
         "tmux_wrap(escape)\n--\n\n"
         "The escape wrapped for tmux passthrough when running inside tmux (TMUX set), else\n"
         "unchanged."},
        {nullptr, nullptr, 0, nullptr},
    };
    return TABLE;
}

}  // namespace vexlor_py

// ---- from_dot and reachable ----

namespace vexlor_py {

// text is converted first, so a non-str text raises TypeError before rankdir is looked at.
PyObject* from_dot(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param PARAMS[] = {{"text"}, {"rankdir", true}};
        PyObject* a[2];
        bind_args("from_dot", args, kwargs, PARAMS, a);
        const std::string text = to_string(a[0], "text");
        std::optional<vexlor_core::layout::RankDir> dir;
        // Left out or None, dir stays empty and the document's own direction is kept.
        if (a[1] != nullptr && !is_none(a[1])) {
            // The direction is checked before the text is read.
            const auto parsed = vexlor_bind::parse_rankdir(to_string(a[1], "rankdir"));
            if (!parsed) bind_to_py(parsed.error());
            dir = *parsed;
        }
        // Reading and laying out touch no Python object, so other threads run meanwhile.
        auto result = without_gil([&] { return vexlor_bind::dot::plot_from_dot(text, dir); });
        if (!result) bind_to_py(result.error());
        // The plot is moved out of the result into the Python Plot object that wrap_plot makes.
        return wrap_plot(std::move(result->plot)).release();
    });
}

PyObject* reachable(PyObject*, PyObject* args, PyObject* kwargs) {
    return guarded([&]() -> PyObject* {
        static constexpr Param PARAMS[] = {{"n_nodes"}, {"edges"}, {"i"}, {"upstream", true}};
        PyObject* a[4];
        bind_args("reachable", args, kwargs, PARAMS, a);
        // Every argument is converted before the size check, so an ill-formed edges list is
        // reported even when n_nodes is too large.
        const std::size_t n = to_usize(a[0], "n_nodes");
        const auto edges = to_edges(a[1], "edges");
        const std::size_t i = to_usize(a[2], "i");
        bool upstream = true;
        if (a[3] != nullptr) upstream = to_flag(a[3], "upstream");
        // The limit is checked before the walk makes one flag per node. An n_nodes above
        // MAX_REACHABLE_NODES raises MemoryError naming "reachable" and the limit.
        if (n > vexlor_core::layout::MAX_REACHABLE_NODES) {
            too_many_nodes(n, "reachable", vexlor_core::layout::MAX_REACHABLE_NODES);
        }
        const auto flags = vexlor_bind::reachable(n, edges, i, upstream);
        // One bool per node, in node order. PyList_SetItem takes over each new item; a failure is
        // turned into an exception by check, and the list, held in a Ref, is given up on the way
        // out.
        Ref list = owned(PyList_New(static_cast<Py_ssize_t>(flags.size())));
        for (std::size_t k = 0; k < flags.size(); ++k) {
            check(PyList_SetItem(list.get(), static_cast<Py_ssize_t>(k), py_bool(flags[k]).release()));
        }
        return list.release();
    });
}

}  // namespace vexlor_py

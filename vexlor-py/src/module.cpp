#include "module.hpp"

#include <string_view>

#include "errors.hpp"

namespace vexlor_py {

namespace {

PyModuleDef MODULE_DEF = {
    PyModuleDef_HEAD_INIT,
    "_vexlor",
    "",  // the doc Python shows is the __doc__ attribute set during initialisation
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Appends `name` to __all__ (creating the list on first use), then sets the
// attribute, taking ownership of `value`.
void add(PyObject* module, const char* name, Ref value) {
    check(value.get());
    Ref all(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw Raised{};
        PyErr_Clear();
        all = owned(PyList_New(0));
        check(PyObject_SetAttrString(module, "__all__", all.get()));
    }
    Ref text = owned(PyUnicode_FromString(name));
    check(PyList_Append(all.get(), text.get()));
    check(PyObject_SetAttrString(module, name, value.get()));
}

}  // namespace

PyObject* init_module() {
    return guarded([]() -> PyObject* {
        // Types and the fatal exception live in process-wide statics, so the
        // module is for the main interpreter only.
        if (PyInterpreterState_GetID(PyInterpreterState_Get()) != 0) {
            raise(PyExc_ImportError, "_vexlor cannot be loaded in a sub-interpreter");
        }
        check(create_fatal_error_type());
        Ref module = owned(PyModule_Create(&MODULE_DEF));
        add(module.get(), "Plot", Ref(create_plot_type()));
        add(module.get(), "ForceLayout", Ref(create_force_layout_type()));
        add(module.get(), "LayeredLayout", Ref(create_layered_layout_type()));
        for (PyMethodDef* def = function_table(); def->ml_name != nullptr; ++def) {
            add(module.get(), def->ml_name, Ref(PyCFunction_NewEx(def, nullptr, module.get())));
        }
        add(module.get(), "__doc__", Ref(PyUnicode_FromString("Native rendering core for vexlor.")));
        add(module.get(), "__version__", Ref(PyUnicode_FromString(VEXLOR_VERSION)));
        return module.release();
    });
}

}  // namespace vexlor_py

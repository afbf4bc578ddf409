#include "module.hpp"

#include <string_view>

#include "errors.hpp"

namespace vexlor_py {

namespace {

// A size of 0 (not -1) makes the interpreter call PyInit__vexlor on every
// import instead of handing a later one (a sub-interpreter's included) a copy
// of the first module's contents, so the sub-interpreter check always runs.
PyModuleDef MODULE_DEF = {
    PyModuleDef_HEAD_INIT,
    "_vexlor",
    "",  // the doc Python shows is the __doc__ attribute set during initialisation
    0,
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
        // The contents of the first module, for every later import in the
        // main interpreter: the classes are made once per process. Owned for
        // the process's life.
        static PyObject* first_contents = nullptr;
        if (first_contents != nullptr) {
            Ref module = owned(PyModule_Create(&MODULE_DEF));
            check(PyDict_Update(PyModule_GetDict(module.get()), first_contents));
            return module.release();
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
        first_contents = check(PyDict_Copy(PyModule_GetDict(module.get())));
        return module.release();
    });
}

}  // namespace vexlor_py

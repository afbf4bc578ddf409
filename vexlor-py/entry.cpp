// The module's only exported symbol.
#include "module.hpp"

PyMODINIT_FUNC PyInit__vexlor(void) { return vexlor_py::init_module(); }

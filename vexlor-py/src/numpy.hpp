// NumPy arrays as the module reads them: through the buffer protocol, and
// only when the host has already imported NumPy (the module never imports it
// itself). Arrays the coordinate lists cannot take (several dimensions, none,
// complex values) are refused here with one message, before any element is
// looked at; a masked array's masked samples are missing values.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "py.hpp"

namespace vexlor_py {

// The module numpy when the host has imported it (borrowed; a look into
// sys.modules that never fails), else null.
PyObject* loaded_numpy();
// Whether `o` is a NumPy array (of any subclass); false when NumPy is not loaded.
bool is_ndarray(PyObject* o);

// A read-only view of an object's buffer, released with the view.
class BufferView {
public:
    explicit BufferView(PyObject* o);
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;
    ~BufferView();
    bool ok() const { return ok_; }
    const Py_buffer& view() const { return view_; }
    // Elements of a one-dimensional buffer.
    std::size_t size() const;
    // The element code of a one-dimensional buffer in native byte order
    // ('f', 'd', 'q', 'l', '?', ...), or 0.
    char native_code() const;

private:
    Py_buffer view_{};
    bool ok_ = false;
};

// A NumPy array given for a list of numbers (`what` names the argument), as
// far as the list can take it: refuses an array of other than one dimension
// and one of complex values with TypeError. For a masked array, `data` is
// its plain data (a new reference) and `masked` says which samples are
// masked (empty when none is); otherwise `data` is null. Anything that is no
// NumPy array passes untouched.
struct ArrayArg {
    Ref data;
    std::vector<bool> masked;
};
ArrayArg check_array(PyObject* o, const char* what);

}  // namespace vexlor_py

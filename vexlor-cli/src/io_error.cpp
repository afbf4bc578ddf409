#include "vexlor/io_error.hpp"

#include <cstring>

#include <fmt/format.h>

namespace vexlor {

IoError io_error_from_errno(int err) {
    // strerror's text for a known number is fixed; the (os error n) suffix
    // keeps the number visible for the ones that read alike.
    return IoError{fmt::format("{} (os error {})", std::strerror(err), err)};
}

}  // namespace vexlor

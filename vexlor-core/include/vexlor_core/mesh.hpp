// An indexed triangle mesh as the ribbon, tube and iso-surface builders
// produce it and Plot::add_mesh3d takes it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vexlor_core/trace.hpp"

namespace vexlor_core {

struct Mesh {
    std::vector<P3> vertices;                             // data coordinates
    std::vector<std::array<std::uint32_t, 3>> triangles;  // indices into `vertices`
};

}  // namespace vexlor_core

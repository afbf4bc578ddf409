// Shaded surfaces and meshes: the check a host runs on mesh triangles before
// adding a mesh. (Drawing lives in the 3D scene pass, scene3d.hpp; the
// surface builder is Plot::add_surface3d.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vexlor_core {

// Accepts the flattened triangle indices of a mesh with n_vertices vertices
// when every index is below n_vertices (no triangles is fine); otherwise the
// message "triangle index {} names no vertex; the mesh has {}" for the first
// index that names no vertex.
std::expected<void, std::string> check_mesh_indices(std::size_t n_vertices, std::span<const std::uint32_t> indices);

}  // namespace vexlor_core

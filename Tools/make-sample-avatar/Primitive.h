#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Grid.h"

namespace SampleAvatar {

// Geometry of one material: skinned vertices, triangles and morph target deltas.
class Primitive {
public:
    Primitive(int material, int targetCount);

    void AddGrid(const Grid& grid);
    // A thin closed shell: the grid as the outside, an inset copy facing inwards, and strips that
    // close the open edges at v = 0 and/or v = 1.
    void AddShell(const Grid& grid, float thickness, bool closeV0, bool closeV1);

    int Material() const { return material_; }
    int TargetCount() const { return static_cast<int>(morphs_.size()); }
    size_t VertexCount() const { return positions_.size(); }
    const std::vector<glm::vec3>& Positions() const { return positions_; }
    const std::vector<glm::vec3>& Normals() const { return normals_; }
    const std::vector<glm::vec2>& Uvs() const { return uvs_; }
    const std::vector<std::array<int, 4>>& Joints() const { return joints_; }
    const std::vector<glm::vec4>& Weights() const { return weights_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }
    const std::vector<glm::vec3>& Morph(int target) const { return morphs_[static_cast<size_t>(target)]; }

private:
    int material_;
    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<std::array<int, 4>> joints_;
    std::vector<glm::vec4> weights_;
    std::vector<uint32_t> indices_;
    std::vector<std::vector<glm::vec3>> morphs_;
};

} // namespace SampleAvatar

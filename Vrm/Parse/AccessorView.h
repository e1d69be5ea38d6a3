#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

namespace Vrm {

enum class ComponentType { Int8, UInt8, Int16, UInt16, UInt32, Float };

std::size_t ComponentSize(ComponentType type);
bool IsUnsignedComponent(ComponentType type);

// A bounds-checked window onto accessor data: every element lies inside its buffer, so the
// readers below never check again. Built by GltfSource.
struct AccessorView {
    const std::uint8_t* data = nullptr; // null: every element is zero (sparse data may follow)
    std::size_t count = 0;
    std::size_t stride = 0;
    ComponentType componentType = ComponentType::Float;
    int components = 0;
    bool normalized = false;

    struct Sparse {
        std::size_t count = 0;
        const std::uint8_t* indices = nullptr;
        ComponentType indexType = ComponentType::UInt32;
        const std::uint8_t* values = nullptr; // packed elements of the accessor's own layout
    } sparse;

    int index = -1; // the accessor's index in the file, for messages
};

// What a use of an accessor allows: components per element and component types.
struct AccessorUsage {
    const char* name;
    int minComponents;
    int maxComponents;
    enum class Kind { Any, UnsignedInteger, Float } kind;
};

inline constexpr AccessorUsage PositionUse{"POSITION", 3, 3, AccessorUsage::Kind::Any};
inline constexpr AccessorUsage NormalUse{"NORMAL", 3, 3, AccessorUsage::Kind::Any};
inline constexpr AccessorUsage TangentUse{"TANGENT", 4, 4, AccessorUsage::Kind::Any};
inline constexpr AccessorUsage TexCoordUse{"TEXCOORD_0", 2, 2, AccessorUsage::Kind::Any};
inline constexpr AccessorUsage ColorUse{"COLOR_0", 3, 4, AccessorUsage::Kind::Any};
inline constexpr AccessorUsage JointsUse{"JOINTS_0", 4, 4, AccessorUsage::Kind::UnsignedInteger};
inline constexpr AccessorUsage WeightsUse{"WEIGHTS_0", 4, 4, AccessorUsage::Kind::Any};
inline constexpr AccessorUsage IndicesUse{"indices", 1, 1, AccessorUsage::Kind::UnsignedInteger};
inline constexpr AccessorUsage MatrixUse{"inverseBindMatrices", 16, 16, AccessorUsage::Kind::Float};
inline constexpr AccessorUsage MorphPositionUse{"POSITION", 3, 3, AccessorUsage::Kind::Any};
inline constexpr AccessorUsage MorphNormalUse{"NORMAL", 3, 3, AccessorUsage::Kind::Any};
inline constexpr AccessorUsage MorphTangentUse{"TANGENT", 3, 3, AccessorUsage::Kind::Any};

// Throws ImportError naming the accessor (label) when its elements do not suit the use.
void CheckUsage(const AccessorView& view, const AccessorUsage& usage, const std::string& label);

// Elements as floats: normalized integers map to 0..1 (or -1..1), others convert as numbers.
// Writes count * outComponents floats; components the accessor lacks keep what out held.
// Throws ImportError for a sparse index outside the accessor.
void ReadFloats(const AccessorView& view, int outComponents, float* out);

template <class Vec> std::vector<Vec> ReadVectors(const AccessorView& view, Vec fill = Vec(0.0f)) {
    std::vector<Vec> out(view.count, fill);
    if (!out.empty()) ReadFloats(view, Vec::length(), &out[0].x);
    return out;
}

// Scalar unsigned integers (indices).
std::vector<std::uint32_t> ReadIndices(const AccessorView& view);

// Four unsigned integers per element (JOINTS_n).
std::vector<glm::u16vec4> ReadJoints(const AccessorView& view);

} // namespace Vrm

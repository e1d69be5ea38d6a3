#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Vrm/BlendShapePreset.h"

namespace Vrm {

struct VrmBlendShapeBind {
    int mesh = -1;        // index into VrmDocument::meshes
    int morphTarget = -1; // index into that mesh's morph targets
    float weight = 0.0f;  // 0..100
};

// How a material value's target is encoded, so it can be blended against the loaded value.
enum class MaterialValueKind {
    Color,            // linear RGB, alpha as stored (same encoding as MToonParameters colours)
    TextureTransform, // _MainTex_ST*: (scaleX, scaleY, offsetX, offsetY) in glTF UVs
    Other,            // as stored
};

struct VrmMaterialValueBind {
    std::string materialName;
    std::string propertyName;
    glm::vec4 targetValue{0.0f};
    MaterialValueKind kind = MaterialValueKind::Other;
};

struct VrmBlendShapeGroup {
    std::string name;
    BlendShapePreset preset = BlendShapePreset::Unknown; // Unknown: a custom group
    std::vector<VrmBlendShapeBind> binds;
    std::vector<VrmMaterialValueBind> materialValues;
    bool isBinary = false;
};

} // namespace Vrm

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
    int node = -1;        // VRM 1.0: only this node's instance of the mesh; -1: every instance
};

// How a material value's target is encoded, so it can be blended against the loaded value.
enum class MaterialValueKind {
    Color,            // linear RGB, alpha as stored (same encoding as MToonParameters colours)
    TextureTransform, // _MainTex_ST*: (scaleX, scaleY, offsetX, offsetY) in glTF UVs
    Other,            // as stored
};

struct VrmMaterialValueBind {
    int material = -1; // VRM 1.0 names the material by index; -1: by materialName
    std::string materialName;
    std::string propertyName;
    glm::vec4 targetValue{0.0f};
    MaterialValueKind kind = MaterialValueKind::Other;
};

// How an expression holds back the procedural ones (blink, gaze, mouth) while it shows.
enum class ExpressionOverride { None, Block, Blend };

struct VrmBlendShapeGroup {
    std::string name;
    BlendShapePreset preset = BlendShapePreset::Unknown; // Unknown: a custom group
    std::vector<VrmBlendShapeBind> binds;
    std::vector<VrmMaterialValueBind> materialValues;
    bool isBinary = false;
    // VRM 1.0 only; VRM 0.x groups never override.
    ExpressionOverride overrideBlink = ExpressionOverride::None;
    ExpressionOverride overrideLookAt = ExpressionOverride::None;
    ExpressionOverride overrideMouth = ExpressionOverride::None;
};

} // namespace Vrm

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace Vrm {

// "unknown" and unrecognised preset names become Custom.
enum class BlendShapePreset {
    Custom,
    Neutral,
    A, I, U, E, O,
    Blink, BlinkL, BlinkR,
    Joy, Angry, Sorrow, Fun,
    LookUp, LookDown, LookLeft, LookRight,
};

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
    BlendShapePreset preset = BlendShapePreset::Custom;
    std::vector<VrmBlendShapeBind> binds;
    std::vector<VrmMaterialValueBind> materialValues;
    bool isBinary = false;
};

std::string_view BlendShapePresetName(BlendShapePreset preset); // "Blink_L", "Custom", ...

} // namespace Vrm

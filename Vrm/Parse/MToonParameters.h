#pragma once

#include <glm/glm.hpp>

namespace Vrm {

// Which VRM shader a material asked for. Gltf covers VRM_USE_GLTFSHADER, legacy shaders and
// materials without a VRM record: their parameters are derived from the glTF material.
enum class MaterialShader {
    MToon,
    UnlitTexture,
    UnlitCutout,
    UnlitTransparent,
    UnlitTransparentZWrite,
    Gltf,
};

enum class MToonBlendMode { Opaque, Cutout, Transparent, TransparentWithZWrite };

// The face that gets culled.
enum class MToonCullMode { Off, Front, Back };

enum class MToonOutlineWidthMode { None, World, Screen };

enum class MToonOutlineColorMode { Fixed, Mixed };

// Everything a toon or unlit renderer needs, already in the engine's conventions:
// colours are linear RGB with alpha as stored; texture fields are indices into
// VrmDocument::textures (-1 none); UV transforms use glTF UVs (origin at the top left).
struct MToonParameters {
    MaterialShader shader = MaterialShader::Gltf;
    MToonBlendMode blendMode = MToonBlendMode::Opaque;
    MToonCullMode cullMode = MToonCullMode::Back;
    int renderQueue = 2000; // draw in ascending order
    bool zWrite = true;
    float cutoff = 0.5f;

    glm::vec4 color{1.0f};
    int mainTexture = -1;
    // uv' = uv * mainTextureScale + mainTextureOffset; applies to every texture but the matcap.
    glm::vec2 mainTextureOffset{0.0f};
    glm::vec2 mainTextureScale{1.0f};

    glm::vec4 shadeColor{0.9387f, 0.6308f, 0.7011f, 1.0f}; // linear of (0.97, 0.81, 0.86)
    int shadeTexture = -1;                                 // the main texture when the file names none
    float shadeShift = 0.0f;
    float shadeToony = 0.9f;
    float receiveShadowRate = 1.0f;
    float shadingGradeRate = 1.0f;
    float lightColorAttenuation = 0.0f;
    float indirectLightIntensity = 0.1f;

    int normalTexture = -1;
    float normalScale = 1.0f;

    glm::vec4 emissionColor{0.0f, 0.0f, 0.0f, 1.0f};
    int emissionTexture = -1;

    glm::vec4 rimColor{0.0f, 0.0f, 0.0f, 1.0f};
    int rimTexture = -1;
    float rimFresnelPower = 1.0f;
    float rimLift = 0.0f;
    float rimLightingMix = 0.0f;

    int sphereAddTexture = -1;

    MToonOutlineWidthMode outlineWidthMode = MToonOutlineWidthMode::None;
    float outlineWidth = 0.5f; // centimetres in world mode, screen-relative in screen mode
    float outlineScaledMaxDistance = 1.0f;
    int outlineWidthTexture = -1;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    MToonOutlineColorMode outlineColorMode = MToonOutlineColorMode::Fixed;
    float outlineLightingMix = 1.0f;

    // UV scroll per second and rotation (turns per second), in glTF UV orientation.
    glm::vec2 uvAnimScroll{0.0f};
    float uvAnimRotation = 0.0f;
    int uvAnimMaskTexture = -1;
};

} // namespace Vrm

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
    // Without shadow maps the receive-shadow rate (times the texture's red) scales the shade term.
    float receiveShadowRate = 1.0f;
    int receiveShadowTexture = -1;
    // The lit share shrinks by rate * (1 - texture red).
    float shadingGradeRate = 1.0f;
    int shadingGradeTexture = -1;
    // Added to N.L before the toon step: the texture's red times the scale (none in VRM 0.x).
    int shadingShiftTexture = -1;
    float shadingShiftTextureScale = 1.0f;
    // 0 keeps the light's colour, 1 makes it grey at its brightest channel.
    float lightColorAttenuation = 0.0f;
    // 0: the ambient light is the same from every side; 1: it follows the normal.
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

    int sphereAddTexture = -1;      // additive matcap, looked up by the view-space normal
    glm::vec3 sphereAddColor{1.0f}; // linear multiplier of the matcap (white in VRM 0.x)

    MToonOutlineWidthMode outlineWidthMode = MToonOutlineWidthMode::None;
    float outlineWidth = 0.5f; // centimetres in world mode, screen-relative in screen mode
    float outlineScaledMaxDistance = 1.0f;
    int outlineWidthTexture = -1;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    MToonOutlineColorMode outlineColorMode = MToonOutlineColorMode::Fixed;
    float outlineLightingMix = 1.0f;

    // Per second of the stage clock, times the mask texture's red, in glTF UVs: the scroll is
    // added, the rotation (turns) turns the UVs about (0.5, 0.5) from +u towards +v.
    glm::vec2 uvAnimScroll{0.0f};
    float uvAnimRotation = 0.0f;
    int uvAnimMaskTexture = -1;

    // The channel (0 red, 1 green, 2 blue) that holds the value of the two masks; the shader
    // reads red, so the build moves another channel there (VRM 1.0 keeps them in green and blue).
    int outlineWidthChannel = 0;
    int uvAnimMaskChannel = 0;
};

} // namespace Vrm

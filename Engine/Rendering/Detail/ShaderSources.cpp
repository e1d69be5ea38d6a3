#include "Engine/Rendering/Detail/ShaderSources.h"

namespace Engine::Detail {

// Attribute locations are fixed (see Mesh upload): 0 position, 1 normal, 2 tangent, 3 uv,
// 4 colour, 5 joints, 6 weights.
std::string_view SceneVertexSource() {
    return R"GLSL(
precision highp float;
precision highp int;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
#ifdef SKINNED
layout(location = 5) in uvec4 aJoints;
layout(location = 6) in vec4 aWeights;
// Four RGBA32F texels per bone (the columns of its skin matrix), 256 bones per row.
uniform highp sampler2D uBones;
mat4 BoneMatrix(uint i) {
    ivec2 p = ivec2(int(i % 256u) * 4, int(i / 256u));
    return mat4(texelFetch(uBones, p, 0), texelFetch(uBones, p + ivec2(1, 0), 0),
                texelFetch(uBones, p + ivec2(2, 0), 0), texelFetch(uBones, p + ivec2(3, 0), 0));
}
#endif
#ifdef OUTLINE
uniform int uOutlineMode;          // 1 world (metres), 2 screen (fraction of the view)
uniform float uOutlineWidth;
uniform float uOutlineMaxDistance;
#endif
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;

void main() {
#ifdef SKINNED
    mat4 skin = aWeights.x * BoneMatrix(aJoints.x) + aWeights.y * BoneMatrix(aJoints.y) +
                aWeights.z * BoneMatrix(aJoints.z) + aWeights.w * BoneMatrix(aJoints.w);
    // Vertices without weights stay with the renderer's own transform.
    if (dot(aWeights, vec4(1.0)) < 1e-4) skin = uModel;
    vec4 world = skin * vec4(aPosition, 1.0);
    vec3 normal = mat3(skin) * aNormal;
#else
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = uNormalMatrix * aNormal;
#endif
    normal *= inversesqrt(max(dot(normal, normal), 1e-12));
#ifdef OUTLINE
    if (uOutlineMode == 1) world.xyz += normal * uOutlineWidth;
#endif
    vWorldPos = world.xyz;
    vNormal = normal;
    vUv = aUv;
    gl_Position = uViewProj * world;
#ifdef OUTLINE
    if (uOutlineMode == 2) {
        vec2 dir = (uViewProj * vec4(normal, 0.0)).xy;
        float len = length(dir);
        if (len > 1e-6) gl_Position.xy += dir / len * uOutlineWidth * min(gl_Position.w, uOutlineMaxDistance);
    }
#endif
}
)GLSL";
}

// Shading is linear; the result is encoded to sRGB on write, as the targets are plain RGBA8.
std::string_view SceneFragmentSource() {
    return R"GLSL(
precision highp float;
precision highp int;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uMainTex;
uniform vec4 uMainTexST;     // xy scale, zw offset (glTF UV orientation)
uniform vec4 uColor;
uniform float uCutoff;
uniform int uAlphaMode;      // 0 opaque, 1 cut-out, 2 blended
#ifndef UNLIT
uniform sampler2D uShadeTex;
uniform sampler2D uEmissionMap;
uniform sampler2D uRimTex;
uniform vec4 uShadeColor;
uniform vec4 uEmissionColor;
uniform vec4 uRimColor;
uniform float uShadeShift;
uniform float uShadeToony;
uniform float uRimFresnelPower;
uniform float uRimLift;
uniform float uRimLightingMix;
uniform vec3 uLightDir;      // towards the light
uniform vec3 uLightColor;    // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
#endif
#ifdef OUTLINE
uniform vec4 uOutlineColor;
uniform float uOutlineColorMode;   // 0 fixed, 1 mixed with the lit colour
uniform float uOutlineLightingMix;
#endif
out vec4 fragColor;

vec3 LinearToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

void main() {
    vec2 uv = vUv * uMainTexST.xy + uMainTexST.zw;
    vec4 lit = uColor * texture(uMainTex, uv);
#ifdef CUTOUT
    if (lit.a < uCutoff) discard;
#endif
#ifdef UNLIT
    vec3 col = lit.rgb;
#else
    vec3 n = normalize(vNormal);
#ifndef OUTLINE
    if (!gl_FrontFacing) n = -n;
#endif
    // Toon step: shadow and shading grade are 1, so the light term is N.L.
    float x = dot(n, uLightDir);
    float lo = uShadeShift;
    float hi = mix(1.0, uShadeShift, uShadeToony);
    float t = clamp((x - lo) / max(hi - lo, 1e-5), 0.0, 1.0);
    vec3 shade = uShadeColor.rgb * texture(uShadeTex, uv).rgb;
    vec3 col = min(mix(shade, lit.rgb, t) * uLightColor + lit.rgb * uAmbient, lit.rgb);
#ifdef RIM
    vec3 v = normalize(uCameraPos - vWorldPos);
    float rimBase = clamp(1.0 - dot(n, v) + uRimLift, 0.0, 1.0);
    vec3 rim = pow(rimBase, max(uRimFresnelPower, 1e-4)) * uRimColor.rgb * texture(uRimTex, uv).rgb;
    col += rim * mix(vec3(1.0), uLightColor + uAmbient, uRimLightingMix);
#endif
#ifdef EMISSION
    col += uEmissionColor.rgb * texture(uEmissionMap, uv).rgb;
#endif
#ifdef OUTLINE
    vec3 outline = uOutlineColor.rgb;
    if (uOutlineColorMode > 0.5) outline *= mix(vec3(1.0), col, uOutlineLightingMix);
    col = outline;
#endif
#endif
    fragColor = vec4(LinearToSrgb(col), uAlphaMode == 2 ? lit.a : 1.0);
}
)GLSL";
}

// UI images: a unit quad placed by uniforms, in target pixels (origin bottom left).
std::string_view UiVertexSource() {
    return R"GLSL(
precision highp float;
layout(location = 0) in vec2 aCorner;   // 0..1
uniform vec4 uRect;                     // x, y, width, height in target pixels
uniform vec4 uUvRect;                   // u0, v0, u1, v1 at the corners (0,0) and (1,1)
uniform vec2 uTargetSize;
out vec2 vUv;
void main() {
    vec2 p = uRect.xy + aCorner * uRect.zw;
    vUv = mix(uUvRect.xy, uUvRect.zw, aCorner);
    gl_Position = vec4(p / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";
}

std::string_view UiFragmentSource() {
    return R"GLSL(
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor * texture(uTexture, vUv); }
)GLSL";
}

// The immediate-mode GUI's vertices: position in GUI pixels (origin top left), uv, colour.
std::string_view GuiVertexSource() {
    return R"GLSL(
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)GLSL";
}

std::string_view GuiFragmentSource() {
    return R"GLSL(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)GLSL";
}

} // namespace Engine::Detail

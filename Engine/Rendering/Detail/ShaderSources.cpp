/*
 * Holds GLSL ES source as raw string literals and returns views of them, which stay valid for the
 * whole run because literals have static storage. The texts carry no version line: CompileAndLink
 * puts the version and the feature defines in front, and for scene programs places the common
 * fragment part before the material's own source. Outputs of a vertex source and inputs of its
 * fragment source are matched by name, so vUv, vNormal and the others must be renamed on both
 * sides together.
 */
#include "Engine/Rendering/Detail/ShaderSources.h"

namespace Engine::Detail {

// Attribute locations are fixed (see Mesh upload): 0 position, 1 normal, 2 tangent, 3 uv,
// 4 colour, 5 joints, 6 weights.
std::string_view SceneVertexSource() {
    // Bone matrices lead straight to world space, so uModel is not applied on top of them. Joint
    // 300 is read from row 1, texels 176 to 179 (300 % 256 = 44, times 4). The 1e-12 floor keeps a
    // zero normal from dividing by zero. In outline mode 2 the offset is multiplied by w, which
    // the perspective divide cancels: the outline keeps its screen width up to
    // uOutlineMaxDistance, and at twice that w it is half as wide.
    return R"GLSL(
precision highp float;
precision highp int;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
#ifdef NORMAL_MAP
layout(location = 2) in vec4 aTangent; // w: the bitangent's side, cross(normal, tangent) * w
out vec4 vTangent;
#endif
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
#ifdef OUTLINE_WIDTH_MAP
uniform sampler2D uOutlineWidthTex; // red scales the width
uniform vec4 uMainTexST;
#endif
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
#ifdef NORMAL_MAP
    vTangent = vec4(mat3(skin) * aTangent.xyz, aTangent.w);
#endif
#else
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = uNormalMatrix * aNormal;
#ifdef NORMAL_MAP
    vTangent = vec4(mat3(uModel) * aTangent.xyz, aTangent.w);
#endif
#endif
    normal *= inversesqrt(max(dot(normal, normal), 1e-12));
#ifdef OUTLINE
    float width = uOutlineWidth;
#ifdef OUTLINE_WIDTH_MAP
    width *= textureLod(uOutlineWidthTex, aUv * uMainTexST.xy + uMainTexST.zw, 0.0).r;
#endif
    if (uOutlineMode == 1) world.xyz += normal * width;
#endif
    vWorldPos = world.xyz;
    vNormal = normal;
    vUv = aUv;
    gl_Position = uViewProj * world;
#ifdef OUTLINE
    if (uOutlineMode == 2) {
        vec2 dir = (uViewProj * vec4(normal, 0.0)).xy;
        float len = length(dir);
        if (len > 1e-6) gl_Position.xy += dir / len * width * min(gl_Position.w, uOutlineMaxDistance);
    }
#endif
}
)GLSL";
}

// What every scene fragment shader starts with: inputs, the base colour's uniforms, the sRGB
// encoding and the shading normal.
std::string_view SceneFragmentCommonSource() {
    // LinearToSrgb uses the straight segment below 0.0031308 and the power curve from there on:
    // 0.002 gives about 0.026, 0.5 about 0.735. SurfaceNormal first removes the part of the
    // tangent that lies along the normal, since interpolation can tilt them; if nearly nothing is
    // left, the map is skipped and the plain normal stays. Only the sign of vTangent.w counts.
    // uBumpScale scales x and y alone, so 0 flattens the map.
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
#ifdef NORMAL_MAP
in vec4 vTangent;
uniform sampler2D uNormalMap;
uniform float uBumpScale;
#endif
out vec4 fragColor;

vec3 LinearToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

// The interpolated normal bent by the normal map (+X right, +Y up in the picture, as glTF has
// it), turned to the viewer on back faces when `twoSided`.
vec3 SurfaceNormal(vec2 uv, bool twoSided) {
    vec3 n = normalize(vNormal);
#ifdef NORMAL_MAP
    vec3 t = vTangent.xyz - n * dot(n, vTangent.xyz);
    if (dot(t, t) > 1e-12) {
        t = normalize(t);
        vec3 b = cross(n, t) * (vTangent.w < 0.0 ? -1.0 : 1.0);
        vec3 m = texture(uNormalMap, uv).xyz * 2.0 - 1.0;
        m.xy *= uBumpScale;
        n = normalize(t * m.x + b * m.y + n * m.z);
    }
#endif
    return twoSided && !gl_FrontFacing ? -n : n;
}
)GLSL";
}

// UI images: a unit quad placed by uniforms, in target pixels (origin bottom left).
std::string_view UiVertexSource() {
    // Pixels become clip coordinates by dividing by the target size and stretching 0..1 to -1..1.
    // For uRect (100, 50, 200, 100) on an 800 by 600 target, corner (1,1) is pixel (300, 150) and
    // lands at (-0.25, -0.5). Swapping v0 and v1 in uUvRect flips the picture.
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
    // The tint multiplies all four channels, so its alpha fades the image and white leaves the
    // texture unchanged.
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
    // Nothing here flips y, so uProjection has to turn top-left GUI pixels into GL's upward clip
    // space.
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
    // The tint comes from the vertices instead of a uniform, so one draw can hold differently
    // coloured shapes.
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

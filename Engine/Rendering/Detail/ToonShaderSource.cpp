/*
 * Supplies the GLSL body that colours a toon or unlit surface, with defines choosing the optional
 * steps. It uses names it does not declare, such as vUv, uMainTex, SurfaceNormal and LinearToSrgb,
 * so it compiles only after the common part. A texel's UV is scaled and perhaps animated, the main
 * texture is sampled and the cutout test made before any lighting. The lit path then mixes shade
 * and lit colour, adds ambient, rim, matcap and emission, and lets an outline replace the result.
 * UNLIT skips from the cutout test straight to the sRGB encoding.
 */
#include "Engine/Rendering/Detail/ShaderSources.h"

namespace Engine::Detail {

// VRM MToon 0.x under one directional light and a sky-to-ground ambient. Shading is linear; the
// result is encoded to sRGB on write, as the targets are plain RGBA8.
std::string_view ToonFragmentSource() {
    // With uShadeShift 0 and uShadeToony 0.9 the ramp runs from lo 0 to hi 0.1. Without masks, a
    // normal whose dot with the light is 0.05 gives x 0.05 and t 0.5; a receive rate of 0.5 then
    // lifts t to 0.75. Toony 1 makes hi equal lo, so the 1e-5 floor avoids a division by zero. The
    // floor on the rim exponent likewise avoids pow(0, 0), which GLSL leaves undefined. The min
    // caps direct plus ambient light at the lit colour; rim, matcap and emission come after it and
    // may exceed that. Alpha is written as 1 unless uAlphaMode is 2.
    return R"GLSL(
#ifndef UNLIT
#ifndef SHADE_FROM_MAIN
uniform sampler2D uShadeTex;
#endif
uniform vec4 uShadeColor;
uniform float uShadeShift;
uniform float uShadeToony;
uniform float uReceiveShadowRate;
uniform float uShadingGradeRate;
uniform float uLightColorAttenuation;
uniform float uIndirectLightIntensity;
uniform vec3 uLightDir;      // towards the light
uniform vec3 uLightColor;    // colour times intensity
uniform vec3 uAmbientSky;    // ambient from straight above
uniform vec3 uAmbientGround; // and from straight below
uniform vec3 uCameraPos;
#ifdef SHADE_MASKS
uniform sampler2D uShadingGradeTex;
uniform sampler2D uReceiveShadowTex;
uniform sampler2D uShadingShiftTex;
uniform float uShadingShiftScale;
#endif
#ifdef RIM
#ifdef RIM_MAP
uniform sampler2D uRimTex;
#endif
uniform vec4 uRimColor;
uniform float uRimFresnelPower;
uniform float uRimLift;
uniform float uRimLightingMix;
#endif
#ifdef MATCAP
uniform sampler2D uSphereAdd;
uniform vec3 uSphereAddColor;
uniform mat3 uView;          // world to view rotation (x right, y up, looking along +z)
#endif
#ifdef EMISSION
uniform sampler2D uEmissionMap;
uniform vec4 uEmissionColor;
#endif
#endif
#ifdef UV_ANIMATION
uniform sampler2D uUvAnimMask;
uniform vec3 uUvAnimation;   // scroll u, scroll v per second, turns per second
uniform float uTime;         // the stage clock
#endif
#ifdef OUTLINE
uniform vec4 uOutlineColor;
uniform float uOutlineColorMode;   // 0 fixed, 1 mixed with the lit colour
uniform float uOutlineLightingMix;
#endif

// 1 turns a colour grey at its brightest channel.
vec3 Greyed(vec3 c, float amount) { return mix(c, vec3(max(max(c.r, c.g), c.b)), amount); }

void main() {
    vec2 uv = vUv * uMainTexST.xy + uMainTexST.zw;
#ifdef UV_ANIMATION
    float anim = texture(uUvAnimMask, uv).r * uTime;
    uv += uUvAnimation.xy * anim;
    float angle = uUvAnimation.z * 6.28318530718 * anim;
    float c = cos(angle), s = sin(angle);
    uv = mat2(c, s, -s, c) * (uv - 0.5) + 0.5;
#endif
    vec4 mainTexel = texture(uMainTex, uv);
    vec4 lit = uColor * mainTexel;
#ifdef CUTOUT
    if (lit.a < uCutoff) discard;
#endif
#ifdef UNLIT
    vec3 col = lit.rgb;
#else
#ifdef OUTLINE
    vec3 n = SurfaceNormal(uv, false);
#else
    vec3 n = SurfaceNormal(uv, true);
#endif
    float grade = 1.0;
    float receive = uReceiveShadowRate;
    float shift = 0.0;
#ifdef SHADE_MASKS
    grade -= uShadingGradeRate * (1.0 - texture(uShadingGradeTex, uv).r);
    receive *= texture(uReceiveShadowTex, uv).r;
    shift = texture(uShadingShiftTex, uv).r * uShadingShiftScale;
#endif
    // The toon step over the light term, darkened by the shading grade, moved by the shift texture.
    float x = (dot(n, uLightDir) * 0.5 + 0.5) * grade * 2.0 - 1.0 + shift;
    float lo = uShadeShift;
    float hi = mix(1.0, uShadeShift, uShadeToony);
    float t = clamp((x - lo) / max(hi - lo, 1e-5), 0.0, 1.0);
    // With no shadow maps, receiving shadow is how much of the shade term a texel takes.
    t = 1.0 - (1.0 - t) * clamp(receive, 0.0, 1.0);
#ifdef SHADE_FROM_MAIN
    vec3 shade = uShadeColor.rgb * mainTexel.rgb;
#else
    vec3 shade = uShadeColor.rgb * texture(uShadeTex, uv).rgb;
#endif
    vec3 lighting = Greyed(uLightColor, uLightColorAttenuation);
    vec3 equalised = 0.5 * (uAmbientSky + uAmbientGround);
    vec3 alongNormal = mix(uAmbientGround, uAmbientSky, 0.5 + 0.5 * n.y);
    vec3 indirect = Greyed(mix(equalised, alongNormal, uIndirectLightIntensity), uLightColorAttenuation);
    vec3 col = min(mix(shade, lit.rgb, t) * lighting + lit.rgb * indirect, lit.rgb);
#ifdef RIM
    vec3 v = normalize(uCameraPos - vWorldPos);
    float rimBase = clamp(1.0 - dot(n, v) + uRimLift, 0.0, 1.0);
    vec3 rim = pow(rimBase, max(uRimFresnelPower, 1e-4)) * uRimColor.rgb;
#ifdef RIM_MAP
    rim *= texture(uRimTex, uv).rgb;
#endif
    col += rim * mix(vec3(1.0), lighting + indirect, uRimLightingMix);
#endif
#ifdef MATCAP
    // The view-space normal's direction across the view picks the matcap texel (up is v = 0).
    vec3 vn = normalize(uView * n);
    vec3 vv = normalize(uView * (uCameraPos - vWorldPos));
    vec3 right = normalize(vec3(-vv.z, 0.0, vv.x));
    vec3 up = cross(right, vv);
    col += uSphereAddColor * texture(uSphereAdd, vec2(dot(right, vn), -dot(up, vn)) * 0.5 + 0.5).rgb;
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

} // namespace Engine::Detail

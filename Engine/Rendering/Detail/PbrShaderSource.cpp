/*
 * Supplies the fragment shader text for metallic-roughness materials: one directional light,
 * ambient light blended from ground to sky, and optional emission, written out as sRGB. The text
 * relies on declarations placed ahead of it, among them vUv, uColor, uMainTexST, SurfaceNormal,
 * LinearToSrgb and fragColor. Defines such as OCCLUSION_MAP switch its optional samplers and terms
 * on, so a define and the uniforms it brings belong together.
 */
#include "Engine/Rendering/Detail/ShaderSources.h"

namespace Engine::Detail {

// glTF metallic-roughness (GGX, height-correlated Smith, Schlick) under the toon shader's light.
// Its light units are the toon shader's too: a white diffuse surface facing a light of 1 shows
// white, so both kinds sit together on one avatar.
std::string_view PbrFragmentSource() {
    // The specular term is multiplied by PI because the diffuse term leaves out its usual division
    // by PI, which keeps the two in proportion. Roughness is held at 0.03 or more: at 0, a2 would
    // be 0 and a normal facing h would make the distribution 0 / 0. Occlusion dims only the
    // ambient terms, not the direct light or emission; a strength of 0.5 and a red value of 0.4
    // give 1 + 0.5 * (0.4 - 1) = 0.7. Alpha is written as 1 unless uAlphaMode is 2.
    return R"GLSL(
uniform vec3 uLightDir;      // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform float uMetallic;
uniform float uRoughness;
#ifdef METALLIC_ROUGHNESS_MAP
uniform sampler2D uMetallicRoughnessTex; // roughness green, metallic blue
#endif
#ifdef OCCLUSION_MAP
uniform sampler2D uOcclusionTex;
uniform float uOcclusionStrength;
#endif
#ifdef EMISSION
uniform sampler2D uEmissionMap;
uniform vec4 uEmissionColor;
#endif

const float PI = 3.14159265359;

vec3 Ambient(vec3 direction) { return mix(uAmbientGround, uAmbientSky, 0.5 + 0.5 * direction.y); }

// The split-sum environment term, fitted analytically (no prefiltered map).
vec3 EnvironmentBrdf(vec3 f0, float roughness, float nv) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
    return f0 * ab.x + ab.y;
}

void main() {
    vec2 uv = vUv * uMainTexST.xy + uMainTexST.zw;
    vec4 base = uColor * texture(uMainTex, uv);
#ifdef CUTOUT
    if (base.a < uCutoff) discard;
#endif
    vec3 n = SurfaceNormal(uv, true);
    float metallic = uMetallic;
    float roughness = uRoughness;
#ifdef METALLIC_ROUGHNESS_MAP
    vec4 mr = texture(uMetallicRoughnessTex, uv);
    roughness *= mr.g;
    metallic *= mr.b;
#endif
    metallic = clamp(metallic, 0.0, 1.0);
    roughness = clamp(roughness, 0.03, 1.0);
    vec3 v = normalize(uCameraPos - vWorldPos);
    float nv = max(dot(n, v), 1e-4);
    vec3 f0 = mix(vec3(0.04), base.rgb, metallic);
    vec3 diffuse = base.rgb * (1.0 - metallic);

    vec3 l = uLightDir;
    vec3 h = normalize(l + v);
    float nl = max(dot(n, l), 0.0);
    float nh = max(dot(n, h), 0.0);
    float vh = max(dot(v, h), 0.0);
    float a2 = roughness * roughness * roughness * roughness;
    float d = nh * nh * (a2 - 1.0) + 1.0;
    float distribution = a2 / (PI * d * d);
    float visibility = 0.5 / max(nl * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nl * nl * (1.0 - a2) + a2), 1e-5);
    vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - vh, 5.0);
    vec3 col = ((1.0 - fresnel) * diffuse + PI * distribution * visibility * fresnel) * uLightColor * nl;

    float occlusion = 1.0;
#ifdef OCCLUSION_MAP
    occlusion += uOcclusionStrength * (texture(uOcclusionTex, uv).r - 1.0);
#endif
    col += (Ambient(n) * diffuse + Ambient(reflect(-v, n)) * EnvironmentBrdf(f0, roughness, nv)) * occlusion;
#ifdef EMISSION
    col += uEmissionColor.rgb * texture(uEmissionMap, uv).rgb;
#endif
    fragColor = vec4(LinearToSrgb(col), uAlphaMode == 2 ? base.a : 1.0);
}
)GLSL";
}

} // namespace Engine::Detail

#include "Engine/Rendering/Detail/ShaderLibrary.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/ShaderSources.h"

#include <string>
#include <vector>

namespace Engine::Detail {

namespace {

constexpr std::array<const char*, static_cast<std::size_t>(Uniform::Count)> uniformNames = {
    "uModel",
    "uNormalMatrix",
    "uViewProj",
    "uBones",
    "uOutlineMode",
    "uOutlineWidth",
    "uOutlineMaxDistance",
    "uMainTex",
    "uMainTexST",
    "uColor",
    "uCutoff",
    "uAlphaMode",
    "uShadeTex",
    "uEmissionMap",
    "uRimTex",
    "uShadeColor",
    "uEmissionColor",
    "uRimColor",
    "uShadeShift",
    "uShadeToony",
    "uRimFresnelPower",
    "uRimLift",
    "uRimLightingMix",
    "uLightDir",
    "uLightColor",
    "uCameraPos",
    "uOutlineColor",
    "uOutlineColorMode",
    "uOutlineLightingMix",
    "uTime",
    "uView",
    "uAmbientSky",
    "uAmbientGround",
    "uReceiveShadowRate",
    "uShadingGradeRate",
    "uShadingShiftScale",
    "uLightColorAttenuation",
    "uIndirectLightIntensity",
    "uBumpScale",
    "uSphereAddColor",
    "uUvAnimation",
    "uMetallic",
    "uRoughness",
    "uOcclusionStrength",
    "uSphereAdd",
    "uNormalMap",
    "uOutlineWidthTex",
    "uUvAnimMask",
    "uShadingGradeTex",
    "uReceiveShadowTex",
    "uShadingShiftTex",
    "uMetallicRoughnessTex",
    "uOcclusionTex",
    "uRect",
    "uUvRect",
    "uTargetSize",
    "uTexture",
    "uProjection",
};

std::string Prologue(ProgramVariant v) {
    struct Define {
        ProgramFeature feature;
        const char* text;
    };
    static constexpr Define defines[] = {
        {FeatureSkinned, "#define SKINNED 1\n"},
        {FeatureCutout, "#define CUTOUT 1\n"},
        {FeatureOutline, "#define OUTLINE 1\n"},
        {FeatureEmission, "#define EMISSION 1\n"},
        {FeatureRim, "#define RIM 1\n"},
        {FeatureNormalMap, "#define NORMAL_MAP 1\n"},
        {FeatureMatcap, "#define MATCAP 1\n"},
        {FeatureUvAnimation, "#define UV_ANIMATION 1\n"},
        {FeatureOutlineWidthMap, "#define OUTLINE_WIDTH_MAP 1\n"},
        {FeatureShadeMasks, "#define SHADE_MASKS 1\n"},
        {FeatureMetallicRoughnessMap, "#define METALLIC_ROUGHNESS_MAP 1\n"},
        {FeatureOcclusionMap, "#define OCCLUSION_MAP 1\n"},
        {FeatureShadeFromMain, "#define SHADE_FROM_MAIN 1\n"},
        {FeatureRimMap, "#define RIM_MAP 1\n"},
    };
    std::string s = "#version 300 es\n";
    if (v.kind == ProgramKind::Unlit) s += "#define UNLIT 1\n";
    if (v.kind == ProgramKind::Pbr) s += "#define PBR 1\n";
    for (const Define& d : defines)
        if (v.Has(d.feature)) s += d.text;
    return s;
}

GlObject Compile(DeviceCore& core, GLenum type, const std::string& source, const char* what) {
    GlObject shader = GlObject::MakeShader(core, type);
    const char* text = source.c_str();
    GL_CALL(glShaderSource(shader.Name(), 1, &text, nullptr));
    GL_CALL(glCompileShader(shader.Name()));
    GLint ok = 0;
    GL_CALL(glGetShaderiv(shader.Name(), GL_COMPILE_STATUS, &ok));
    if (!ok) {
        GLint length = 0;
        GL_CALL(glGetShaderiv(shader.Name(), GL_INFO_LOG_LENGTH, &length));
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
        GL_CALL(glGetShaderInfoLog(shader.Name(), static_cast<GLsizei>(log.size()), nullptr, log.data()));
        throw GraphicsDeviceError(std::string(what) + " shader does not compile: " + log.data());
    }
    return shader;
}

} // namespace

ShaderProgram::ShaderProgram(DeviceCore& core, ProgramVariant variant) {
    std::string_view vs, fs;
    switch (variant.kind) {
    case ProgramKind::Toon:
    case ProgramKind::Unlit:
        vs = SceneVertexSource();
        fs = ToonFragmentSource();
        break;
    case ProgramKind::Pbr:
        vs = SceneVertexSource();
        fs = PbrFragmentSource();
        break;
    case ProgramKind::UiImage:
        vs = UiVertexSource();
        fs = UiFragmentSource();
        break;
    case ProgramKind::Gui:
        vs = GuiVertexSource();
        fs = GuiFragmentSource();
        break;
    }
    std::string prologue = Prologue(variant);
    const bool scene =
        variant.kind == ProgramKind::Toon || variant.kind == ProgramKind::Unlit || variant.kind == ProgramKind::Pbr;
    GlObject vertex = Compile(core, GL_VERTEX_SHADER, prologue + std::string(vs), "vertex");
    GlObject fragment = Compile(
        core, GL_FRAGMENT_SHADER,
        prologue + (scene ? std::string(SceneFragmentCommonSource()) : std::string()) + std::string(fs), "fragment");
    program_ = GlObject::Make(core, GlObjectKind::Program, true);
    GL_CALL(glAttachShader(program_.Name(), vertex.Name()));
    GL_CALL(glAttachShader(program_.Name(), fragment.Name()));
    GL_CALL(glLinkProgram(program_.Name()));
    GLint ok = 0;
    GL_CALL(glGetProgramiv(program_.Name(), GL_LINK_STATUS, &ok));
    if (!ok) {
        GLint length = 0;
        GL_CALL(glGetProgramiv(program_.Name(), GL_INFO_LOG_LENGTH, &length));
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
        GL_CALL(glGetProgramInfoLog(program_.Name(), static_cast<GLsizei>(log.size()), nullptr, log.data()));
        throw GraphicsDeviceError(std::string("shader program does not link: ") + log.data());
    }
    GL_CALL(glDetachShader(program_.Name(), vertex.Name()));
    GL_CALL(glDetachShader(program_.Name(), fragment.Name()));
    for (std::size_t i = 0; i < uniformNames.size(); ++i)
        locations_[i] = GL_RESULT(glGetUniformLocation(program_.Name(), uniformNames[i]));

    // Sampler units never change; set them once.
    core.state.UseProgram(program_.Name());
    auto unit = [&](Uniform u, int value) {
        if (Location(u) >= 0) GL_CALL(glUniform1i(Location(u), value));
    };
    unit(Uniform::MainTex, UnitMain);
    unit(Uniform::ShadeTex, UnitShade);
    unit(Uniform::EmissionMap, UnitEmission);
    unit(Uniform::RimTex, UnitRim);
    unit(Uniform::Bones, UnitBones);
    unit(Uniform::SphereAdd, UnitSphereAdd);
    unit(Uniform::NormalMap, UnitNormal);
    unit(Uniform::OutlineWidthTex, UnitOutlineWidth);
    unit(Uniform::UvAnimMask, UnitUvAnimMask);
    unit(Uniform::ShadingGradeTex, UnitShadingGrade);
    unit(Uniform::ReceiveShadowTex, UnitReceiveShadow);
    unit(Uniform::ShadingShiftTex, UnitShadingShift);
    unit(Uniform::MetallicRoughnessTex, UnitMetallicRoughness);
    unit(Uniform::OcclusionTex, UnitOcclusion);
    unit(Uniform::Texture, UnitMain);
}

ShaderProgram& ShaderLibrary::Get(ProgramVariant variant) {
    auto& slot = programs_[variant.Key()];
    if (!slot) {
        try {
            slot = std::make_unique<ShaderProgram>(core_, variant);
        } catch (...) {
            programs_.erase(variant.Key());
            throw;
        }
    }
    return *slot;
}

int ShaderLibrary::WarmUp(const Material& material, bool skinned, bool hasTangents) {
    int made = 0;
    for (const bool outline : {false, true}) {
        if (outline && !HasOutline(material)) continue;
        const ProgramVariant variant = VariantFor(material, skinned, hasTangents, outline);
        if (Has(variant)) continue;
        Get(variant);
        ++made;
    }
    return made;
}

} // namespace Engine::Detail

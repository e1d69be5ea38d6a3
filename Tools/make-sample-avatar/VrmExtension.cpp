/*
 * Builds the root VRM 0.x extension object from an AvatarModel, section by section, with no state
 * kept between calls. The model already holds this format's preset names, percent weights and
 * gamma colours, so values mostly pass through with nothing but Tidy applied. Two things are
 * converted: offsets switch handedness, and bone indices become node indices by adding
 * firstBoneNode. Sections refer to one another by position or by name, so the order of meshes,
 * materials and collider groups has to match the model, and material names have to stay the same
 * throughout.
 */
#include "VrmExtension.h"

#include <cmath>

#include "Materials.h"
#include "Tidy.h"

namespace SampleAvatar {

using nlohmann::json;

namespace {

// Serves colours and texture transforms alike. Colours are written in gamma space as the model has
// them; the linear conversion belongs to VRM 1.0 alone.
json Vec4(const glm::vec4& v) { return json::array({Tidy(v.x), Tidy(v.y), Tidy(v.z), Tidy(v.w)}); }
// Collider offsets, gravity and the first-person offset are stored in left-handed axes.
json LeftHanded(const glm::vec3& v) { return {{"x", Tidy(v.x)}, {"y", Tidy(v.y)}, {"z", Tidy(-v.z)}}; }

// The texture index of -1 means that the avatar has no thumbnail.
json Meta() {
    return {{"title", "Sample Avatar"},
            {"version", "1.0"},
            {"author", "make-sample-avatar"},
            {"contactInformation", ""},
            {"reference", ""},
            {"texture", -1},
            {"allowedUserName", "Everyone"},
            {"violentUssageName", "Allow"},
            {"sexualUssageName", "Disallow"},
            {"commercialUssageName", "Allow"},
            {"otherPermissionUrl", ""},
            {"licenseName", "CC0"},
            {"otherLicenseUrl", ""}};
}

// VRM 0.x lists the bones as records instead of keying them by name. Skipped bones still advance
// i, since they have nodes of their own and the following indices depend on them.
json Humanoid(const Skeleton& skeleton, int firstBoneNode) {
    json bones = json::array();
    for (size_t i = 0; i < skeleton.Bones().size(); ++i) {
        const Bone& b = skeleton.Bones()[i];
        if (b.humanBone.empty()) continue;
        bones.push_back(
            {{"bone", b.humanBone}, {"node", firstBoneNode + static_cast<int>(i)}, {"useDefaultValues", true}});
    }
    return {{"humanBones", bones},  {"armStretch", 0.05},   {"legStretch", 0.05},
            {"upperArmTwist", 0.5}, {"lowerArmTwist", 0.5}, {"upperLegTwist", 0.5},
            {"lowerLegTwist", 0.5}, {"feetSpacing", 0.0},   {"hasTranslationDoF", false}};
}

// The curve holds two keyframes of time, value, incoming and outgoing tangent: (0, 0, 0, 1) and
// (1, 1, 1, 0). Leaving and arriving with slope 1 makes it a straight line. Both axes are
// normalised, so with xRange 30 a gaze of 15 degrees gives a weight of 0.5.
json LookCurve(double degrees) {
    return {{"curve", {0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0}}, {"xRange", degrees}, {"yRange", 1.0}};
}

json FirstPerson(const AvatarModel& model, int firstBoneNode) {
    json annotations = json::array();
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        // These annotations refer to the mesh itself, so i is used without a node base.
        annotations.push_back({{"mesh", static_cast<int>(i)}, {"firstPersonFlag", model.meshes[i].firstPersonFlag}});
    }
    // LeftHanded flips the offset's z, so -0.07 is stored as 0.07.
    return {{"firstPersonBone", firstBoneNode + model.skeleton.Find("Head")},
            // Between the eyes, relative to the head bone.
            {"firstPersonBoneOffset", LeftHanded({0.0f, 0.12f, -0.07f})},
            {"meshAnnotations", annotations},
            // Gaze drives the look presets, reaching full weight at these angles.
            {"lookAtTypeName", "BlendShape"},
            {"lookAtHorizontalInner", LookCurve(30.0)},
            {"lookAtHorizontalOuter", LookCurve(30.0)},
            {"lookAtVerticalDown", LookCurve(25.0)},
            {"lookAtVerticalUp", LookCurve(25.0)}};
}

// Weights stay on the 0 to 100 scale of this format. Material values find their target by name, so
// v.material has to equal the name written in materialProperties. A group without binds or values
// is still written, with empty lists.
json BlendShapeMaster(const AvatarModel& model) {
    json groups = json::array();
    for (const auto& g : model.blendGroups) {
        json binds = json::array();
        for (const auto& b : g.binds)
            binds.push_back({{"mesh", b.mesh}, {"index", b.index}, {"weight", Tidy(b.weight)}});
        json values = json::array();
        for (const auto& v : g.materialValues) {
            values.push_back(
                {{"materialName", v.material}, {"propertyName", v.property}, {"targetValue", Vec4(v.target)}});
        }
        groups.push_back({{"name", g.name},
                          {"presetName", g.preset},
                          {"binds", binds},
                          {"materialValues", values},
                          {"isBinary", false}});
    }
    return {{"blendShapeGroups", groups}};
}

// One entry is written per spring group, listing just its root bones; a VRM 0.x reader finds the
// bones below them through the node hierarchy. The key "stiffiness" is the format's own spelling,
// and readers would not find the value under a corrected one. A center of -1 means none, so the
// swing is simulated in world space.
json SecondaryAnimation(const AvatarModel& model, int firstBoneNode) {
    json groups = json::array();
    for (const auto& s : model.springs) {
        json bones = json::array();
        for (int b : s.roots) bones.push_back(firstBoneNode + b);
        groups.push_back({{"comment", s.comment},
                          {"stiffiness", Tidy(s.stiffness)},
                          {"gravityPower", Tidy(s.gravityPower)},
                          {"gravityDir", {{"x", 0.0}, {"y", -1.0}, {"z", 0.0}}},
                          {"dragForce", Tidy(s.dragForce)},
                          {"center", -1},
                          {"hitRadius", Tidy(s.hitRadius)},
                          {"bones", bones},
                          {"colliderGroups", s.colliderGroups}});
    }
    // Collider groups go out in model order, one for one, because the springs' colliderGroups
    // refer to them by position. Dropping an entry without spheres would shift the later indices.
    json colliders = json::array();
    for (const auto& c : model.colliders) {
        json spheres = json::array();
        for (const auto& sphere : c.spheres)
            spheres.push_back({{"offset", LeftHanded(sphere.offset)}, {"radius", Tidy(sphere.radius)}});
        colliders.push_back({{"node", firstBoneNode + c.bone}, {"colliders", spheres}});
    }
    return {{"boneGroups", groups}, {"colliderGroups", colliders}};
}

// Writes the material as the Unity shader's raw properties. The same choice appears in several
// places that have to agree: cutout sets the render queue, _ALPHATEST_ON, _BlendMode and
// RenderType, while an outline sets two keywords and _OutlineWidthMode. A new mode has to be added
// to all of them.
json Mtoon(const MaterialLook& m, int texture) {
    const bool outline = m.outlineWidth > 0.0f;
    // Offset (0, 0) and scale (1, 1), the identity transform, shared by all texture slots,
    // including those without a texture.
    const json st = json::array({0.0, 0.0, 1.0, 1.0});
    json keywords = json::object();
    if (outline) {
        keywords["MTOON_OUTLINE_WIDTH_WORLD"] = true;
        keywords["MTOON_OUTLINE_COLOR_FIXED"] = true;
    }
    if (m.cutout) keywords["_ALPHATEST_ON"] = true;
    // Queue 2450 is Unity's alpha-test queue, drawn after opaque geometry at 2000. Blend factors
    // of one and zero overwrite the target, as fits both modes. The surface culls its back faces
    // and the outline hull its front faces, so the hull shows just as a rim around the body. Base
    // and shade use the same texture, so shadows keep its pattern and differ by colour.
    return {{"name", m.name},
            {"shader", m.shader},
            {"renderQueue", m.cutout ? 2450 : 2000},
            {"floatProperties",
             {{"_Cutoff", 0.5},
              {"_BumpScale", 1.0},
              {"_ReceiveShadowRate", 1.0},
              {"_ShadingGradeRate", 1.0},
              {"_ShadeShift", Tidy(m.shadeShift)},
              {"_ShadeToony", Tidy(m.shadeToony)},
              {"_LightColorAttenuation", 0.0},
              {"_IndirectLightIntensity", 0.1},
              {"_RimLightingMix", 0.0},
              {"_RimFresnelPower", 1.0},
              {"_RimLift", 0.0},
              {"_OutlineWidth", Tidy(m.outlineWidth)},
              {"_OutlineScaledMaxDistance", 1.0},
              {"_OutlineLightingMix", 1.0},
              {"_UvAnimScrollX", 0.0},
              {"_UvAnimScrollY", 0.0},
              {"_UvAnimRotation", 0.0},
              {"_MToonVersion", 38.0},
              {"_DebugMode", 0.0},
              {"_BlendMode", m.cutout ? 1.0 : 0.0},
              {"_OutlineWidthMode", outline ? 1.0 : 0.0},
              {"_OutlineColorMode", 0.0},
              {"_CullMode", 2.0},
              {"_OutlineCullMode", 1.0},
              {"_SrcBlend", 1.0},
              {"_DstBlend", 0.0},
              {"_ZWrite", 1.0}}},
            {"vectorProperties",
             {{"_Color", Vec4(m.color)},
              {"_ShadeColor", Vec4(m.shadeColor)},
              {"_MainTex", st},
              {"_ShadeTexture", st},
              {"_BumpMap", st},
              {"_ReceiveShadowTexture", st},
              {"_ShadingGradeTexture", st},
              {"_RimTexture", st},
              {"_SphereAdd", st},
              {"_EmissionMap", st},
              {"_OutlineWidthTexture", st},
              {"_UvAnimMaskTexture", st},
              {"_EmissionColor", json::array({0.0, 0.0, 0.0, 1.0})},
              {"_RimColor", Vec4(m.rimColor)},
              {"_OutlineColor", Vec4(m.outlineColor)}}},
            {"textureProperties", {{"_MainTex", texture}, {"_ShadeTexture", texture}}},
            {"keywordMap", keywords},
            {"tagMap", {{"RenderType", m.cutout ? "TransparentCutout" : "Opaque"}}}};
}

// An unlit material carries just its texture and, when it is cut out, the alpha threshold. The
// queue and RenderType follow cutout in the same way as in Mtoon.
json Unlit(const MaterialLook& m, int texture) {
    json floats = json::object();
    if (m.cutout) floats["_Cutoff"] = 0.5;
    return {{"name", m.name},
            {"shader", m.shader},
            {"renderQueue", m.cutout ? 2450 : 2000},
            {"floatProperties", floats},
            {"vectorProperties", {{"_MainTex", json::array({0.0, 0.0, 1.0, 1.0})}}},
            {"textureProperties", {{"_MainTex", texture}}},
            {"keywordMap", json::object()},
            {"tagMap", {{"RenderType", m.cutout ? "TransparentCutout" : "Opaque"}}}};
}

} // namespace

// The shader name has to match exactly to get the MToon properties; anything else is written as
// unlit under its own shader name.
json VrmExtension(const AvatarModel& model, int firstBoneNode) {
    json materials = json::array();
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const auto& m = model.materials[i];
        // Textures are stored one per material in the same order, so the material's index is also
        // its texture's.
        const int texture = static_cast<int>(i);
        materials.push_back(m.shader == "VRM/MToon" ? Mtoon(m, texture) : Unlit(m, texture));
    }
    return {{"exporterVersion", "make-sample-avatar 1.0"},
            {"specVersion", "0.0"},
            {"meta", Meta()},
            {"humanoid", Humanoid(model.skeleton, firstBoneNode)},
            {"firstPerson", FirstPerson(model, firstBoneNode)},
            {"blendShapeMaster", BlendShapeMaster(model)},
            {"secondaryAnimation", SecondaryAnimation(model, firstBoneNode)},
            {"materialProperties", materials}};
}

} // namespace SampleAvatar

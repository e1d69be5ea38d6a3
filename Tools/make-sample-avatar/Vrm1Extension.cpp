/*
 * Turns an AvatarModel, whose names, units, colours and facing follow VRM 0.x, into the JSON of
 * VRM 1.0's root and per-material extensions. SpringChains comes first: it walks the skeleton from
 * each spring root and works out where the chain's tail belongs. The caller then creates the tail
 * nodes, stores their indices in tailNode and hands the chains to BuildVrm1Extensions, which
 * writes those indices as they stand. Node numbers are computed from the two base indices, never
 * looked up, so bones and meshes must sit on consecutive nodes in model order.
 */
#include "Vrm1Extension.h"

#include <cmath>
#include <map>

#include <glm/geometric.hpp>

#include "Tidy.h"

namespace SampleAvatar {

using nlohmann::json;

namespace {

// VRM 0.x leaf bones swing toward a virtual tail this far beyond them.
constexpr float leafTailLength = 0.07f;

json Vec3(glm::vec3 v) { return json::array({Tidy(v.x), Tidy(v.y), Tidy(v.z)}); }
// Alpha is coverage rather than a colour, so it bypasses the gamma curve that the other three
// channels go through.
json Color4(glm::vec4 c) {
    const glm::vec3 l = LinearColor(glm::vec3(c));
    return json::array({Tidy(l.x), Tidy(l.y), Tidy(l.z), Tidy(c.w)});
}
json Color3(glm::vec4 c) { return Vec3(LinearColor(glm::vec3(c))); }

// VRM 1.0 counts thumb joints from the metacarpal: 0.x proximal is 1.0 metacarpal, and so on.
std::string Vrm1BoneName(const std::string& name) {
    // Each test compares the name that came in, so the two renames cannot chain:
    // leftThumbIntermediate becomes leftThumbProximal and stops there, without going on to
    // leftThumbMetacarpal.
    for (const char* side : {"left", "right"}) {
        const std::string thumb = std::string(side) + "Thumb";
        if (name == thumb + "Proximal") return thumb + "Metacarpal";
        if (name == thumb + "Intermediate") return thumb + "Proximal";
    }
    // Thumb distal bones and all bones outside the thumbs have the same name in both versions.
    return name;
}

json Meta() {
    return {{"name", "Sample Avatar"},
            {"version", "1.0"},
            {"authors", {"make-sample-avatar"}},
            {"licenseUrl", "https://vrm.dev/licenses/1.0/"},
            {"avatarPermission", "everyone"},
            {"allowExcessivelyViolentUsage", true},
            {"allowExcessivelySexualUsage", false},
            {"commercialUsage", "corporation"},
            {"allowPoliticalOrReligiousUsage", false},
            {"allowAntisocialOrHateUsage", false},
            {"creditNotation", "unnecessary"},
            {"allowRedistribution", true},
            {"modification", "allowModificationRedistribution"}};
}

// VRM 1.0 keys the bones by name, where 0.x has a list. Two bones with the same human bone name
// would therefore collapse into one entry, the later one winning. Bones without a human bone are
// left out but still count in i, because they occupy a node too.
json Humanoid(const Skeleton& skeleton, int firstBoneNode) {
    json bones = json::object();
    for (size_t i = 0; i < skeleton.Bones().size(); ++i) {
        const Bone& b = skeleton.Bones()[i];
        if (!b.humanBone.empty()) bones[Vrm1BoneName(b.humanBone)] = {{"node", firstBoneNode + static_cast<int>(i)}};
    }
    return {{"humanBones", bones}};
}

// VRM 1.0 annotates nodes where 0.x annotates meshes, hence the node base. A flag outside the
// table makes at() throw std::out_of_range, so an unknown value stops the export instead of
// reaching the file.
json FirstPerson(const AvatarModel& model, int firstMeshNode) {
    static const std::map<std::string, std::string> types{{"Auto", "auto"},
                                                          {"Both", "both"},
                                                          {"ThirdPersonOnly", "thirdPersonOnly"},
                                                          {"FirstPersonOnly", "firstPersonOnly"}};
    json annotations = json::array();
    for (size_t i = 0; i < model.meshes.size(); ++i)
        annotations.push_back(
            {{"node", firstMeshNode + static_cast<int>(i)}, {"type", types.at(model.meshes[i].firstPersonFlag)}});
    return {{"meshAnnotations", annotations}};
}

// Gaze drives the look expressions rather than eye bones. Each range maps 0 to its maximum angle
// onto weight 0 to 1 and clamps beyond it: looking 15 degrees sideways gives 15 / 30 = 0.5, and 40
// degrees gives 1.
json LookAt() {
    auto range = [](double degrees) { return json{{"inputMaxValue", degrees}, {"outputScale", 1.0}}; };
    return {{"type", "expression"},
            // Between the eyes, relative to the head bone.
            {"offsetFromHeadBone", Vec3(TurnToFacePlusZ({0.0f, 0.12f, -0.07f}))},
            {"rangeMapHorizontalInner", range(30.0)},
            {"rangeMapHorizontalOuter", range(30.0)},
            {"rangeMapVerticalDown", range(25.0)},
            {"rangeMapVerticalUp", range(25.0)}};
}

// VRM 0.x binds name their material, VRM 1.0 binds give its index. The first match wins, so
// material names have to be unique for a bind to reach the right one. A name that matches nothing
// throws, since an invented index would recolour another material.
int MaterialIndex(const AvatarModel& model, const std::string& name) {
    for (size_t i = 0; i < model.materials.size(); ++i)
        if (model.materials[i].name == name) return static_cast<int>(i);
    throw std::logic_error("no material named " + name);
}

// Converts each blend group to an expression, filed under its 1.0 preset name if it has one and
// under custom otherwise. Groups that end up with the same key replace one another, the last one
// staying.
json Expressions(const AvatarModel& model, int firstMeshNode) {
    static const std::map<std::string, std::string> presets{{"neutral", "neutral"},
                                                            {"a", "aa"},
                                                            {"i", "ih"},
                                                            {"u", "ou"},
                                                            {"e", "ee"},
                                                            {"o", "oh"},
                                                            {"blink", "blink"},
                                                            {"blink_l", "blinkLeft"},
                                                            {"blink_r", "blinkRight"},
                                                            {"joy", "happy"},
                                                            {"angry", "angry"},
                                                            {"sorrow", "sad"},
                                                            {"fun", "relaxed"},
                                                            {"lookup", "lookUp"},
                                                            {"lookdown", "lookDown"},
                                                            {"lookleft", "lookLeft"},
                                                            {"lookright", "lookRight"}};
    json preset = json::object();
    json custom = json::object();
    for (const auto& g : model.blendGroups) {
        json e = {{"isBinary", false}};
        json morphs = json::array();
        // Model weights run from 0 to 100 and VRM 1.0 weights from 0 to 1, so 75 is written as
        // 0.75. The bind names the mesh's node, not the mesh.
        for (const auto& b : g.binds)
            morphs.push_back(
                {{"node", firstMeshNode + b.mesh}, {"index", b.index}, {"weight", Tidy(b.weight / 100.0f)}});
        if (!morphs.empty()) e["morphTargetBinds"] = morphs;
        json colors = json::array();
        json transforms = json::array();
        // One 0.x list feeds two 1.0 lists, split by property name. For a texture target of (0.5,
        // 0.5, 0.25, 0.5) the scale stays (0.5, 0.5) and the offset becomes (0.25, 1 - 0.5 - 0.5 =
        // 0). The identity (1, 1, 0, 0) keeps a zero offset, as 1 - 0 - 1 = 0.
        for (const auto& v : g.materialValues) {
            const int material = MaterialIndex(model, v.material);
            if (v.property == "_Color") {
                colors.push_back({{"material", material}, {"type", "color"}, {"targetValue", Color4(v.target)}});
            } else if (v.property == "_MainTex_ST") {
                // (scale, offset) in bottom-left UVs to KHR_texture_transform's top-left ones.
                transforms.push_back({{"material", material},
                                      {"scale", {Tidy(v.target.x), Tidy(v.target.y)}},
                                      {"offset", {Tidy(v.target.z), Tidy(1.0f - v.target.w - v.target.y)}}});
            } else {
                // Any other property has no counterpart here; throwing keeps an expression from
                // silently losing part of its effect.
                throw std::logic_error("no VRM 1.0 bind for " + v.property);
            }
        }
        if (!colors.empty()) e["materialColorBinds"] = colors;
        if (!transforms.empty()) e["textureTransformBinds"] = transforms;
        // While the face shows an emotion the automatic blinks still close the eyes, as in VRM 0.x.
        e["overrideBlink"] = "none";
        e["overrideLookAt"] = "none";
        e["overrideMouth"] = "none";
        // VRM 0.x has no surprised preset, so that group is recognised by its own name once the
        // preset lookup has failed.
        const auto known = presets.find(g.preset);
        if (known != presets.end()) preset[known->second] = e;
        else if (g.name == "Surprised") preset["surprised"] = e;
        else custom[g.name] = e;
    }
    json out = {{"preset", preset}};
    if (!custom.empty()) out["custom"] = custom;
    return out;
}

// VRM 1.0 keeps all colliders in one flat list and lets groups refer to them by index. A member's
// index is the list size just before its collider is appended: groups of two and one spheres get
// [0, 1] and [2]. One group is written per model collider entry, in order, so the group indices
// held by the springs stay valid.
json SpringBone(const AvatarModel& model, int firstBoneNode, const std::vector<SpringChain>& chains) {
    json colliders = json::array();
    json groups = json::array();
    for (const auto& c : model.colliders) {
        json members = json::array();
        for (const auto& s : c.spheres) {
            members.push_back(static_cast<int>(colliders.size()));
            colliders.push_back(
                {{"node", firstBoneNode + c.bone},
                 {"shape", {{"sphere", {{"offset", Vec3(TurnToFacePlusZ(s.offset))}, {"radius", Tidy(s.radius)}}}}}});
        }
        groups.push_back({{"name", model.skeleton.BoneAt(c.bone).name}, {"colliders", members}});
    }
    json springs = json::array();
    // A 1.0 spring is a single chain of joints, so a group with three roots becomes three springs
    // that repeat the same name, settings and collider groups.
    for (const auto& chain : chains) {
        const SpringGroup& g = model.springs[static_cast<size_t>(chain.group)];
        json joints = json::array();
        // VRM 1.0 stores the settings on each joint, so the group's values are copied to all of
        // them. Gravity points straight down, which a half turn about Y leaves unchanged, so it
        // needs no TurnToFacePlusZ.
        auto joint = [&](int node) {
            return json{{"node", node},
                        {"hitRadius", Tidy(g.hitRadius)},
                        {"stiffness", Tidy(g.stiffness)},
                        {"gravityPower", Tidy(g.gravityPower)},
                        {"gravityDir", json::array({0.0, -1.0, 0.0})},
                        {"dragForce", Tidy(g.dragForce)}};
        };
        for (int b : chain.bones) joints.push_back(joint(firstBoneNode + b));
        // The tail closes the chain and gives the last real bone something to swing toward.
        // tailNode must have been set by now; its default of -1 would go into the file as a node
        // index.
        joints.push_back(joint(chain.tailNode));
        springs.push_back({{"name", g.comment}, {"joints", joints}, {"colliderGroups", g.colliderGroups}});
    }
    return {{"specVersion", "1.0"}, {"colliders", colliders}, {"colliderGroups", groups}, {"springs", springs}};
}

// The 0.x band [shift, mix(1, shift, toony)] of N.L as VRM 1.0's [-1 + toony - shift, 1 - toony - shift].
void ShadingBand(float shadeShift, float shadeToony, float& shift, float& toony) {
    // Setting the 1.0 band's ends equal to lo and hi and then adding and subtracting the two
    // equations gives both results. With shadeShift 0 and shadeToony 0.9, lo is 0 and hi is 0.1,
    // so toony is 0.95 and shift is -0.05. Put back, -1 + 0.95 + 0.05 = 0 and 1 - 0.95 + 0.05 =
    // 0.1.
    const float lo = shadeShift;
    const float hi = 1.0f - shadeToony * (1.0f - shadeShift);
    toony = 1.0f - (hi - lo) / 2.0f;
    shift = -(lo + hi) / 2.0f;
}

// Any shader other than MToon is written as unlit, without further settings. For MToon the shade
// multiplies the same texture as the lit side, so the pattern carries on into the shadow.
json Material(const MaterialLook& m, int texture) {
    if (m.shader != "VRM/MToon") return {{"KHR_materials_unlit", json::object()}};
    float shift = 0.0f, toony = 0.0f;
    ShadingBand(m.shadeShift, m.shadeToony, shift, toony);
    json mtoon = {{"specVersion", "1.0"},
                  {"shadeColorFactor", Color3(m.shadeColor)},
                  {"shadeMultiplyTexture", {{"index", texture}}},
                  {"shadingShiftFactor", Tidy(shift)},
                  {"shadingToonyFactor", Tidy(toony)},
                  {"giEqualizationFactor", 0.9},
                  {"parametricRimColorFactor", Color3(m.rimColor)},
                  {"parametricRimFresnelPowerFactor", 1.0},
                  {"parametricRimLiftFactor", 0.0},
                  {"rimLightingMixFactor", 0.0},
                  // A fixed outline colour: none of the surface's lighting mixed in.
                  {"outlineColorFactor", Color3(m.outlineColor)},
                  {"outlineLightingMixFactor", 0.0}};
    // Without these two keys the outline mode falls back to none, so a width of zero draws no
    // outline. A width of 0.1 becomes 0.001.
    if (m.outlineWidth > 0.0f) {
        mtoon["outlineWidthMode"] = "worldCoordinates";
        mtoon["outlineWidthFactor"] = Tidy(m.outlineWidth / 100.0f); // centimetres to metres
    }
    return {{"VRMC_materials_mtoon", mtoon}};
}

} // namespace

// The sRGB decoding curve, applied per channel: 0.5 becomes about 0.214. Values near black, and
// negative ones, take the straight piece, so pow never gets a negative base.
glm::vec3 LinearColor(glm::vec3 gamma) {
    auto channel = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return {channel(gamma.x), channel(gamma.y), channel(gamma.z)};
}

// Yields one chain per root, in group order. VRM 0.x files name just the roots and leave the bones
// below implied; VRM 1.0 needs them spelled out. tailNode is still unset in the result.
std::vector<SpringChain> SpringChains(const AvatarModel& model) {
    const auto& bones = model.skeleton.Bones();
    std::vector<SpringChain> chains;
    for (size_t g = 0; g < model.springs.size(); ++g) {
        for (int root : model.springs[g].roots) {
            SpringChain chain{static_cast<int>(g), {root}, glm::vec3(0.0f)};
            // Hair chains do not branch: follow the one child down to the end.
            for (;;) {
                // The list is scanned in full for a bone whose parent is the chain's current end.
                // If there were several, the one with the highest index would be followed. The
                // walk ends at a bone without children, which relies on the parent links having no
                // cycle.
                int child = -1;
                for (size_t b = 0; b < bones.size(); ++b)
                    if (bones[b].parent == chain.bones.back()) child = static_cast<int>(b);
                if (child < 0) break;
                chain.bones.push_back(child);
            }
            // The tail continues the direction of the last segment: a bone 0.1 straight below its
            // parent gets the offset (0, -0.07, 0). A bone without a parent, or one at its
            // parent's position, has no direction, and dividing by its zero length would give NaN,
            // so its tail hangs straight down. The offset keeps the 0.x facing.
            const Bone& last = model.skeleton.BoneAt(chain.bones.back());
            const glm::vec3 along =
                last.parent < 0 ? glm::vec3(0.0f) : last.position - model.skeleton.BoneAt(last.parent).position;
            const float length = glm::length(along);
            chain.tailOffset = (length > 1e-6f ? along / length : glm::vec3(0.0f, -1.0f, 0.0f)) * leafTailLength;
            chains.push_back(std::move(chain));
        }
    }
    return chains;
}

Vrm1Extensions BuildVrm1Extensions(const AvatarModel& model, int firstBoneNode, int firstMeshNode,
                                   const std::vector<SpringChain>& chains) {
    Vrm1Extensions out;
    out.root["VRMC_vrm"] = {{"specVersion", "1.0"},
                            {"meta", Meta()},
                            {"humanoid", Humanoid(model.skeleton, firstBoneNode)},
                            {"firstPerson", FirstPerson(model, firstMeshNode)},
                            {"lookAt", LookAt()},
                            {"expressions", Expressions(model, firstMeshNode)}};
    out.root["VRMC_springBone"] = SpringBone(model, firstBoneNode, chains);
    // Entry i belongs to material i, and the same number serves as the texture index, so textures
    // must be stored in material order.
    for (size_t i = 0; i < model.materials.size(); ++i)
        out.materials.push_back(Material(model.materials[i], static_cast<int>(i)));
    return out;
}

} // namespace SampleAvatar

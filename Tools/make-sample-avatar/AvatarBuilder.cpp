/*
 * Assembles the sample character into one AvatarModel by running the head, face, body and hair
 * builders over a shared skeleton and adding materials, textures, expressions and spring physics.
 * The parts refer to one another by position or by name: expressions use mesh and morph target
 * indices and material names, and springs use collider group indices. The order in which
 * BuildAvatar fills its lists is therefore part of the result. The list of face target names goes
 * both into the Face mesh and into the expressions, which keeps their indices in step.
 */
#include "AvatarBuilder.h"

#include <algorithm>
#include <stdexcept>

#include "BodyBuilder.h"
#include "FaceBuilder.h"
#include "HairBuilder.h"
#include "HumanoidSkeleton.h"
#include "Materials.h"
#include "Proportions.h"
#include "Textures.h"

namespace SampleAvatar {

namespace P = Proportions;

namespace {

// Position of the Face mesh in AvatarModel::meshes. BuildAvatar must push that mesh first, or the
// expressions would drive another mesh.
constexpr int faceMesh = 0;

// Entries are placed by their material constant, so the order of the assignments is free. The
// names "Cheek" and "EyeIris" are repeated as strings in BlendGroups and must be renamed together
// with it.
std::vector<MaterialLook> Materials() {
    std::vector<MaterialLook> m(MaterialCount);
    m[SkinMaterial] = {.name = "Skin",
                       .shader = "VRM/MToon",
                       .shadeColor = {0.96f, 0.76f, 0.74f, 1.0f},
                       .shadeShift = -0.05f,
                       .shadeToony = 0.95f,
                       .outlineWidth = 0.15f,
                       .outlineColor = {0.55f, 0.33f, 0.3f, 1.0f}};
    m[ClothesMaterial] = {.name = "Clothes",
                          .shader = "VRM/MToon",
                          .shadeColor = {0.74f, 0.76f, 0.9f, 1.0f},
                          .shadeToony = 0.9f,
                          .outlineWidth = 0.2f,
                          .outlineColor = {0.15f, 0.15f, 0.25f, 1.0f}};
    m[HairMaterial] = {.name = "Hair",
                       .shader = "VRM/MToon",
                       .shadeColor = {0.8f, 0.56f, 0.7f, 1.0f},
                       .shadeShift = 0.05f,
                       .shadeToony = 0.9f,
                       .outlineWidth = 0.2f,
                       .outlineColor = {0.45f, 0.2f, 0.32f, 1.0f},
                       .rimColor = {0.16f, 0.1f, 0.12f, 1.0f}};
    m[EyeWhiteMaterial] = {.name = "EyeWhite", .shader = "VRM/UnlitTexture"};
    // Clamping matters here because the gaze expressions shift this texture's coordinates; with
    // repeat, the opposite edge of the picture could slide into view.
    m[EyeIrisMaterial] = {.name = "EyeIris", .shader = "VRM/UnlitCutout", .cutout = true, .clampTexture = true};
    m[FaceLineMaterial] = {.name = "FaceLine", .shader = "VRM/MToon", .shadeColor = {0.9f, 0.9f, 0.9f, 1.0f}};
    m[MouthMaterial] = {
        .name = "Mouth", .shader = "VRM/MToon", .shadeColor = {0.85f, 0.8f, 0.8f, 1.0f}, .clampTexture = true};
    // Invisible until the joy expression raises its alpha past the cutoff.
    m[CheekMaterial] = {.name = "Cheek",
                        .shader = "VRM/MToon",
                        .color = {1.0f, 1.0f, 1.0f, 0.0f},
                        .shadeColor = {1.0f, 0.92f, 0.92f, 1.0f},
                        .cutout = true,
                        .clampTexture = true};
    return m;
}

// The order of the pushes must follow the material constants, since a texture is matched to its
// material by index alone. A scale of 2 gives an iris of 256 and a mouth of 128, while the three
// big surfaces switch to 2048 once and stay there for larger scales.
std::vector<Image> AvatarTextures(const AvatarOptions& o) {
    const int k = o.textureScale;
    std::vector<Image> t;
    // The large variant gets full 2048 pictures for the three big surfaces.
    t.push_back(Textures::Skin(k > 1 ? 2048 : 64));
    t.push_back(Textures::Clothes(k > 1 ? 2048 : 1024));
    t.push_back(Textures::Hair(k > 1 ? 2048 : 256));
    t.push_back(Textures::EyeWhite(32 * k));
    t.push_back(Textures::Iris(128 * k));
    t.push_back(Textures::FaceLine(32 * k));
    t.push_back(Textures::Mouth(64 * k));
    t.push_back(Textures::Cheek(64 * k));
    return t;
}

// Turns a target name into its position, which is the morph index stored in a bind. A name that is
// absent is a mistake in the program, not in the input, hence logic_error.
int TargetIndex(const std::vector<std::string>& names, const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) throw std::logic_error("missing face target " + name);
    return static_cast<int>(it - names.begin());
}

std::vector<BlendGroup> BlendGroups(const std::vector<std::string>& targets) {
    // Builds an expression that drives one face morph at full weight, 100 on the 0 to 100 scale.
    auto bound = [&](const char* name, const char* preset, const char* target) {
        return BlendGroup{name, preset, {{faceMesh, TargetIndex(targets, target), 100.0f}}, {}};
    };
    std::vector<BlendGroup> g;
    // Neutral has no binds, so it leaves the face in its base shape.
    g.push_back({"Neutral", "neutral", {}, {}});
    g.push_back(bound("A", "a", "Mouth_A"));
    g.push_back(bound("I", "i", "Mouth_I"));
    g.push_back(bound("U", "u", "Mouth_U"));
    g.push_back(bound("E", "e", "Mouth_E"));
    g.push_back(bound("O", "o", "Mouth_O"));
    g.push_back(bound("Blink", "blink", "Eyes_Closed"));
    g.push_back(bound("Blink_L", "blink_l", "Eye_Closed_L"));
    g.push_back(bound("Blink_R", "blink_r", "Eye_Closed_R"));
    BlendGroup joy = bound("Joy", "joy", "Face_Joy");
    // Joy is the one expression here that joins a morph with a material change: alpha goes from
    // the 0 set in Materials to 1, which reveals the cheeks.
    joy.materialValues.push_back({"Cheek", "_Color", {1.0f, 1.0f, 1.0f, 1.0f}});
    g.push_back(joy);
    g.push_back(bound("Angry", "angry", "Face_Angry"));
    g.push_back(bound("Sorrow", "sorrow", "Face_Sorrow"));
    g.push_back(bound("Fun", "fun", "Face_Fun"));
    // Gaze slides the iris picture inside the eye opening, which clips it like the lids would.
    // _MainTex_ST is (scale, offset) in bottom-left UVs; the iris picture's u grows towards +X.
    auto look = [](const char* name, const char* preset, float du, float dv) {
        // The offset is added to the sampling position, so the picture moves the opposite way.
        // With dv = -0.09 a point samples 0.09 lower in the picture, and the iris appears higher;
        // a positive du moves it towards -X.
        return BlendGroup{name, preset, {}, {{"EyeIris", "_MainTex_ST", {1.0f, 1.0f, du, dv}}}};
    };
    g.push_back(look("LookUp", "lookup", 0.0f, -0.09f));
    g.push_back(look("LookDown", "lookdown", 0.0f, 0.09f));
    g.push_back(look("LookLeft", "lookleft", 0.15f, 0.0f));
    g.push_back(look("LookRight", "lookright", -0.15f, 0.0f));
    g.push_back(bound("Surprised", "unknown", "Face_Surprised"));
    for (const auto& name : targets) {
        // Generated extra targets are found by their prefix, and each gets an expression of its
        // own under the same name.
        if (name.rfind("Custom_", 0) == 0) g.push_back(bound(name.c_str(), "unknown", name.c_str()));
    }
    return g;
}

} // namespace

AvatarModel BuildAvatar(const AvatarOptions& options) {
    AvatarModel m{MakeHumanoidSkeleton(), {}, Materials(), AvatarTextures(options), {}, {}, {}};
    const HeadShape head(P::headCenter, P::headRadii);
    // Kept in a variable because it is needed twice: for the Hair mesh and, further down, for the
    // root bones of the springs.
    const HairBuilder hair(m.skeleton, head, options.detail);

    const auto targets = FaceTargets(options.extraTargets);
    std::vector<std::string> targetNames;
    for (const auto& t : targets) targetNames.push_back(t.name);
    m.meshes.push_back(
        {"Face", FaceBuilder(head, m.skeleton, targets, options.detail).Build(), targetNames, "ThirdPersonOnly"});
    // The Body mesh includes the skull, so it cannot be hidden as a whole in first person like the
    // face and hair. In VRM, "Auto" leaves it to the viewer to drop the parts that follow the
    // head.
    m.meshes.push_back({"Body", BodyBuilder(m.skeleton, head, options.detail).Build(), {}, "Auto"});
    m.meshes.push_back({"Hair", hair.Build(), {}, "ThirdPersonOnly"});
    m.blendGroups = BlendGroups(targetNames);

    const Skeleton& s = m.skeleton;
    const int headBone = s.Find("Head");
    // Groups are referred to by position in the springs below: 0 is the head, 1 the upper chest, 2
    // and 3 the upper arms on the -X and +X sides. Inserting a group means renumbering those
    // lists. Offsets are relative to the bone, so the head's joint height is subtracted from the
    // head centre.
    m.colliders.push_back({headBone,
                           {{{0.0f, P::headCenter.y - P::headY, 0.0f}, 0.15f},
                            {{0.0f, P::headCenter.y - P::headY + 0.02f, 0.03f}, 0.15f}}});
    m.colliders.push_back({s.Find("UpperChest"), {{{0.0f, 0.03f, 0.0f}, 0.1f}, {{0.0f, 0.06f, 0.02f}, 0.09f}}});
    for (int side : {-1, 1}) {
        m.colliders.push_back(
            {s.Find(SidedName(side, "UpperArm")), {{{static_cast<float>(side) * 0.08f, 0.0f, 0.0f}, 0.05f}}});
    }
    // Values follow the field order of SpringGroup: stiffness, gravity, drag, hit radius. The side
    // locks below are stiffer and pulled down less than the twin tails, and both collide with all
    // four groups.
    m.springs.push_back({"TwinTails", 1.0f, 0.2f, 0.45f, 0.035f, hair.TwinTailRoots(), {0, 1, 2, 3}});
    m.springs.push_back({"SideLocks", 1.5f, 0.15f, 0.5f, 0.02f, hair.SideLockRoots(), {0, 1, 2, 3}});
    return m;
}

} // namespace SampleAvatar

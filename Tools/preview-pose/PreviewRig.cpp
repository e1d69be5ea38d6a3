/*
 * Builds a bone hierarchy under a "Figure" root, either from a fixed joint table or from a VRM
 * file's nodes, and fills the map from humanoid bones to objects. Both routes finish with AddTips,
 * which measures the rest pose and fixes the extra drawing points to their bones. It must
 * therefore run after the hierarchy is complete and before anything poses the rig. TipPosition
 * later carries those points along with the posed bones.
 */
#include "PreviewRig.h"

#include "Engine/Math/Math.h"

#include <tiny_gltf.h>

#include <map>
#include <stdexcept>

namespace PreviewPose {

using Engine::HumanBodyBones;
using B = HumanBodyBones;

namespace {

// Positions are relative to the figure's root, not to the parent joint. LastBone as parent means
// the joint hangs directly on the root.
struct Joint {
    B bone, parent;
    glm::vec3 position;
};

// Parents must come before their children, because BuiltIn looks up each parent's object and
// position as it goes.
std::vector<Joint> BuiltInJoints() {
    std::vector<Joint> j = {
        {B::Hips, B::LastBone, {0, 0.84f, 0}},   {B::Spine, B::Hips, {0, 0.92f, 0}},
        {B::Chest, B::Spine, {0, 1.00f, 0}},     {B::UpperChest, B::Chest, {0, 1.07f, 0}},
        {B::Neck, B::UpperChest, {0, 1.16f, 0}}, {B::Head, B::Neck, {0, 1.23f, 0}},
    };
    // Negative x is the figure's left; the arms stretch straight out sideways as a T-pose.
    for (float side : {-1.0f, 1.0f}) {
        bool l = side < 0;
        j.push_back({l ? B::LeftShoulder : B::RightShoulder, B::UpperChest, {side * 0.035f, 1.13f, 0}});
        j.push_back({l ? B::LeftUpperArm : B::RightUpperArm,
                     l ? B::LeftShoulder : B::RightShoulder,
                     {side * 0.115f, 1.13f, 0}});
        j.push_back(
            {l ? B::LeftLowerArm : B::RightLowerArm, l ? B::LeftUpperArm : B::RightUpperArm, {side * 0.34f, 1.13f, 0}});
        j.push_back(
            {l ? B::LeftHand : B::RightHand, l ? B::LeftLowerArm : B::RightLowerArm, {side * 0.545f, 1.13f, 0}});
        j.push_back({l ? B::LeftUpperLeg : B::RightUpperLeg, B::Hips, {side * 0.085f, 0.80f, 0}});
        j.push_back({l ? B::LeftLowerLeg : B::RightLowerLeg,
                     l ? B::LeftUpperLeg : B::RightUpperLeg,
                     {side * 0.085f, 0.44f, 0}});
        j.push_back(
            {l ? B::LeftFoot : B::RightFoot, l ? B::LeftLowerLeg : B::RightLowerLeg, {side * 0.085f, 0.085f, -0.01f}});
        j.push_back({l ? B::LeftToes : B::RightToes, l ? B::LeftFoot : B::RightFoot, {side * 0.085f, 0.025f, 0.075f}});
    }
    return j;
}

// Accepts both integer and real JSON numbers; other values read as 0.
double Number(const tinygltf::Value& v) { return v.IsNumber() ? v.GetNumberAsDouble() : 0.0; }

} // namespace

PreviewRig PreviewRig::BuiltIn(Engine::Runtime& runtime) {
    PreviewRig rig;
    rig.root = &runtime.CreateObject("Figure");
    std::map<B, glm::vec3> world;
    for (const Joint& joint : BuiltInJoints()) {
        Engine::SceneObject* parent =
            joint.parent == B::LastBone ? rig.root : rig.bones[static_cast<std::size_t>(joint.parent)].Get();
        auto& object = runtime.CreateObject(std::string(Engine::ToName(joint.bone)), parent);
        glm::vec3 parentPosition = joint.parent == B::LastBone ? glm::vec3(0) : world[joint.parent];
        // A plain difference is enough as the local offset because no joint here is rotated or
        // scaled: Spine at 0.92 under Hips at 0.84 gets 0.08.
        object.GetTransform().SetLocalPosition(joint.position - parentPosition);
        world[joint.bone] = joint.position;
        rig.bones[static_cast<std::size_t>(joint.bone)] = &object;
    }
    rig.AddTips();
    return rig;
}

PreviewRig PreviewRig::FromVrm(Engine::Runtime& runtime, const std::filesystem::path& file) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    // Reports success without decoding, since only the nodes and the humanoid map are used;
    // textures would cost time for nothing.
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                             int, void*) { return true; },
                          nullptr);
    if (!loader.LoadBinaryFromFile(&model, &error, &warning, file.string()))
        throw std::runtime_error(file.string() + ": " + error);
    auto vrm = model.extensions.find("VRM");
    if (vrm == model.extensions.end()) throw std::runtime_error(file.string() + ": no VRM 0.x extension");

    PreviewRig rig;
    rig.root = &runtime.CreateObject("Figure");
    std::vector<Engine::SceneObject*> objects(model.nodes.size(), nullptr);
    // All objects exist before any linking, because a node's children may have higher indices than
    // the node itself.
    for (std::size_t i = 0; i < model.nodes.size(); ++i) objects[i] = &runtime.CreateObject(model.nodes[i].name);
    std::vector<bool> hasParent(model.nodes.size(), false);
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const auto& node = model.nodes[i];
        auto& t = objects[i]->GetTransform();
        // glTF is right-handed and VRM 0.x faces -Z: negate Z.
        if (node.translation.size() == 3)
            t.SetLocalPosition({float(node.translation[0]), float(node.translation[1]), -float(node.translation[2])});
        // Mirroring along Z reverses turns about X and Y but keeps those about Z, so x and y
        // change sign while z and w stay.
        if (node.rotation.size() == 4)
            t.SetLocalRotation(Engine::Math::Normalize(Engine::Quat(-float(node.rotation[0]), -float(node.rotation[1]),
                                                                    float(node.rotation[2]), float(node.rotation[3]))));
        if (node.scale.size() == 3) t.SetLocalScale({float(node.scale[0]), float(node.scale[1]), float(node.scale[2])});
        for (int child : node.children)
            if (child >= 0 && static_cast<std::size_t>(child) < objects.size()) {
                objects[static_cast<std::size_t>(child)]->GetTransform().SetParent(&t);
                hasParent[static_cast<std::size_t>(child)] = true;
            }
    }
    // Nodes that no other node claims as a child go under the root, so the whole tree can be
    // measured in root space.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (!hasParent[i]) objects[i]->GetTransform().SetParent(&rig.root->GetTransform());

    const tinygltf::Value& humanBones = vrm->second.Get("humanoid").Get("humanBones");
    for (std::size_t i = 0; i < humanBones.ArrayLen(); ++i) {
        const auto& entry = humanBones.Get(static_cast<int>(i));
        auto bone =
            Engine::HumanBodyBonesFromName(entry.Get("bone").IsString() ? entry.Get("bone").Get<std::string>() : "");
        int node = static_cast<int>(Number(entry.Get("node")));
        // Unknown bone names and node indices outside the file are skipped. If a bone is listed
        // twice, the later entry wins.
        if (bone && node >= 0 && static_cast<std::size_t>(node) < objects.size())
            rig.bones[static_cast<std::size_t>(*bone)] = objects[static_cast<std::size_t>(node)];
    }
    // AddTips reads the hips at once to get the figure's size, so this check has to come first.
    if (!rig.Bone(B::Hips)) throw std::runtime_error(file.string() + ": the humanoid has no hips");
    rig.AddTips();
    return rig;
}

// Tips must be added in the order of the Tip enum, because TipPosition uses the enum value as an
// index.
void PreviewRig::AddTips() {
    auto& rootTransform = root->GetTransform();
    auto rest = [&](B bone) { return rootTransform.InverseTransformPoint(Bone(bone)->Position()); };
    hipsHeight = std::max(0.1f, rest(B::Hips).y);
    // Offsets below are written for the built-in figure, whose hips are at 0.84 m, and scaled to
    // this one. Hips at 1.05 m give 1.25, so the head top sits 0.325 m above the head joint. The
    // 0.1 floor keeps the scale positive.
    float s = hipsHeight / 0.84f;
    auto add = [&](B bone, glm::vec3 restPoint) {
        // Converts from root space through world space to the bone's own space, so the point
        // follows the bone's later rotation.
        tips.push_back({bone, Bone(bone)->InverseTransformPoint(rootTransform.TransformPoint(restPoint))});
    };
    glm::vec3 head = rest(B::Head);
    add(B::Head, head + glm::vec3(0, 0.26f, 0) * s);
    add(B::Head, head + glm::vec3(0, 0.12f, 0.14f) * s);
    for (auto [hand, lower] : {std::pair{B::LeftHand, B::LeftLowerArm}, std::pair{B::RightHand, B::RightLowerArm}}) {
        glm::vec3 h = rest(hand);
        // Extends the forearm's direction past the wrist, which works for any rest arm angle. On
        // the built-in figure the left tip lands at x = -0.545 - 0.13 = -0.675.
        add(hand, h + glm::normalize(h - rest(lower)) * 0.13f * s);
    }
    for (auto [toes, foot] : {std::pair{B::LeftToes, B::LeftFoot}, std::pair{B::RightToes, B::RightFoot}}) {
        // Without a toe bone the foot carries the tip, lowered toward the sole and moved forward.
        // One tip is added per side either way, so the indices still match the enum.
        if (Bone(toes)) add(toes, rest(toes) + glm::vec3(0, 0, 0.05f) * s);
        else add(foot, rest(foot) + glm::vec3(0, -0.06f, 0.12f) * s);
    }
}

// Returns root space, the same space DrawFigure uses for bones, so both kinds of segment end can
// be projected alike.
glm::vec3 PreviewRig::TipPosition(Tip tip) const {
    const Point& p = tips[static_cast<std::size_t>(tip)];
    return root->GetTransform().InverseTransformPoint(Bone(p.bone)->TransformPoint(p.local));
}

} // namespace PreviewPose

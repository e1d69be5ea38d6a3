/*
 * Builds a humanoid object tree in T-pose from a table of joint positions, with optional animator,
 * proxy and "secondary" child, and box meshes of known size. Build walks the joints parent first,
 * turns their positions into local offsets and collects the bone map, which the animator receives
 * once it is complete. The objects are created through the runtime; the returned HandAvatar only
 * points to them.
 */
#include "HandAvatar.h"

#include "RecordingProxyComponent.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <map>
#include <memory>

using Engine::HumanBodyBones;
using Engine::Vector3;

namespace {

struct Joint {
    HumanBodyBones bone;
    HumanBodyBones parent; // LastBone: the root
    Vector3 position;      // world, T-pose
};

// Parents must come before their children in this list, because Build looks each parent up among
// the joints already made and `at` throws if it is not there. The result has 24 joints: eight in
// the middle and eight on each side.
std::vector<Joint> Joints() {
    using B = HumanBodyBones;
    std::vector<Joint> joints = {
        {B::Hips, B::LastBone, {0, 0.90f, 0}},         {B::Spine, B::Hips, {0, 0.98f, 0}},
        {B::Chest, B::Spine, {0, 1.06f, 0}},           {B::UpperChest, B::Chest, {0, 1.14f, 0}},
        {B::Neck, B::UpperChest, {0, 1.24f, 0}},       {B::Head, B::Neck, {0, 1.32f, 0}},
        {B::LeftEye, B::Head, {-0.03f, 1.38f, 0.06f}}, {B::RightEye, B::Head, {0.03f, 1.38f, 0.06f}},
    };
    // The side is the sign of x. The left is negative, so the left hand lands at x = -0.58 and the
    // right at 0.58.
    for (float side : {-1.0f, 1.0f}) {
        const bool left = side < 0;
        auto pick = [left](B l, B r) { return left ? l : r; };
        joints.push_back({pick(B::LeftShoulder, B::RightShoulder), B::UpperChest, {side * 0.04f, 1.20f, 0}});
        joints.push_back({pick(B::LeftUpperArm, B::RightUpperArm),
                          pick(B::LeftShoulder, B::RightShoulder),
                          {side * 0.12f, 1.20f, 0}});
        joints.push_back({pick(B::LeftLowerArm, B::RightLowerArm),
                          pick(B::LeftUpperArm, B::RightUpperArm),
                          {side * 0.36f, 1.20f, 0}});
        joints.push_back(
            {pick(B::LeftHand, B::RightHand), pick(B::LeftLowerArm, B::RightLowerArm), {side * 0.58f, 1.20f, 0}});
        joints.push_back({pick(B::LeftUpperLeg, B::RightUpperLeg), B::Hips, {side * 0.09f, 0.86f, 0}});
        joints.push_back({pick(B::LeftLowerLeg, B::RightLowerLeg),
                          pick(B::LeftUpperLeg, B::RightUpperLeg),
                          {side * 0.09f, 0.47f, 0}});
        joints.push_back(
            {pick(B::LeftFoot, B::RightFoot), pick(B::LeftLowerLeg, B::RightLowerLeg), {side * 0.09f, 0.08f, -0.01f}});
        joints.push_back(
            {pick(B::LeftToes, B::RightToes), pick(B::LeftFoot, B::RightFoot), {side * 0.09f, 0.02f, 0.08f}});
    }
    return joints;
}

std::shared_ptr<Engine::Mesh> BoxMesh(const MeshBox& box) {
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<Vector3> corners;
    // The bits of i choose the corner: bit 0 picks max x, bit 1 max y, bit 2 max z. Corner 5 is
    // therefore max x, min y, max z.
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                             i & 4 ? box.max.z : box.min.z);
    mesh->SetPositions(std::move(corners));
    // Two triangles for each of the six faces, as indices into the corners above. The order of the
    // corners must not change without these: 0, 1, 3, 2 is the min z face.
    const std::uint32_t triangles[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    mesh->AddSubMesh(triangles);
    return mesh;
}

} // namespace

std::vector<MeshBox> HandAvatarOptions::DefaultMeshes() {
    std::vector<MeshBox> meshes(1);
    // The box reaches 0.30 to the left but only 0.25 to the right, so a width taken from the wrong
    // side gives a different number.
    meshes[0].min = {-0.30f, 0.0f, -0.12f};
    meshes[0].max = {0.25f, 1.50f, 0.12f};
    return meshes;
}

HandAvatar HandAvatar::Build(Engine::Runtime& runtime, const HandAvatarOptions& options) {
    HandAvatar avatar;
    avatar.root = &runtime.CreateObject(options.name);

    std::map<HumanBodyBones, Engine::SceneObject*> made;
    std::map<HumanBodyBones, Vector3> positions;
    Engine::HumanoidBoneMap map;
    for (const Joint& joint : Joints()) {
        Engine::SceneObject* parent = joint.parent == HumanBodyBones::LastBone ? avatar.root : made.at(joint.parent);
        // The table is relative to the root, so the hips subtract nothing.
        Vector3 parentPosition = joint.parent == HumanBodyBones::LastBone ? Vector3(0) : positions.at(joint.parent);
        Engine::SceneObject& object = runtime.CreateObject(std::string(Engine::ToName(joint.bone)), parent);
        // A plain difference is enough because no joint is rotated or scaled. The left lower arm,
        // for example, gets x = -0.36 - (-0.12) = -0.24.
        object.GetTransform().SetLocalPosition(joint.position - parentPosition);
        made[joint.bone] = &object;
        positions[joint.bone] = joint.position;
        avatar.bones.emplace_back(joint.bone, &object);
        // A missing bone is left out of the map only. Its object must still exist, since its
        // children hang from it.
        if (!options.missingBones.contains(joint.bone)) map[static_cast<std::size_t>(joint.bone)] = &object;
    }
    if (options.withAnimator) {
        avatar.animator = &avatar.root->AddComponent<Engine::Animator>();
        avatar.animator->SetHumanoid(map);
    }
    if (options.withProxy) avatar.proxy = &avatar.root->AddComponent<RecordingProxyComponent>();
    if (options.withSecondary) avatar.secondary = &runtime.CreateObject("secondary", avatar.root);

    int index = 0;
    for (const MeshBox& box : options.meshes) {
        Engine::SceneObject& object = runtime.CreateObject("Mesh" + std::to_string(index++), avatar.root);
        auto& renderer = object.AddComponent<Engine::SkinnedMeshRenderer>();
        renderer.SetMesh(BoxMesh(box));
        // An inactive box keeps its renderer and is still listed in `renderers`, so tests can
        // compare both kinds.
        object.SetActive(box.active);
        avatar.renderers.push_back(&renderer);
    }
    return avatar;
}

Engine::SceneObject* HandAvatar::BoneObject(HumanBodyBones bone) const {
    // Searches the joints that were made and not the animator's map, so it also works without an
    // animator.
    for (const auto& [b, object] : bones)
        if (b == bone) return object;
    return nullptr;
}

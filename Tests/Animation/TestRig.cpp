/*
 * Builds a humanoid skeleton as a tree of scene objects from a table of world-space joint
 * positions. Build walks the table once and turns each world position and rotation into a
 * transform local to the parent. It stores every joint's object, rest position and world rotation
 * as it goes, because the children read them back. The table must therefore list a parent before
 * its children.
 */
#include "TestRig.h"

#include "Engine/Math/Math.h"

#include <vector>

using namespace Engine;
using B = HumanBodyBones;

namespace {

struct Joint {
    B bone;
    B parent; // LastBone: the root
    Vector3 position;
};

// Joint positions of the sample avatar's skeleton, in engine axes.
std::vector<Joint> Joints() {
    std::vector<Joint> j = {
        {B::Hips, B::LastBone, {0, 0.84f, 0}},   {B::Spine, B::Hips, {0, 0.92f, 0}},
        {B::Chest, B::Spine, {0, 1.00f, 0}},     {B::UpperChest, B::Chest, {0, 1.07f, 0}},
        {B::Neck, B::UpperChest, {0, 1.16f, 0}}, {B::Head, B::Neck, {0, 1.23f, 0}},
    };
    for (float side : {-1.0f, 1.0f}) {
        // Side -1 is the left, so the left hand lands at x = -0.545 and the right one at +0.545.
        bool left = side < 0;
        j.push_back({left ? B::LeftShoulder : B::RightShoulder, B::UpperChest, {side * 0.035f, 1.13f, 0}});
        j.push_back({left ? B::LeftUpperArm : B::RightUpperArm,
                     left ? B::LeftShoulder : B::RightShoulder,
                     {side * 0.115f, 1.13f, 0}});
        j.push_back({left ? B::LeftLowerArm : B::RightLowerArm,
                     left ? B::LeftUpperArm : B::RightUpperArm,
                     {side * 0.34f, 1.13f, 0}});
        j.push_back(
            {left ? B::LeftHand : B::RightHand, left ? B::LeftLowerArm : B::RightLowerArm, {side * 0.545f, 1.13f, 0}});
        j.push_back({left ? B::LeftUpperLeg : B::RightUpperLeg, B::Hips, {side * 0.085f, 0.80f, 0}});
        j.push_back({left ? B::LeftLowerLeg : B::RightLowerLeg,
                     left ? B::LeftUpperLeg : B::RightUpperLeg,
                     {side * 0.085f, 0.44f, 0}});
        j.push_back({left ? B::LeftFoot : B::RightFoot,
                     left ? B::LeftLowerLeg : B::RightLowerLeg,
                     {side * 0.085f, 0.085f, -0.01f}});
        j.push_back(
            {left ? B::LeftToes : B::RightToes, left ? B::LeftFoot : B::RightFoot, {side * 0.085f, 0.025f, 0.075f}});
    }
    return j;
}

// Depends on the index alone, so a twisted rig is the same in every run. Index 1 gives the angles
// (-23, 53, 40). The periods 7, 5 and 3 share no factor, so no triple repeats within 105 joints.
Quaternion ArbitraryRotation(int i) {
    return Math::FromEuler({17.0f * static_cast<float>(i % 7) - 40, 53.0f * static_cast<float>(i % 5),
                            29.0f * static_cast<float>(i % 3) + 11});
}

} // namespace

TestRig TestRig::Build(Runtime& runtime, bool twistedRest, const char* name) {
    TestRig rig;
    rig.root = &runtime.CreateObject(name);
    std::map<B, Quaternion> worldRotation;
    int i = 0;
    for (const Joint& joint : Joints()) {
        SceneObject* parent =
            joint.parent == B::LastBone ? rig.root : rig.bones[static_cast<std::size_t>(joint.parent)].Get();
        SceneObject& object = runtime.CreateObject(std::string(ToName(joint.bone)), parent);
        Quaternion parentRotation = joint.parent == B::LastBone ? IdentityQuaternion() : worldRotation[joint.parent];
        Vector3 parentPosition = joint.parent == B::LastBone ? Vector3(0) : rig.restPositions[joint.parent];
        Quaternion rotation = twistedRest ? ArbitraryRotation(++i) : IdentityQuaternion();
        // World rotation is parent times local, so the local one is the parent's inverse times the
        // wanted world rotation. The root counts as unrotated and at the origin.
        object.GetTransform().SetLocalRotation(glm::inverse(parentRotation) * rotation);
        // The world offset is turned into the parent's frame as well; without this a twisted
        // parent would swing its children away from their listed positions.
        object.GetTransform().SetLocalPosition(glm::inverse(parentRotation) * (joint.position - parentPosition));
        worldRotation[joint.bone] = rotation;
        rig.restPositions[joint.bone] = joint.position;
        rig.bones[static_cast<std::size_t>(joint.bone)] = &object;
    }
    return rig;
}

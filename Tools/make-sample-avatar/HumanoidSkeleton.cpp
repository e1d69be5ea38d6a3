/*
 * Builds the character's bone tree from fixed anchor points, in model space. Each added bone
 * returns its id, which the next call takes as parent, so a chain has to be created from the root
 * outwards. Left and right limbs come from the same code, run with side -1 and then 1, the sign
 * mirroring x.
 */
#include "HumanoidSkeleton.h"

#include <array>
#include <cctype>

#include <glm/geometric.hpp>

#include "Proportions.h"

namespace SampleAvatar {

namespace P = Proportions;

namespace {

// Derives the humanoid name by lowering the first letter, so "LeftUpperArm" becomes
// "leftUpperArm". Renaming a node therefore changes its humanoid name too.
std::string HumanName(const std::string& nodeName) {
    std::string s = nodeName;
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

int AddBone(Skeleton& s, const std::string& name, int parent, glm::vec3 position) {
    return s.Add(name, HumanName(name), parent, position);
}

struct FingerLayout {
    const char* name;
    glm::vec3 root; // for the left hand
    glm::vec3 direction;
    std::array<float, 3> lengths;
};

// Adds five chains of three bones under the given hand. The table holds left-hand positions, and
// the right hand reuses them mirrored.
void AddFingers(Skeleton& s, int side, int hand) {
    const float sx = static_cast<float>(side);
    const std::array<FingerLayout, 5> fingers{{
        {"Thumb", {-0.562f, 1.119f, -0.024f}, {-0.55f, -0.12f, -0.8f}, {0.021f, 0.017f, 0.015f}},
        {"Index", {-P::knuckleX, 1.131f, -0.024f}, {-1.0f, 0.0f, -0.08f}, {0.026f, 0.018f, 0.017f}},
        {"Middle", {-P::knuckleX - 0.002f, 1.131f, -0.008f}, {-1.0f, 0.0f, -0.01f}, {0.028f, 0.02f, 0.018f}},
        {"Ring", {-P::knuckleX, 1.131f, 0.008f}, {-1.0f, 0.0f, 0.05f}, {0.026f, 0.018f, 0.017f}},
        {"Little", {-P::knuckleX + 0.004f, 1.129f, 0.023f}, {-1.0f, 0.0f, 0.12f}, {0.02f, 0.015f, 0.014f}},
    }};
    const std::array<const char*, 3> segments{"Proximal", "Intermediate", "Distal"};
    for (const auto& f : fingers) {
        glm::vec3 p = f.root;
        const glm::vec3 dir = glm::normalize(f.direction);
        int parent = hand;
        for (size_t k = 0; k < 3; ++k) {
            // The table's x is already negative, so side -1 keeps it and side 1 flips it: -0.562
            // stays for the left thumb and becomes 0.562 for the right.
            const glm::vec3 mirrored{-sx * p.x, p.y, p.z};
            parent = AddBone(s, SidedName(side, (std::string(f.name) + segments[k]).c_str()), parent, mirrored);
            // The step comes after the bone is added, so the first joint sits exactly on the root
            // and each later one a segment length further. The left index finger starts at x =
            // -0.622 and its second joint lands near -0.648.
            p += dir * f.lengths[k];
        }
    }
}

} // namespace

std::string SidedName(int side, const char* part) { return std::string(side < 0 ? "Left" : "Right") + part; }

// Ids follow the order of these calls: torso and head take 0 to 5, the eyes 6 and 7, each arm with
// its fingers 19 more, and each leg 4, giving 54 bones. Reordering calls renumbers the bones, and
// skin influences refer to bones by id.
Skeleton MakeHumanoidSkeleton() {
    Skeleton s;
    const int hips = AddBone(s, "Hips", -1, {0.0f, P::hipsY, 0.0f});
    const int spine = AddBone(s, "Spine", hips, {0.0f, P::spineY, 0.0f});
    const int chest = AddBone(s, "Chest", spine, {0.0f, P::chestY, 0.0f});
    const int upperChest = AddBone(s, "UpperChest", chest, {0.0f, P::upperChestY, 0.0f});
    const int neck = AddBone(s, "Neck", upperChest, {0.0f, P::neckY, 0.0f});
    const int head = AddBone(s, "Head", neck, {0.0f, P::headY, 0.0f});
    for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        // The gaze moves the iris picture (see the look presets); the eye bones only complete the map.
        AddBone(s, SidedName(side, "Eye"), head, {sx * P::eyeX, P::eyeY, -0.105f});
    }
    for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        const int shoulder = AddBone(s, SidedName(side, "Shoulder"), upperChest, {sx * P::shoulderX, P::armY, 0.0f});
        const int upper = AddBone(s, SidedName(side, "UpperArm"), shoulder, {sx * P::upperArmX, P::armY, 0.0f});
        const int lower = AddBone(s, SidedName(side, "LowerArm"), upper, {sx * P::lowerArmX, P::armY, 0.0f});
        const int hand = AddBone(s, SidedName(side, "Hand"), lower, {sx * P::handX, P::armY, 0.0f});
        AddFingers(s, side, hand);
    }
    for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        const int upper = AddBone(s, SidedName(side, "UpperLeg"), hips, {sx * P::legX, P::upperLegY, 0.0f});
        const int lower = AddBone(s, SidedName(side, "LowerLeg"), upper, {sx * P::legX, P::lowerLegY, 0.0f});
        const int foot = AddBone(s, SidedName(side, "Foot"), lower, {sx * P::legX, P::footY, P::footZ});
        AddBone(s, SidedName(side, "Toes"), foot, {sx * P::legX, P::toesY, P::toesZ});
    }
    return s;
}

} // namespace SampleAvatar

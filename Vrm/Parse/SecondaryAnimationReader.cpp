/*
 * Fills the document's VRM 0.x spring bone records from the extension's JSON. Collider groups are
 * read before bone groups, because bone groups refer to them by index and are checked against
 * their number. References to nodes or groups that do not exist are dropped with a warning, and
 * absent numbers take the defaults written at each read. The glTF nodes must already be in the
 * document for these checks to mean anything.
 */
#include <algorithm>
#include <set>

#include "Vrm/Parse/VrmExtensionReaders.h"

namespace Vrm {
namespace {

bool IsNode(int index, const VrmDocument& document) { return index >= 0 && std::size_t(index) < document.nodes.size(); }

VrmColliderGroup ReadColliderGroup(JsonNode entry, std::size_t index, VrmDocument& document) {
    VrmColliderGroup group;
    const int node = entry["node"].Int(-1);
    const JsonNode colliders = entry["colliders"];
    if (!IsNode(node, document)) {
        // Kept, so that the bone groups' indices into this list stay right.
        document.warnings.push_back("collider group " + std::to_string(index) + ": node " + std::to_string(node) +
                                    " does not exist; the group collides with nothing");
        return group;
    }
    group.node = node;
    for (std::size_t i = 0; i < colliders.Size(); ++i) {
        const JsonNode c = colliders.At(i);
        // A negative radius is raised to 0, which leaves the collider in the list as a point.
        group.colliders.push_back({c["offset"].Vec3(glm::vec3(0.0f)), std::max(0.0f, c["radius"].Float(0.0f))});
    }
    return group;
}

VrmSpringBoneGroup ReadBoneGroup(JsonNode entry, std::size_t index, std::size_t colliderGroupCount,
                                 VrmDocument& document) {
    const std::string what = "spring bone group " + std::to_string(index);
    VrmSpringBoneGroup group;
    group.comment = entry["comment"].String();
    group.stiffiness = entry["stiffiness"].Float(1.0f);
    group.gravityPower = entry["gravityPower"].Float(0.0f);
    group.gravityDir = entry["gravityDir"].Vec3(glm::vec3(0.0f, -1.0f, 0.0f));
    group.dragForce = entry["dragForce"].Float(0.4f);
    group.hitRadius = entry["hitRadius"].Float(0.02f);
    const int center = entry["center"].Int(-1);
    // An absent center reads as -1 and passes silently; another bad index, such as -2 or one past
    // the last node, also warns. Either way group.center keeps its default.
    if (IsNode(center, document)) group.center = center;
    else if (center != -1)
        document.warnings.push_back(what + ": center node " + std::to_string(center) +
                                    " does not exist; world space used");

    // Duplicate roots would simulate their chains twice.
    std::set<int> seen;
    const JsonNode bones = entry["bones"];
    for (std::size_t i = 0; i < bones.Size(); ++i) {
        const int bone = bones.At(i).Int(-1);
        if (!IsNode(bone, document)) {
            document.warnings.push_back(what + ": bone node " + std::to_string(bone) + " does not exist; ignored");
            continue;
        }
        // insert reports false for a value already in the set, so repeats are dropped without a
        // warning and the first order is kept: 4, 7, 4 gives 4, 7.
        if (seen.insert(bone).second) group.bones.push_back(bone);
    }
    // The set held node indices and now takes collider group indices. Without clearing it, bone
    // node 2 would make collider group 2 look like a repeat.
    seen.clear();
    const JsonNode colliderGroups = entry["colliderGroups"];
    for (std::size_t i = 0; i < colliderGroups.Size(); ++i) {
        const int g = colliderGroups.At(i).Int(-1);
        if (g < 0 || std::size_t(g) >= colliderGroupCount) {
            document.warnings.push_back(what + ": collider group " + std::to_string(g) + " does not exist; ignored");
            continue;
        }
        if (seen.insert(g).second) group.colliderGroups.push_back(g);
    }
    return group;
}

} // namespace

void ReadSecondaryAnimation(JsonNode secondary, VrmDocument& document) {
    auto& out = document.secondaryAnimation;
    const JsonNode colliderGroups = secondary["colliderGroups"];
    // Adds one record per entry, broken ones included, so a record's position equals its index in
    // the file and the size passed to the bone groups below is the file's own count.
    for (std::size_t i = 0; i < colliderGroups.Size(); ++i)
        out.colliderGroups.push_back(ReadColliderGroup(colliderGroups.At(i), i, document));
    const JsonNode boneGroups = secondary["boneGroups"];
    for (std::size_t i = 0; i < boneGroups.Size(); ++i)
        out.boneGroups.push_back(ReadBoneGroup(boneGroups.At(i), i, out.colliderGroups.size(), document));
}

} // namespace Vrm

#include <algorithm>
#include <string>

#include "Vrm/Parse/HumanBoneMapping.h"
#include "Vrm/Parse/ImportError.h"
#include "Vrm/Parse/RestPose.h"
#include "Vrm/Parse/Vrm1ExtensionReaders.h"

namespace Vrm {

namespace {

using Engine::HumanBodyBones;

// VRM 1.0 defines the rest pose by how the avatar looks: standing, facing +Z. A skeleton that
// lies down or stands on its head would be framed, turned and animated wrongly. (The hips node
// itself may sit anywhere: exporters place it at the floor as often as at the pelvis.)
void CheckUpright(VrmDocument& document) {
    const VrmHumanoid& h = document.humanoid;
    const RestPose rest(document.nodes);
    const float head = rest.Position(h.Node(HumanBodyBones::Head)).y;
    const float leftFoot = rest.Position(h.Node(HumanBodyBones::LeftFoot)).y;
    const float rightFoot = rest.Position(h.Node(HumanBodyBones::RightFoot)).y;
    if (!(head > std::max(leftFoot, rightFoot) + 1e-3f))
        throw ImportError("humanoid: the skeleton does not stand upright in its rest pose (head at height " +
                          std::to_string(head) + ", feet at " + std::to_string(leftFoot) + " and " +
                          std::to_string(rightFoot) + "); a VRM 1.0 avatar stands along +Y, head above its feet");
    const float leftHand = rest.Position(h.Node(HumanBodyBones::LeftHand)).x;
    const float rightHand = rest.Position(h.Node(HumanBodyBones::RightHand)).x;
    if (leftHand > rightHand)
        document.warnings.push_back("humanoid: the left hand is on the avatar's right side; the avatar may face -Z");
}

} // namespace

void ReadVrm1Humanoid(JsonNode humanoid, VrmDocument& document) {
    if (!humanoid.IsObject()) throw ImportError("missing humanoid: extensions.VRMC_vrm.humanoid is absent");
    std::vector<HumanBoneEntry> entries;
    for (const auto& [name, entry] : humanoid["humanBones"].Members())
        entries.push_back({name, HumanBoneFromVrm1Name(name), entry["node"].Int(-1)});
    MapHumanBones(entries, &IsRequiredHumanBoneVrm1, document);

    VrmHumanoid& h = document.humanoid;
    auto& upperChest = h.nodes[std::size_t(HumanBodyBones::UpperChest)];
    if (upperChest != -1 && h.Node(HumanBodyBones::Chest) == -1) {
        document.warnings.push_back("humanoid: upperChest without chest; upperChest ignored");
        upperChest = -1;
    }
    CheckUpright(document);
}

} // namespace Vrm

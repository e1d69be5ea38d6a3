/*
 * Turns the file's list of humanoid bones into a table from bone to node index, and refuses the
 * file if a required bone ends up without a node. ReadHumanoid collects the JSON entries, then
 * MapHumanBones validates them in file order and checks for gaps afterwards. Node indices are
 * checked against document.nodes, so the nodes have to be read first.
 */
#include <map>
#include <string>

#include "Vrm/Parse/HumanBoneMapping.h"
#include "Vrm/Parse/ImportError.h"
#include "Vrm/Parse/VrmExtensionReaders.h"

namespace Vrm {

void MapHumanBones(const std::vector<HumanBoneEntry>& entries, bool (*required)(Engine::HumanBodyBones),
                   VrmDocument& document) {
    VrmHumanoid& map = document.humanoid;
    // Reverse of map.nodes, kept so that no two bones share a node.
    std::map<int, Engine::HumanBodyBones> boneOfNode;
    std::map<Engine::HumanBodyBones, std::string> rejected; // why a listed bone was not taken

    for (const HumanBoneEntry& entry : entries) {
        const std::string& name = entry.name;
        if (!entry.bone) {
            document.warnings.push_back("humanoid: unknown bone name '" + name + "' ignored");
            continue;
        }
        const auto bone = *entry.bone;
        auto& slot = map.nodes[static_cast<std::size_t>(bone)];
        // -1 marks a free slot. Only accepted entries fill it, so a bone whose first entry was
        // rejected can still be taken from a later one.
        if (slot != -1) {
            document.warnings.push_back("humanoid: bone '" + name + "' listed twice; the first entry is used");
            continue;
        }
        const int node = entry.node;
        std::string fault;
        if (node < 0 || std::size_t(node) >= document.nodes.size()) {
            fault = "maps to node " + std::to_string(node) + ", which does not exist";
        } else if (const auto other = boneOfNode.find(node); other != boneOfNode.end()) {
            fault = "maps to node " + std::to_string(node) + ", which bone '" +
                    std::string(Engine::ToName(other->second)) + "' already uses";
        }
        if (!fault.empty()) {
            // A later bad entry for the same bone overwrites the reason. Required bones get no
            // warning here, because the loop below throws with this text unless another entry
            // fills the slot.
            rejected[bone] = fault;
            if (!required(bone)) document.warnings.push_back("humanoid: bone '" + name + "' " + fault + "; ignored");
            continue;
        }
        slot = node;
        boneOfNode.emplace(node, bone);
    }

    // Runs only after all entries are seen, since a required bone may come last or be repaired by
    // a repeat.
    for (std::size_t b = 0; b < Engine::HumanBoneCount; ++b) {
        const auto bone = static_cast<Engine::HumanBodyBones>(b);
        if (!required(bone) || map.nodes[b] != -1) continue;
        const std::string name(Engine::ToName(bone));
        const auto why = rejected.find(bone);
        if (why != rejected.end()) throw ImportError("humanoid: required bone '" + name + "' " + why->second);
        throw ImportError("humanoid: required bone '" + name + "' is missing");
    }
}

void ReadHumanoid(JsonNode humanoid, VrmDocument& document) {
    if (!humanoid.IsObject()) throw ImportError("missing humanoid: extensions.VRM.humanoid is absent");
    const JsonNode bones = humanoid["humanBones"];
    std::vector<HumanBoneEntry> entries;
    // If humanBones is absent or not an array, Size() is 0 and the mapping reports the first
    // required bone as missing. A missing or fractional node reads as -1, which is rejected as
    // nonexistent.
    for (std::size_t i = 0; i < bones.Size(); ++i) {
        const JsonNode entry = bones.At(i);
        const std::string name = entry["bone"].String();
        entries.push_back({name, Engine::HumanBodyBonesFromName(name), entry["node"].Int(-1)});
    }
    MapHumanBones(entries, &IsRequiredHumanBone, document);
}

} // namespace Vrm

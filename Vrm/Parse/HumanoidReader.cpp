#include <map>
#include <string>

#include "Vrm/Parse/ImportError.h"
#include "Vrm/Parse/VrmExtensionReaders.h"

namespace Vrm {

void ReadHumanoid(JsonNode humanoid, VrmDocument& document) {
    if (!humanoid.IsObject()) throw ImportError("missing humanoid: extensions.VRM.humanoid is absent");
    const JsonNode bones = humanoid["humanBones"];
    VrmHumanoid& map = document.humanoid;
    std::map<int, Engine::HumanBodyBones> boneOfNode;
    std::map<Engine::HumanBodyBones, std::string> rejected; // why a listed bone was not taken

    for (std::size_t i = 0; i < bones.Size(); ++i) {
        const JsonNode entry = bones.At(i);
        const std::string name = entry["bone"].String();
        const auto bone = Engine::HumanBodyBonesFromName(name);
        if (!bone) {
            document.warnings.push_back("humanoid: unknown bone name '" + name + "' ignored");
            continue;
        }
        auto& slot = map.nodes[static_cast<std::size_t>(*bone)];
        if (slot != -1) {
            document.warnings.push_back("humanoid: bone '" + name + "' listed twice; the first entry is used");
            continue;
        }
        const int node = entry["node"].Int(-1);
        std::string fault;
        if (node < 0 || std::size_t(node) >= document.nodes.size()) {
            fault = "maps to node " + std::to_string(node) + ", which does not exist";
        } else if (const auto other = boneOfNode.find(node); other != boneOfNode.end()) {
            fault = "maps to node " + std::to_string(node) + ", which bone '" +
                    std::string(Engine::ToName(other->second)) + "' already uses";
        }
        if (!fault.empty()) {
            rejected[*bone] = fault;
            if (!IsRequiredHumanBone(*bone))
                document.warnings.push_back("humanoid: bone '" + name + "' " + fault + "; ignored");
            continue;
        }
        slot = node;
        boneOfNode.emplace(node, *bone);
    }

    for (std::size_t b = 0; b < Engine::HumanBoneCount; ++b) {
        const auto bone = static_cast<Engine::HumanBodyBones>(b);
        if (!IsRequiredHumanBone(bone) || map.nodes[b] != -1) continue;
        const std::string name(Engine::ToName(bone));
        const auto why = rejected.find(bone);
        if (why != rejected.end()) throw ImportError("humanoid: required bone '" + name + "' " + why->second);
        throw ImportError("humanoid: required bone '" + name + "' is missing");
    }
}

} // namespace Vrm

/*
 * Reads the VRM 0.x first-person settings: the view bone and its offset, the visibility of each
 * mesh, and the look-at curves. Nodes, meshes and the humanoid must already be in the document,
 * because indices are checked against them and the head bone is the fallback. Bad references lead
 * to warnings, never to a failed import.
 */
#include "Vrm/Parse/TextUtil.h"
#include "Vrm/Parse/VrmExtensionReaders.h"

namespace Vrm {
namespace {

FirstPersonFlag ParseFlag(const std::string& text) {
    if (EqualsIgnoreCase(text, "Both")) return FirstPersonFlag::Both;
    if (EqualsIgnoreCase(text, "ThirdPersonOnly")) return FirstPersonFlag::ThirdPersonOnly;
    if (EqualsIgnoreCase(text, "FirstPersonOnly")) return FirstPersonFlag::FirstPersonOnly;
    // Missing and unknown flags alike become Auto, without a warning.
    return FirstPersonFlag::Auto;
}

VrmLookAtMap ReadLookAtMap(JsonNode node) {
    VrmLookAtMap map;
    const JsonNode curve = node["curve"];
    map.curve.reserve(curve.Size());
    for (std::size_t i = 0; i < curve.Size(); ++i) map.curve.push_back(curve.At(i).Float(0.0f));
    // The ranges default to 90 and 10 when the file leaves them out.
    map.xRange = node["xRange"].Float(90.0f);
    map.yRange = node["yRange"].Float(10.0f);
    return map;
}

} // namespace

void ReadFirstPerson(JsonNode firstPerson, VrmDocument& document) {
    VrmFirstPerson& fp = document.firstPerson;
    const int bone = firstPerson["firstPersonBone"].Int(-1);
    if (bone >= 0 && std::size_t(bone) < document.nodes.size()) {
        fp.bone = bone;
    } else {
        // -1 means that no bone was given and falls back to the head silently; any other bad index
        // is worth a warning.
        if (bone != -1)
            document.warnings.push_back("firstPerson: bone node " + std::to_string(bone) +
                                        " does not exist; using the head");
        fp.bone = document.humanoid.Node(Engine::HumanBodyBones::Head);
    }
    fp.offset = firstPerson["firstPersonBoneOffset"].Vec3(glm::vec3(0.0f));

    const JsonNode annotations = firstPerson["meshAnnotations"];
    for (std::size_t i = 0; i < annotations.Size(); ++i) {
        const JsonNode entry = annotations.At(i);
        const int mesh = entry["mesh"].Int(-1);
        // The sign is tested first, since a negative index cast to size_t would become a huge
        // number.
        if (mesh < 0 || std::size_t(mesh) >= document.meshes.size()) {
            document.warnings.push_back("firstPerson: annotation of mesh " + std::to_string(mesh) +
                                        ", which does not exist, ignored");
            continue;
        }
        fp.meshAnnotations.push_back({mesh, ParseFlag(entry["firstPersonFlag"].String())});
    }

    // Anything but "BlendShape", including a missing name, selects the bone type.
    fp.lookAtType = EqualsIgnoreCase(firstPerson["lookAtTypeName"].String(), "BlendShape") ? LookAtType::BlendShape
                                                                                           : LookAtType::Bone;
    fp.horizontalInner = ReadLookAtMap(firstPerson["lookAtHorizontalInner"]);
    fp.horizontalOuter = ReadLookAtMap(firstPerson["lookAtHorizontalOuter"]);
    fp.verticalDown = ReadLookAtMap(firstPerson["lookAtVerticalDown"]);
    fp.verticalUp = ReadLookAtMap(firstPerson["lookAtVerticalUp"]);
}

} // namespace Vrm

/*
 * Fills the first person record from the VRM 1.0 firstPerson and lookAt objects. The view origin
 * is tied to the head node found by the humanoid reader, mesh annotations are translated from
 * nodes to meshes, and the four range maps are rewritten as curves of the 0.x form. Absent values
 * fall back to defaults.
 */
#include "Vrm/Parse/AxisConversion.h"
#include "Vrm/Parse/Vrm1ExtensionReaders.h"

namespace Vrm {

namespace {

// Matches exactly; an unknown or absent type becomes Auto.
FirstPersonFlag ParseType(const std::string& text) {
    if (text == "both") return FirstPersonFlag::Both;
    if (text == "thirdPersonOnly") return FirstPersonFlag::ThirdPersonOnly;
    if (text == "firstPersonOnly") return FirstPersonFlag::FirstPersonOnly;
    return FirstPersonFlag::Auto;
}

// VRM 1.0 range maps are linear: the curve from (0, 0) to (1, 1) with slope 1 at both ends.
VrmLookAtMap ReadRangeMap(JsonNode map) {
    VrmLookAtMap out;
    // Two keys of four numbers each: the point (0, 0) with slopes 1 and 1, then the point (1, 1)
    // with the same slopes.
    out.curve = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    out.xRange = map["inputMaxValue"].Float(90.0f);
    out.yRange = map["outputScale"].Float(10.0f);
    return out;
}

} // namespace

void ReadVrm1FirstPerson(JsonNode firstPerson, JsonNode lookAt, VrmDocument& document) {
    VrmFirstPerson& fp = document.firstPerson;
    fp.bone = document.humanoid.Node(Engine::HumanBodyBones::Head);
    const glm::vec4 offset = lookAt["offsetFromHeadBone"].Vec4(glm::vec4(0.0f));
    // Mirroring in X changes the sign of x alone: (0.1, 0.06, 0) becomes (-0.1, 0.06, 0).
    fp.offset = Axis::Point(glm::vec3(offset), Axis::Mirror::X);

    const JsonNode annotations = firstPerson["meshAnnotations"];
    for (std::size_t i = 0; i < annotations.Size(); ++i) {
        const JsonNode entry = annotations.At(i);
        const int node = entry["node"].Int(-1);
        const int mesh =
            node >= 0 && std::size_t(node) < document.nodes.size() ? document.nodes[std::size_t(node)].mesh : -1;
        if (mesh < 0) {
            document.warnings.push_back("firstPerson: annotation of node " + std::to_string(node) +
                                        ", which has no mesh, ignored");
            continue;
        }
        fp.meshAnnotations.push_back({mesh, ParseType(entry["type"].String())});
    }

    // Any text other than "expression", an absent one included, selects Bone.
    fp.lookAtType = lookAt["type"].String() == "expression" ? LookAtType::BlendShape : LookAtType::Bone;
    fp.horizontalInner = ReadRangeMap(lookAt["rangeMapHorizontalInner"]);
    fp.horizontalOuter = ReadRangeMap(lookAt["rangeMapHorizontalOuter"]);
    fp.verticalDown = ReadRangeMap(lookAt["rangeMapVerticalDown"]);
    fp.verticalUp = ReadRangeMap(lookAt["rangeMapVerticalUp"]);
}

} // namespace Vrm

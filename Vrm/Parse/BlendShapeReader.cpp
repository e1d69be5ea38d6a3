/*
 * Reads the VRM 0.x blend shape groups into the document, with their morph target binds and
 * material values. Binds and values are checked against document.meshes and document.materials, so
 * both must be filled first. Bad entries are dropped with a warning and do not stop the import.
 * ReadBlendShapeMaster settles a group's preset and name before the helpers run, since their
 * warnings quote the name.
 */
#include <algorithm>
#include <array>
#include <set>

#include "Vrm/Parse/ColorSpace.h"
#include "Vrm/Parse/MToonMapping.h"
#include "Vrm/Parse/VrmExtensionReaders.h"

namespace Vrm {
namespace {

constexpr std::array<std::string_view, 5> ColorProperties{"_Color", "_ShadeColor", "_EmissionColor", "_RimColor",
                                                          "_OutlineColor"};

// The file writes presets in lower case, the format's README in PascalCase.
BlendShapePreset ParsePreset(const std::string& text, const std::string& group, VrmDocument& document) {
    // An empty preset name is an ordinary custom group and gives no warning; only text that
    // matches no preset does.
    if (const auto preset = BlendShapePresetFromName(text)) return *preset;
    if (!text.empty())
        document.warnings.push_back("blend shape '" + group + "': unknown preset '" + text + "', kept as custom");
    return BlendShapePreset::Unknown;
}

MaterialValueKind KindOf(const std::string& property) {
    if (std::find(ColorProperties.begin(), ColorProperties.end(), property) != ColorProperties.end())
        return MaterialValueKind::Color;
    // A prefix test, so names that continue after _MainTex_ST are texture transforms too, whereas
    // colours must match in full.
    if (property.rfind("_MainTex_ST", 0) == 0) return MaterialValueKind::TextureTransform;
    return MaterialValueKind::Other;
}

void ReadBinds(JsonNode binds, const std::string& group, VrmBlendShapeGroup& out, VrmDocument& document) {
    for (std::size_t i = 0; i < binds.Size(); ++i) {
        const JsonNode entry = binds.At(i);
        VrmBlendShapeBind bind;
        bind.mesh = entry["mesh"].Int(-1);
        bind.morphTarget = entry["index"].Int(-1);
        // The weight stays on the 0 to 100 scale; a missing one becomes 0 and 120 becomes 100.
        bind.weight = std::clamp(entry["weight"].Float(0.0f), 0.0f, 100.0f);
        // The order matters: the mesh index must be known good before the next condition uses it
        // to look up morphTargetCount. A missing index reads as -1 and fails here.
        const bool meshOk = bind.mesh >= 0 && std::size_t(bind.mesh) < document.meshes.size();
        if (!meshOk || bind.morphTarget < 0 ||
            std::size_t(bind.morphTarget) >= document.meshes[std::size_t(bind.mesh)].morphTargetCount) {
            document.warnings.push_back("blend shape '" + group + "': bind to mesh " + std::to_string(bind.mesh) +
                                        " morph target " + std::to_string(bind.morphTarget) +
                                        ", which does not exist, ignored");
            continue;
        }
        out.binds.push_back(bind);
    }
}

void ReadMaterialValues(JsonNode values, const std::string& group, VrmBlendShapeGroup& out, VrmDocument& document) {
    for (std::size_t i = 0; i < values.Size(); ++i) {
        const JsonNode entry = values.At(i);
        VrmMaterialValueBind bind;
        bind.materialName = entry["materialName"].String();
        bind.propertyName = entry["propertyName"].String();
        const auto& materials = document.materials;
        // Binds refer to materials by name, so one whose name matches no material could never take
        // effect.
        if (std::none_of(materials.begin(), materials.end(),
                         [&](const VrmMaterial& m) { return m.name == bind.materialName; })) {
            document.warnings.push_back("blend shape '" + group + "': material '" + bind.materialName +
                                        "' does not exist; its value is ignored");
            continue;
        }
        bind.kind = KindOf(bind.propertyName);
        const glm::vec4 stored = entry["targetValue"].Vec4(glm::vec4(0.0f));
        // The stored vector means different things by kind: colours are converted to linear light,
        // texture transforms to the glTF convention, and other values are kept as they are.
        switch (bind.kind) {
        case MaterialValueKind::Color: bind.targetValue = ColorToLinear(stored); break;
        case MaterialValueKind::TextureTransform: bind.targetValue = TextureTransformToGltf(stored); break;
        case MaterialValueKind::Other: bind.targetValue = stored; break;
        }
        out.materialValues.push_back(std::move(bind));
    }
}

} // namespace

void ReadBlendShapeMaster(JsonNode master, VrmDocument& document) {
    const JsonNode groups = master["blendShapeGroups"];
    // Holds the presets already taken, so that each one ends up with a single group.
    std::set<BlendShapePreset> presetsSeen;
    for (std::size_t i = 0; i < groups.Size(); ++i) {
        const JsonNode entry = groups.At(i);
        VrmBlendShapeGroup group;
        group.name = entry["name"].String();
        group.preset = ParsePreset(entry["presetName"].String(), group.name, document);
        // The fallback comes after ParsePreset, so a warning about an unnamed group's preset shows
        // an empty name.
        if (group.name.empty()) group.name = std::string(ToString(group.preset));
        // The first group of a preset wins. Unknown is exempt because many custom groups share it;
        // without that, all but the first would be lost.
        if (group.preset != BlendShapePreset::Unknown && !presetsSeen.insert(group.preset).second) {
            document.warnings.push_back("blend shape '" + group.name + "': preset " +
                                        std::string(ToString(group.preset)) +
                                        " already defined; this group is ignored");
            continue;
        }
        group.isBinary = entry["isBinary"].Bool(false);
        ReadBinds(entry["binds"], group.name, group, document);
        ReadMaterialValues(entry["materialValues"], group.name, group, document);
        // The group is moved only once both helpers are done, as they hold references to it and to
        // its name.
        document.blendShapeGroups.push_back(std::move(group));
    }
}

} // namespace Vrm

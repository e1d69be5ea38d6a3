/*
 * Converts VRM 1.0 expressions into the blend shape groups that VRM 0.x uses. Preset expressions
 * are looked up in a table that pairs each name with a 0.x preset, and custom ones are added after
 * them as Unknown. For each expression the reader resolves its morph, colour and texture transform
 * binds against the nodes, meshes and materials already in the document. A bind that points at
 * something missing is skipped with a warning, and the rest of the expression is kept.
 */
#include <algorithm>
#include <array>

#include "Vrm/Parse/Vrm1ExtensionReaders.h"

namespace Vrm {

namespace {

struct PresetName {
    std::string_view vrm1;
    BlendShapePreset preset;
};

// VRM 1.0 preset names and the VRM 0.x presets the stage drives them by. "surprised" has no
// VRM 0.x counterpart and is kept as a custom expression.
constexpr std::array<PresetName, 18> Presets{{
    {"neutral", BlendShapePreset::Neutral},
    {"aa", BlendShapePreset::A},
    {"ih", BlendShapePreset::I},
    {"ou", BlendShapePreset::U},
    {"ee", BlendShapePreset::E},
    {"oh", BlendShapePreset::O},
    {"blink", BlendShapePreset::Blink},
    {"blinkLeft", BlendShapePreset::Blink_L},
    {"blinkRight", BlendShapePreset::Blink_R},
    {"happy", BlendShapePreset::Joy},
    {"angry", BlendShapePreset::Angry},
    {"sad", BlendShapePreset::Sorrow},
    {"relaxed", BlendShapePreset::Fun},
    {"surprised", BlendShapePreset::Unknown},
    {"lookUp", BlendShapePreset::LookUp},
    {"lookDown", BlendShapePreset::LookDown},
    {"lookLeft", BlendShapePreset::LookLeft},
    {"lookRight", BlendShapePreset::LookRight},
}};

// Pairs the colour type a VRM 1.0 bind names with the material property name stored in the
// records.
struct ColorTarget {
    std::string_view type;
    std::string_view property;
};

constexpr std::array<ColorTarget, 6> ColorTargets{{
    {"color", "_Color"},
    {"emissionColor", "_EmissionColor"},
    {"shadeColor", "_ShadeColor"},
    {"matcapColor", "_SphereAddColor"},
    {"rimColor", "_RimColor"},
    {"outlineColor", "_OutlineColor"},
}};

// The match is exact, and any other text, an absent one included, means None.
ExpressionOverride ParseOverride(JsonNode value) {
    const std::string text = value.String();
    if (text == "block") return ExpressionOverride::Block;
    if (text == "blend") return ExpressionOverride::Blend;
    return ExpressionOverride::None;
}

// The loaded value of a three-component colour's alpha, so a bind leaves it alone.
float LoadedAlpha(const MToonParameters& m, std::string_view property) {
    if (property == "_ShadeColor") return m.shadeColor.w;
    if (property == "_EmissionColor") return m.emissionColor.w;
    if (property == "_RimColor") return m.rimColor.w;
    if (property == "_OutlineColor") return m.outlineColor.w;
    // Reached by the one remaining three-component target, _SphereAddColor, for which no loaded
    // alpha is looked up. The base colour does not come here, since its bind brings its own alpha.
    return 1.0f;
}

// Reads one expression per call to Read. It keeps no state between calls beyond the reference to
// the document, which it consults for indices and to which it adds warnings; the finished group is
// returned for the caller to store.
class ExpressionReader {
public:
    explicit ExpressionReader(VrmDocument& document) : document_(document) {}

    VrmBlendShapeGroup Read(const std::string& name, BlendShapePreset preset, JsonNode entry) {
        VrmBlendShapeGroup group;
        // Set before the binds are read, because Warn quotes the group's name.
        group.name = name;
        group.preset = preset;
        group.isBinary = entry["isBinary"].Bool(false);
        group.overrideBlink = ParseOverride(entry["overrideBlink"]);
        group.overrideLookAt = ParseOverride(entry["overrideLookAt"]);
        group.overrideMouth = ParseOverride(entry["overrideMouth"]);
        ReadMorphs(entry["morphTargetBinds"], group);
        ReadColors(entry["materialColorBinds"], group);
        ReadTextureTransforms(entry["textureTransformBinds"], group);
        return group;
    }

private:
    void Warn(const VrmBlendShapeGroup& group, const std::string& text) {
        document_.warnings.push_back("expression '" + group.name + "': " + text);
    }

    bool IsMaterial(int index) const { return index >= 0 && std::size_t(index) < document_.materials.size(); }

    void ReadMorphs(JsonNode binds, VrmBlendShapeGroup& group) {
        for (std::size_t i = 0; i < binds.Size(); ++i) {
            const JsonNode entry = binds.At(i);
            const int node = entry["node"].Int(-1);
            const int index = entry["index"].Int(-1);
            const bool nodeOk = node >= 0 && std::size_t(node) < document_.nodes.size();
            // The file binds a node, but the morph targets belong to its mesh. A bad node and a
            // node without a mesh both end up as -1, and the test below checks that first, so the
            // mesh list is not indexed with a negative number.
            const int mesh = nodeOk ? document_.nodes[std::size_t(node)].mesh : -1;
            if (mesh < 0 || index < 0 || std::size_t(index) >= document_.meshes[std::size_t(mesh)].morphTargetCount) {
                Warn(group, "bind to node " + std::to_string(node) + " morph target " + std::to_string(index) +
                                ", which does not exist, ignored");
                continue;
            }
            // VRM 1.0 weighs morph targets 0..1, VRM 0.x (and the records) 0..100.
            const float weight = std::clamp(entry["weight"].Float(0.0f), 0.0f, 1.0f) * 100.0f;
            // The weight was clamped before scaling, so 0.25 becomes 25 and 1.5 becomes 100. The
            // node is kept beside the mesh because glTF lets several nodes share one mesh.
            group.binds.push_back({mesh, index, weight, node});
        }
    }

    void ReadColors(JsonNode binds, VrmBlendShapeGroup& group) {
        for (std::size_t i = 0; i < binds.Size(); ++i) {
            const JsonNode entry = binds.At(i);
            const int material = entry["material"].Int(-1);
            const std::string type = entry["type"].String();
            const auto target = std::find_if(ColorTargets.begin(), ColorTargets.end(),
                                             [&](const ColorTarget& t) { return t.type == type; });
            // An unknown type leaves target at the end of the table, so both tests must pass
            // before target is dereferenced or the material indexed.
            if (!IsMaterial(material) || target == ColorTargets.end()) {
                Warn(group, "colour bind to material " + std::to_string(material) + " '" + type +
                                "', which does not exist, ignored");
                continue;
            }
            VrmMaterialValueBind bind;
            bind.material = material;
            bind.materialName = document_.materials[std::size_t(material)].name;
            bind.propertyName = std::string(target->property);
            bind.kind = MaterialValueKind::Color;
            // Factors are linear already; only the base colour has an alpha of its own.
            bind.targetValue = entry["targetValue"].Vec4(glm::vec4(0.0f));
            // Overwrites w for the three-component colours, so that driving the bind changes only
            // the colour: an outline colour loaded with w 0.5 gets a target w of 0.5.
            if (target->type != "color")
                bind.targetValue.w = LoadedAlpha(document_.materials[std::size_t(material)].mtoon, target->property);
            group.materialValues.push_back(std::move(bind));
        }
    }

    void ReadTextureTransforms(JsonNode binds, VrmBlendShapeGroup& group) {
        for (std::size_t i = 0; i < binds.Size(); ++i) {
            const JsonNode entry = binds.At(i);
            const int material = entry["material"].Int(-1);
            if (!IsMaterial(material)) {
                Warn(group, "texture transform bind to material " + std::to_string(material) +
                                ", which does not exist, ignored");
                continue;
            }
            // Only x and y of both vectors are used. The defaults, scale 1 and offset 0, leave the
            // texture where it is, so a bind may give just one of the two.
            const glm::vec4 scale = entry["scale"].Vec4(glm::vec4(1.0f));
            const glm::vec4 offset = entry["offset"].Vec4(glm::vec4(0.0f));
            VrmMaterialValueBind bind;
            bind.material = material;
            bind.materialName = document_.materials[std::size_t(material)].name;
            bind.propertyName = "_MainTex_ST";
            bind.kind = MaterialValueKind::TextureTransform;
            // Scale goes in the first two components and offset in the last two: scale (2, 1) with
            // offset (0.5, 0) becomes (2, 1, 0.5, 0).
            bind.targetValue = glm::vec4(scale.x, scale.y, offset.x, offset.y); // glTF UVs, as the records hold
            group.materialValues.push_back(std::move(bind));
        }
    }

    VrmDocument& document_;
};

} // namespace

void ReadVrm1Expressions(JsonNode expressions, VrmDocument& document) {
    ExpressionReader reader(document);
    const JsonNode presets = expressions["preset"];
    for (const auto& member : presets.Members()) {
        const std::string& name = member.first; // lambdas cannot capture structured bindings everywhere
        const JsonNode entry = member.second;
        const auto known =
            std::find_if(Presets.begin(), Presets.end(), [&](const PresetName& p) { return p.vrm1 == name; });
        // A name outside the table is dropped here, not demoted to a custom expression.
        if (known == Presets.end()) {
            document.warnings.push_back("expression preset '" + name + "' is not a VRM 1.0 preset; ignored");
            continue;
        }
        // The group keeps its VRM 1.0 name beside the older preset, so "happy" is stored under
        // that name with the preset Joy.
        document.blendShapeGroups.push_back(reader.Read(name, known->preset, entry));
    }
    for (const auto& member : expressions["custom"].Members()) {
        const std::string& name = member.first;
        const JsonNode entry = member.second;
        // A custom name must differ from the VRM 1.0 preset names and also from the texts of the
        // 0.x presets they map to, so that looking a group up by either kind of name cannot find a
        // custom one. Thus a custom "happy" is refused even when the file has no such preset.
        const bool clash = std::any_of(Presets.begin(), Presets.end(), [&](const PresetName& p) {
            return p.vrm1 == name || ToString(p.preset) == name;
        });
        if (clash) {
            document.warnings.push_back("custom expression '" + name + "' has a preset's name; ignored");
            continue;
        }
        // Unknown is also the preset of "surprised", so only the name tells that one apart from
        // the custom groups.
        document.blendShapeGroups.push_back(reader.Read(name, BlendShapePreset::Unknown, entry));
    }
}

} // namespace Vrm

#pragma once

#include "Vrm/IBlendShapeProxy.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Types.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Material;
class SkinnedMeshRenderer;
} // namespace Engine

namespace Vrm {

// The avatar's expressions: the file's blend shape groups, each a set of morph target weights
// and material values driven by one number. Setting a group writes its targets at once:
//  - a morph target gets the sum of weight (0..100) x value over every group that binds it;
//  - a material property gets base + sum of (target - base) x value, base being the value the
//    material was loaded with.
// Values are not clamped; a binary group rounds its value to 0 or 1 (at 0.5) before use.
// The read-back is the value last set, as given, 0 when never set.
//
// With the VRM 1.0 rules a group's value is clamped to 0..1 before use, and groups hold back
// the procedural categories (mouth: A..O, blink: Blink, Blink_L, Blink_R, gaze: LookUp..
// LookRight) while they show: a group outside a category that blocks it zeroes the category's
// groups, those that blend it scale them by 1 - (sum of their values), and a binary group of a
// category that is held back at all shows nothing. Every set then re-evaluates every group.
class BlendShapeProxy : public Engine::Component, public IBlendShapeProxy {
public:
    struct MorphBind {
        // Every renderer drawing the bound mesh (a mesh may be instanced more than once).
        std::vector<Engine::Ref<Engine::SkinnedMeshRenderer>> renderers;
        int morphIndex = -1;
        float weight = 0.0f; // 0..100
    };
    struct MaterialBind {
        std::weak_ptr<Engine::Material> material;
        std::string property; // "_Color", "_MainTex_ST", ...
        Engine::Vector4 target{0.0f};
    };
    enum class Override { None, Block, Blend };
    enum class Rules { Vrm0, Vrm1 };

    struct Group {
        std::string name;
        BlendShapePreset preset = BlendShapePreset::Unknown; // Unknown: a custom group
        bool isBinary = false;
        std::vector<MorphBind> morphs;
        std::vector<MaterialBind> materials;
        Override overrideBlink = Override::None;
        Override overrideLookAt = Override::None;
        Override overrideMouth = Override::None;
    };

    explicit BlendShapeProxy(Engine::SceneObject& owner);
    ~BlendShapeProxy() override;

    // Replaces the groups; the material bases are read from the materials now.
    void SetGroups(std::vector<Group> groups, Rules rules = Rules::Vrm0);
    std::size_t GroupCount() const { return groups_.size(); }
    const Group& GetGroup(std::size_t index) const { return groups_.at(index); }

    void ImmediatelySetValue(BlendShapePreset preset, float value) override;
    float GetValue(BlendShapePreset preset) const override;
    // A group by its name (case-insensitive); a preset name reaches the preset's group. Unknown
    // names change nothing and read 0.
    void ImmediatelySetValue(std::string_view groupName, float value);
    float GetValue(std::string_view groupName) const;

private:
    struct MorphChannel {
        Engine::Ref<Engine::SkinnedMeshRenderer> renderer;
        int index = -1;
        std::vector<std::pair<std::size_t, float>> contributions; // group, weight
    };
    struct MaterialChannel {
        std::weak_ptr<Engine::Material> material;
        std::string property;
        Engine::Vector4 base{0.0f};
        std::vector<std::pair<std::size_t, Engine::Vector4>> contributions; // group, target
    };
    struct GroupState {
        float lastSet = 0.0f;
        float effective = 0.0f;
        std::vector<std::size_t> morphChannels;
        std::vector<std::size_t> materialChannels;
    };

    void SetGroupValue(std::size_t group, float value);
    void Reevaluate();
    void Apply(std::size_t group, float effective);
    void ApplyMorph(const MorphChannel& channel) const;
    void ApplyMaterial(const MaterialChannel& channel) const;
    const Group* FindByName(std::string_view name, std::size_t* index) const;

    static constexpr std::size_t PresetCount = static_cast<std::size_t>(BlendShapePreset::LookRight) + 1;

    std::vector<Group> groups_;
    Rules rules_ = Rules::Vrm0;
    std::vector<GroupState> state_;
    std::vector<MorphChannel> morphChannels_;
    std::vector<MaterialChannel> materialChannels_;
    std::array<float, PresetCount> presetValues_{};
    std::array<std::vector<std::size_t>, PresetCount> presetGroups_; // the groups of each preset
};

} // namespace Vrm

/*
 * Turns group values into morph weights and material values. SetGroups inverts the groups' binds
 * into channels, one per distinct target, each listing the groups that contribute to it, while
 * each group's state lists the channels it touches. Setting a value stores it, derives the
 * effective value under the current rules and recomputes the touched channels from all their
 * contributors. The stored indexes point into groups_ and the channel vectors, so they hold only
 * until the next SetGroups.
 */
#include "Vrm/BlendShapeProxy.h"

#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cctype>

namespace Vrm {

namespace {

// The casts are needed because std::tolower is undefined for negative values other than EOF, which
// non-ASCII bytes give where char is signed.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The pair-only forms of the texture transform blend against the whole transform.
std::string_view BaseProperty(std::string_view property) {
    return property == "_MainTex_ST_S" || property == "_MainTex_ST_T" ? std::string_view("_MainTex_ST") : property;
}

std::size_t Slot(BlendShapePreset preset) { return static_cast<std::size_t>(preset); }

enum class Category { None, Mouth, Blink, Gaze };

Category CategoryOf(BlendShapePreset preset) {
    switch (preset) {
    case BlendShapePreset::A:
    case BlendShapePreset::I:
    case BlendShapePreset::U:
    case BlendShapePreset::E:
    case BlendShapePreset::O: return Category::Mouth;
    case BlendShapePreset::Blink:
    case BlendShapePreset::Blink_L:
    case BlendShapePreset::Blink_R: return Category::Blink;
    case BlendShapePreset::LookUp:
    case BlendShapePreset::LookDown:
    case BlendShapePreset::LookLeft:
    case BlendShapePreset::LookRight: return Category::Gaze;
    default: return Category::None;
    }
}

BlendShapeProxy::Override OverrideOf(const BlendShapeProxy::Group& group, Category category) {
    switch (category) {
    case Category::Mouth: return group.overrideMouth;
    case Category::Blink: return group.overrideBlink;
    case Category::Gaze: return group.overrideLookAt;
    case Category::None: break;
    }
    return BlendShapeProxy::Override::None;
}

} // namespace

BlendShapeProxy::BlendShapeProxy(Engine::SceneObject& owner) : Component(owner) {}
BlendShapeProxy::~BlendShapeProxy() = default;

void BlendShapeProxy::SetGroups(std::vector<Group> groups, Rules rules) {
    groups_ = std::move(groups);
    rules_ = rules;
    state_.assign(groups_.size(), {});
    morphChannels_.clear();
    materialChannels_.clear();
    presetValues_.fill(0.0f);
    for (auto& list : presetGroups_) list.clear();
    // Several groups may carry the same preset; setting the preset then drives all of them.
    for (std::size_t g = 0; g < groups_.size(); ++g)
        if (Slot(groups_[g].preset) < PresetCount) presetGroups_[Slot(groups_[g].preset)].push_back(g);

    for (std::size_t g = 0; g < groups_.size(); ++g) {
        for (const MorphBind& bind : groups_[g].morphs) {
            for (const auto& renderer : bind.renderers) {
                // Binds with the same renderer and morph index share one channel, whether they
                // come from one group or several. With separate channels the last one written
                // would replace the others' weight.
                auto it = std::find_if(morphChannels_.begin(), morphChannels_.end(), [&](const MorphChannel& c) {
                    return c.renderer == renderer && c.index == bind.morphIndex;
                });
                if (it == morphChannels_.end()) {
                    morphChannels_.push_back({renderer, bind.morphIndex, {}});
                    it = morphChannels_.end() - 1;
                }
                it->contributions.emplace_back(g, bind.weight);
                auto channel = static_cast<std::size_t>(it - morphChannels_.begin());
                auto& list = state_[g].morphChannels;
                // A group that binds a target twice adds two contributions but lists the channel
                // once, so Apply writes it once.
                if (std::find(list.begin(), list.end(), channel) == list.end()) list.push_back(channel);
            }
        }
        for (const MaterialBind& bind : groups_[g].materials) {
            auto material = bind.material.lock();
            // A material already gone gets no channel; one that goes later is skipped in
            // ApplyMaterial.
            if (!material) continue;
            auto it = std::find_if(materialChannels_.begin(), materialChannels_.end(), [&](const MaterialChannel& c) {
                return c.material.lock() == material && c.property == bind.property;
            });
            if (it == materialChannels_.end()) {
                // For the _S and _T forms the base is read from the whole "_MainTex_ST", while the
                // channel keeps the bound name for writing.
                materialChannels_.push_back(
                    {material, bind.property, material->GetColor(BaseProperty(bind.property)), {}});
                it = materialChannels_.end() - 1;
            }
            it->contributions.emplace_back(g, bind.target);
            auto channel = static_cast<std::size_t>(it - materialChannels_.begin());
            auto& list = state_[g].materialChannels;
            if (std::find(list.begin(), list.end(), channel) == list.end()) list.push_back(channel);
        }
    }
}

void BlendShapeProxy::ImmediatelySetValue(BlendShapePreset preset, float value) {
    if (Slot(preset) >= presetValues_.size()) return;
    // Kept even when no group has this preset, so GetValue still returns it.
    presetValues_[Slot(preset)] = value;
    if (preset == BlendShapePreset::Unknown) return; // custom groups are reached by name
    for (std::size_t g : presetGroups_[Slot(preset)]) SetGroupValue(g, value);
}

float BlendShapeProxy::GetValue(BlendShapePreset preset) const {
    return Slot(preset) < presetValues_.size() ? presetValues_[Slot(preset)] : 0.0f;
}

const BlendShapeProxy::Group* BlendShapeProxy::FindByName(std::string_view name, std::size_t* index) const {
    for (std::size_t g = 0; g < groups_.size(); ++g)
        if (SameName(groups_[g].name, name)) {
            *index = g;
            return &groups_[g];
        }
    return nullptr;
}

// A group with a preset is set through that preset, which moves every group sharing it and keeps
// both GetValue overloads in agreement. Only a custom group is set alone. Where names repeat, the
// first group wins.
void BlendShapeProxy::ImmediatelySetValue(std::string_view groupName, float value) {
    std::size_t g = 0;
    if (const Group* group = FindByName(groupName, &g)) {
        if (group->preset != BlendShapePreset::Unknown) {
            ImmediatelySetValue(group->preset, value);
        } else {
            SetGroupValue(g, value);
        }
        return;
    }
    // Reached when no group has this name: "blink_l" still finds the Blink_L preset if its group
    // is called something else.
    if (auto preset = BlendShapePresetFromName(groupName); preset && *preset != BlendShapePreset::Unknown)
        ImmediatelySetValue(*preset, value);
}

float BlendShapeProxy::GetValue(std::string_view groupName) const {
    std::size_t g = 0;
    if (const Group* group = FindByName(groupName, &g))
        return group->preset != BlendShapePreset::Unknown ? GetValue(group->preset) : state_[g].lastSet;
    if (auto preset = BlendShapePresetFromName(groupName); preset && *preset != BlendShapePreset::Unknown)
        return GetValue(*preset);
    return 0.0f;
}

void BlendShapeProxy::SetGroupValue(std::size_t group, float value) {
    GroupState& s = state_[group];
    // The raw value is kept for reading back and for later re-evaluation: 0.7 on a binary custom
    // group reads 0.7 but is applied as 1.
    s.lastSet = value;
    if (rules_ == Rules::Vrm1) {
        Reevaluate();
        return;
    }
    Apply(group, groups_[group].isBinary ? (value >= 0.5f ? 1.0f : 0.0f) : value);
}

// Works in two passes, so the result does not depend on group order: the first finds what each
// category keeps, the second applies it. With Joy at 0.5 and Fun at 0.25 both blending the mouth,
// the mouth keeps 1 - 0.75 = 0.25, and A set to 0.8 shows as 0.2.
void BlendShapeProxy::Reevaluate() {
    auto own = [&](std::size_t g) {
        const float w = std::clamp(state_[g].lastSet, 0.0f, 1.0f);
        return groups_[g].isBinary ? (w >= 0.5f ? 1.0f : 0.0f) : w;
    };
    // The share each category keeps, from the groups outside it, before any is held back.
    constexpr Category categories[] = {Category::Mouth, Category::Blink, Category::Gaze};
    // Indexed by Category. The None entry stays 1, so groups such as Joy are never scaled down.
    float keep[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (Category category : categories) {
        bool blocked = false;
        float blended = 0.0f;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            // Groups do not hold back their own category: Blink set to block blinking leaves
            // Blink_L alone.
            if (CategoryOf(groups_[g].preset) == category) continue;
            const float w = own(g);
            // A group at zero holds nothing back, even if it is set to block.
            if (!(w > 0.0f)) continue;
            const Override o = OverrideOf(groups_[g], category);
            if (o == Override::Block) blocked = true;
            else if (o == Override::Blend) blended += w;
        }
        keep[static_cast<int>(category)] = blocked ? 0.0f : 1.0f - std::clamp(blended, 0.0f, 1.0f);
    }
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const float f = keep[static_cast<int>(CategoryOf(groups_[g].preset))];
        float w = own(g) * f;
        // A binary group shows fully or not at all, so any reduction turns it off instead of
        // leaving a fraction.
        if (groups_[g].isBinary && f < 1.0f) w = 0.0f;
        Apply(g, w);
    }
}

void BlendShapeProxy::Apply(std::size_t group, float effective) {
    GroupState& s = state_[group];
    // Reevaluate calls this for every group, so unchanged ones must cost no writes.
    if (effective == s.effective) return;
    // Stored before the channels are recomputed, because they read it from state_.
    s.effective = effective;
    for (std::size_t c : s.morphChannels) ApplyMorph(morphChannels_[c]);
    for (std::size_t c : s.materialChannels) ApplyMaterial(materialChannels_[c]);
}

void BlendShapeProxy::ApplyMorph(const MorphChannel& channel) const {
    Engine::SkinnedMeshRenderer* renderer = channel.renderer.Get();
    if (!renderer) return;
    float weight = 0.0f;
    // Summed afresh from all contributors, so groups sharing a target add up in whatever order
    // they were set: weight 100 at 0.5 and weight 40 at 1 give 90.
    for (const auto& [g, w] : channel.contributions) weight += w * state_[g].effective;
    renderer->SetBlendShapeWeight(channel.index, weight);
}

void BlendShapeProxy::ApplyMaterial(const MaterialChannel& channel) const {
    auto material = channel.material.lock();
    if (!material) return;
    Engine::Vector4 value = channel.base;
    // Each group adds its own offset from the base, not from the running value. With base 1, two
    // groups with target 0 at 0.25 each give 1 - 0.25 - 0.25 = 0.5.
    for (const auto& [g, target] : channel.contributions) value += (target - channel.base) * state_[g].effective;
    material->SetColor(channel.property, value);
}

} // namespace Vrm

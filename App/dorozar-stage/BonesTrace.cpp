/*
 * Reads the poses of five bones through the avatar's animator for AvatarTrace::FrameLine, as one
 * JSON object keyed by bone name.
 */
#include "BonesTrace.h"

#include "Engine/Animation/Animator.h"
#include "JsonNumbers.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"

#include <array>
#include <utility>

namespace {

using Engine::HumanBodyBones;
// The names are the JSON keys and are written in this order.
constexpr std::array<std::pair<const char*, HumanBodyBones>, 5> bones{{
    {"Hips", HumanBodyBones::Hips},
    {"Spine", HumanBodyBones::Spine},
    {"Chest", HumanBodyBones::Chest},
    {"Neck", HumanBodyBones::Neck},
    {"Head", HumanBodyBones::Head},
}};

} // namespace

nlohmann::ordered_json BonesTrace::Value(const DorozarIvazAvatar::AvatarComponentProvider& provider) {
    const Engine::Animator* animator = provider.GetAvatarAnimator();
    // Without an animator the whole value is null, unlike a single missing bone below.
    if (!animator) return nullptr;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [name, bone] : bones) {
        const Engine::Transform* transform = animator->GetBoneTransform(bone);
        if (!transform) {
            // The key stays, with null, so the object has the same five keys whichever bones the
            // avatar maps.
            out[name] = nullptr;
            continue;
        }
        nlohmann::ordered_json pose;
        pose["position"] = Vector3Json(transform->Position());
        pose["rotation"] = QuaternionJson(transform->Rotation());
        out[name] = std::move(pose);
    }
    return out;
}

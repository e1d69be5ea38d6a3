#include "Vrm/Parse/VrmHumanoid.h"

namespace Vrm {

using Engine::HumanBodyBones;

bool IsRequiredHumanBone(HumanBodyBones bone) {
    // Hips through the hands, apart from the shoulders, in the enumeration's order.
    return static_cast<int>(bone) <= static_cast<int>(HumanBodyBones::RightHand) &&
           bone != HumanBodyBones::LeftShoulder && bone != HumanBodyBones::RightShoulder;
}

bool IsRequiredHumanBoneVrm1(HumanBodyBones bone) {
    return IsRequiredHumanBone(bone) && bone != HumanBodyBones::Chest && bone != HumanBodyBones::Neck;
}

std::optional<HumanBodyBones> HumanBoneFromVrm1Name(std::string_view name) {
    // Names are exact in VRM 1.0; the thumbs are the only ones that changed meaning.
    struct Thumb {
        std::string_view vrm1;
        HumanBodyBones bone;
    };
    static constexpr Thumb thumbs[] = {
        {"leftThumbMetacarpal", HumanBodyBones::LeftThumbProximal},
        {"leftThumbProximal", HumanBodyBones::LeftThumbIntermediate},
        {"leftThumbDistal", HumanBodyBones::LeftThumbDistal},
        {"rightThumbMetacarpal", HumanBodyBones::RightThumbProximal},
        {"rightThumbProximal", HumanBodyBones::RightThumbIntermediate},
        {"rightThumbDistal", HumanBodyBones::RightThumbDistal},
    };
    for (const Thumb& t : thumbs)
        if (name == t.vrm1) return t.bone;
    if (name.find("Thumb") != std::string_view::npos) return std::nullopt; // "leftThumbIntermediate" is 0.x only
    const auto bone = Engine::HumanBodyBonesFromName(name);
    if (!bone || Engine::ToName(*bone) != name) return std::nullopt;
    return bone;
}

} // namespace Vrm

/*
 * Finds the avatar's component provider once, in Attach, then builds each frame's line around it,
 * asking the subclass's Value for data only while the provider has an avatar.
 */
#include "AvatarTrace.h"

#include "Host/Stage.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"

void AvatarTrace::Attach(Host::Stage& stage) {
    provider_ = stage.GetRuntime().FindComponent<DorozarIvazAvatar::AvatarComponentProvider>();
}

std::string AvatarTrace::FrameLine(std::int64_t frame) {
    nlohmann::ordered_json line;
    line["frame"] = frame;
    auto* provider = provider_.Get();
    line[kind_] = provider && provider->Avatar() ? Value(*provider) : nlohmann::ordered_json(nullptr);
    return line.dump();
}

#pragma once

#include "Engine/Core/Ref.h"
#include "Trace.h"

#include <nlohmann/json.hpp>

#include <string>

namespace DorozarIvazAvatar {
class AvatarComponentProvider;
}

// A trace of the current avatar: a line {"frame":N,"<kind>":...} whose value is null while the
// stage has no avatar. The avatar is looked up through the stage's avatar registry every frame,
// so a replaced or destroyed avatar shows at once.
class AvatarTrace : public Trace {
public:
    void Attach(Host::Stage& stage) final;
    std::string FrameLine(std::int64_t frame) final;

protected:
    explicit AvatarTrace(std::string kind) : kind_(std::move(kind)) {}
    // null when the part of the avatar this kind reads is absent.
    virtual nlohmann::ordered_json Value(const DorozarIvazAvatar::AvatarComponentProvider& provider) = 0;

private:
    std::string kind_;
    Engine::Ref<DorozarIvazAvatar::AvatarComponentProvider> provider_;
};

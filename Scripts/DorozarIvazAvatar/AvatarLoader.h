#pragma once

#include "Engine/Core/Component.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vrm {
class ImporterContext;
}

namespace DorozarIvazAvatar {

class AvatarComponentProvider;

// Loads VRM avatars from files (plain or encrypted) and from bytes, and reports file loads to
// the host.
class AvatarLoader : public Engine::Component {
public:
    using Component::Component;
    ~AvatarLoader() override;

    using OnLoaded = std::function<void(Engine::SceneObject&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // Starts the build and returns; a parse failure is thrown to the caller. Every load that
    // reaches the build gets exactly one of the callbacks, also when a later load supersedes it.
    void LoadVrmAsync(std::vector<std::uint8_t> bytes, OnLoaded onLoaded, OnError onError, bool show);

    void LoadVRMFromPath(const std::string& path);
    void LoadEncryptedVRMFromPath(const std::string& pathAndKey);
    void ClearVRM();

    void Awake() override;
    const Engine::MessageTable* Messages() const override;

    const Vrm::ImporterContext* CurrentImporterContext() const { return previousImporterContext.get(); }

private:
    std::shared_ptr<Vrm::ImporterContext> previousImporterContext;
    Engine::Ref<AvatarComponentProvider> avatarComponentProvider;
};

} // namespace DorozarIvazAvatar

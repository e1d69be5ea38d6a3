#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Routine.h"
#include "Engine/Core/Task.h"

#include <memory>
#include <optional>
#include <string>

namespace Engine {
class Runtime;
}
namespace DorozarIvazAvatar {
class AvatarLoader;
}
namespace Tessaly::Varnelo::ApiClient::V1 {
class OAuthClient;
class VarneloApiClient;
} // namespace Tessaly::Varnelo::ApiClient::V1

namespace DorozarIvazStreaming::Varnelo {

// The stage's coordinator for the online service: links the account (by the refresh token the
// host stores, or by browser sign-in), keeps the host's stored token up to date, and hands the
// profile, the item list and chosen avatars to the host.
class VarneloClient : public Engine::Component {
public:
    // Build configuration.
    static const std::string ANDROID_ACTIVTY_NAME;
    static const std::string& API_BASE_PATH();
    // Replaces the build's base path for the coordinators of this runtime that have not started
    // yet (the runner's --service-base).
    static void OverrideApiBasePath(Engine::Runtime& runtime, std::string basePath);

    using Component::Component;

    void CoordinateWithVarnelo();
    void CoordinateWithVarneloUsingRefreshTokenOnly();
    void DisconnectVarnelo();
    void SetRefreshTokenFromNative(const std::string& refreshToken);
    void OnRequestItemsFromNative();
    void LoadVRMFromNative(const std::string& fileId);

    void Deserialize(const Engine::SceneSettings& settings) override;
    void Start() override;
    const Engine::MessageTable* Messages() const override;

private:
    void Coordinate(bool shouldOpenBrowserWhenInvalidToken);
    Engine::Routine Authorize(bool shouldOpenBrowserWhenInvalidToken);
    Engine::Routine FetchToken(bool shouldOpenBrowserWhenInvalidToken);
    Engine::Routine WaitForRegistration();
    Engine::Routine RevokeTokens();

    Engine::Task<> SendUserProfileToNative();
    Engine::Task<> SendItemsToNative();
    Engine::Task<> loadVRMAsync(std::string fileId);
    static void OnVRMLoaded(const std::string& fileId);
    static void OnFailedToLoadVRM(const std::string& fileId);

    Engine::Ref<DorozarIvazAvatar::AvatarLoader> avatarLoader;
    std::shared_ptr<Tessaly::Varnelo::ApiClient::V1::OAuthClient> _oAuthClient;
    std::shared_ptr<Tessaly::Varnelo::ApiClient::V1::VarneloApiClient> _varneloApiClient;
    std::optional<std::string> _refreshToken;
};

} // namespace DorozarIvazStreaming::Varnelo

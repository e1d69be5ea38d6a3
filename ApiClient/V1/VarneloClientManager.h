#pragma once

#include "ApiClient/V1/ApiRunner.h"
#include "ApiClient/V1/PreferenceSetting.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/ComponentRegistry.h"
#include "Engine/Core/Ref.h"
#include "Engine/Net/TransferLimits.h"

#include <memory>
#include <string>
#include <string_view>

namespace Tessaly::Varnelo::ApiClient::V1 {

class OAuthClient;

// The library's one persistent component: the service settings and base path, the request runner
// every request routine runs on, and the current authorization client, which receives the
// redirect the host catches (host message OnAuthorizationCodeCallback on the object
// "VarneloClientManager"). Found in the loaded scene or made from the resource template
// "VarneloClientManager" on first use. Main thread only.
//
// Resource template settings: "defaultSetting" (a settings resource path relative to the assets
// folder) and optionally "apiBasePath", and what a request may cost: "answerLimitMiB" (the
// answer of an API or token request, default 16), "fileLimitMiB" (a downloaded file, default
// 256), "connectTimeoutSeconds" (default 30) and "stallTimeoutSeconds" (nothing sent or
// received for that long, default 60).
class VarneloClientManager : public Engine::Component {
public:
    static constexpr std::string_view ResourceFileName = "VarneloClientManager";

    explicit VarneloClientManager(Engine::SceneObject& owner);

    // Registers "VarneloClientManager" and "ApiRunner" for scene files and resource templates.
    static void RegisterComponents(Engine::ComponentRegistry& registry);

    static VarneloClientManager& Instance();
    // The current authorization client, made first when there is none.
    static std::shared_ptr<V1::OAuthClient> OAuthClient();
    static void SetPreferenceSetting(std::shared_ptr<const PreferenceSetting> setting);
    static void SetApiBasePath(std::string path);

    // Library-internal: the runner on this object, looked up again while there is none.
    V1::ApiRunner* ApiRunner();
    const std::string& ApiBasePath() const { return _apiBasePath; }
    void ApiBasePath(std::string path) { _apiBasePath = std::move(path); }
    const std::shared_ptr<const PreferenceSetting>& DefaultSetting() const { return _defaultSetting; }
    // Library-internal: the limits of API and token requests, and of file downloads.
    const Engine::TransferLimits& ApiLimits() const { return _apiLimits; }
    const Engine::TransferLimits& FileLimits() const { return _fileLimits; }
    void Limits(Engine::TransferLimits api, Engine::TransferLimits file);
    void DefaultSetting(std::shared_ptr<const PreferenceSetting> setting) { _defaultSetting = std::move(setting); }

    // A new authorization client from the base path, the settings and the runner; it replaces the
    // current one.
    std::shared_ptr<V1::OAuthClient> CrateAndSetOAuthClient();
    std::shared_ptr<V1::OAuthClient> CrateAndSetOAuthClient(std::shared_ptr<const PreferenceSetting> setting);

    // Host message: the redirect's query for the current authorization client.
    void OnAuthorizationCodeCallback(const std::string& query);

    void Deserialize(const Engine::SceneSettings& settings) override;
    void Awake() override;
    const Engine::MessageTable* Messages() const override;

private:
    static VarneloClientManager& FindOrCreate(Engine::Runtime& runtime);

    static inline Engine::Ref<VarneloClientManager> _instance;
    Engine::Ref<V1::ApiRunner> _apiRunner;
    std::shared_ptr<V1::OAuthClient> _oauthClient;
    std::shared_ptr<const PreferenceSetting> _defaultSetting;
    std::string _apiBasePath;
    Engine::TransferLimits _apiLimits;
    Engine::TransferLimits _fileLimits;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

/*
 * Finds or builds the one manager and hands out the authorization client it owns. The static calls
 * go through Instance, which tries the cached reference, the runtime's components, the resource
 * template and at last a bare object. The client is made on first demand from the base path,
 * settings, runner and API limits held at that moment; changing those fields afterwards does not
 * rebuild it. A redirect from the host arrives by the message table and ends in that same client.
 */
#include "ApiClient/V1/VarneloClientManager.h"

#include "ApiClient/V1/Client/OAuthClient.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"

#include <filesystem>
#include <stdexcept>

namespace Tessaly::Varnelo::ApiClient::V1 {

VarneloClientManager::VarneloClientManager(Engine::SceneObject& owner)
    : Component(owner), _apiBasePath(VARNELO_DEFAULT_API_BASE_PATH) {
    // Only the file limit departs from the TransferLimits defaults: 256 << 20 is 268,435,456
    // bytes. The shift is done in std::size_t.
    _fileLimits.maxAnswerBytes = std::size_t{256} << 20;
}

void VarneloClientManager::Limits(Engine::TransferLimits api, Engine::TransferLimits file) {
    _apiLimits = api;
    _fileLimits = file;
}

void VarneloClientManager::RegisterComponents(Engine::ComponentRegistry& registry) {
    registry.Register<VarneloClientManager>("VarneloClientManager");
    registry.Register<V1::ApiRunner>("ApiRunner");
}

VarneloClientManager& VarneloClientManager::Instance() {
    // The cached reference spares the search on later calls; when it yields nothing, the manager
    // is searched for or made again.
    if (VarneloClientManager* manager = _instance.Get()) return *manager;
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (!runtime) throw std::logic_error("VarneloClientManager::Instance needs a running engine runtime");
    VarneloClientManager& manager = FindOrCreate(*runtime);
    _instance = Engine::Ref<VarneloClientManager>(manager);
    return manager;
}

VarneloClientManager& VarneloClientManager::FindOrCreate(Engine::Runtime& runtime) {
    if (auto* found = runtime.FindComponent<VarneloClientManager>()) return *found;
    // Must come before the template is instantiated, since templates name components by their
    // registered names. The check avoids registering again when the host has already done so.
    if (!runtime.Registry().Find("VarneloClientManager")) RegisterComponents(runtime.Registry());
    Engine::SceneObject* made = nullptr;
    try {
        made = runtime.InstantiateResource(ResourceFileName);
    } catch (const std::exception& e) {
        // A throwing template is logged and then treated like an absent one: `made` stays null and
        // the bare object below is used.
        Engine::Log::Error(std::string("VarneloClientManager template is broken: ") + e.what());
    }
    if (made) {
        made->SetName(std::string(ResourceFileName));
        if (auto* manager = made->GetComponent<VarneloClientManager>()) return *manager;
        // A template that lacks the component still serves as the object, and the manager is added
        // to it.
        return made->AddComponent<VarneloClientManager>();
    }
    Engine::Log::Warning("VarneloClientManager prefab is not found. Generate VarneloClientManager without setting.");
    return runtime.CreateObject(std::string(ResourceFileName)).AddComponent<VarneloClientManager>();
}

std::shared_ptr<V1::OAuthClient> VarneloClientManager::OAuthClient() {
    VarneloClientManager& manager = Instance();
    if (!manager._oauthClient) manager.CrateAndSetOAuthClient();
    return manager._oauthClient;
}

void VarneloClientManager::SetPreferenceSetting(std::shared_ptr<const PreferenceSetting> setting) {
    // Stores the settings for the next client; one that already exists is kept until
    // CrateAndSetOAuthClient replaces it.
    Instance()._defaultSetting = std::move(setting);
}

void VarneloClientManager::SetApiBasePath(std::string path) { Instance()._apiBasePath = std::move(path); }

V1::ApiRunner* VarneloClientManager::ApiRunner() {
    if (!_apiRunner) _apiRunner = Engine::Ref<V1::ApiRunner>(GetComponent<V1::ApiRunner>());
    return _apiRunner.Get();
}

std::shared_ptr<V1::OAuthClient> VarneloClientManager::CrateAndSetOAuthClient() {
    return CrateAndSetOAuthClient(_defaultSetting);
}

std::shared_ptr<V1::OAuthClient>
VarneloClientManager::CrateAndSetOAuthClient(std::shared_ptr<const PreferenceSetting> setting) {
    // The given settings serve this client alone and are not stored as the default. Holders of the
    // previous client keep it alive through their own shared pointers.
    V1::ApiRunner* runner = ApiRunner();
    _oauthClient = std::make_shared<V1::OAuthClient>(_apiBasePath, std::move(setting),
                                                     Engine::Ref<V1::ApiRunner>(runner), _apiLimits);
    return _oauthClient;
}

void VarneloClientManager::OnAuthorizationCodeCallback(const std::string& query) {
    // Ensures there is a client to receive the query, so the call below never goes through a null
    // pointer.
    if (!_oauthClient) CrateAndSetOAuthClient();
    _oauthClient->SetQueryParameter(query);
}

void VarneloClientManager::Deserialize(const Engine::SceneSettings& settings) {
    std::filesystem::path file;
    settings.ReadAssetPath("defaultSetting", file);
    if (!file.empty()) _defaultSetting = PreferenceSetting::Load(file);
    settings.Read("apiBasePath", _apiBasePath);
    // Reading starts from the present value, and a zero or negative result is reported and
    // dropped, so the earlier limit stays in force.
    auto positive = [&](std::string_view key, int& value) {
        int read = value;
        settings.Read(key, read);
        if (read > 0) value = read;
        else Engine::Log::Warning("VarneloClientManager: \"" + std::string(key) + "\" must be a positive number");
    };
    int answerMiB = static_cast<int>(_apiLimits.maxAnswerBytes >> 20);
    int fileMiB = static_cast<int>(_fileLimits.maxAnswerBytes >> 20);
    int connect = static_cast<int>(_apiLimits.connectTimeout.count());
    int stall = static_cast<int>(_apiLimits.stallTimeout.count());
    positive("answerLimitMiB", answerMiB);
    positive("fileLimitMiB", fileMiB);
    positive("connectTimeoutSeconds", connect);
    positive("stallTimeoutSeconds", stall);
    // Settings count in MiB, the limits in bytes: 16 becomes 16 << 20 = 16,777,216. The cast comes
    // first so the shift does not overflow an int.
    _apiLimits.maxAnswerBytes = static_cast<std::size_t>(answerMiB) << 20;
    _fileLimits.maxAnswerBytes = static_cast<std::size_t>(fileMiB) << 20;
    // One pair of timeouts serves both API requests and file downloads.
    for (auto* limits : {&_apiLimits, &_fileLimits}) {
        limits->connectTimeout = std::chrono::seconds(connect);
        limits->stallTimeout = std::chrono::seconds(stall);
    }
}

// Keeps the object through scene changes, and with it the client and settings it holds.
void VarneloClientManager::Awake() { Owner().DontDestroyOnLoad(); }

const Engine::MessageTable* VarneloClientManager::Messages() const {
    // Built on the first call and shared by all instances, so the returned pointer stays valid
    // after this call.
    static const Engine::MessageTable table{Engine::MessageTable::Method<VarneloClientManager>(
        "OnAuthorizationCodeCallback", &VarneloClientManager::OnAuthorizationCodeCallback)};
    return &table;
}

} // namespace Tessaly::Varnelo::ApiClient::V1

/*
 * Checks how the single VarneloClientManager comes into being and what the clients made through it
 * keep. Instance() returns a manager that is already in the scene, or builds one from the resource
 * template, or, when the assets hold no template, logs a warning and makes a bare one. Each test
 * creates its own Engine::Runtime, and those that use a template register the component types
 * before the first Instance() call, so that the template's components can be created by name.
 */
#include "ServiceFixture.h"

#include "ApiClient/V1/Client/OAuthClient.h"
#include "Engine/Core/SceneObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace Tessaly::Varnelo::ApiClient::V1;

namespace {

// An assets folder without the resource template.
struct EmptyAssets {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer. The path copies
    // the resulting name before the local pattern is destroyed. Tests declare this object ahead of
    // the runtime, so the folder is removed only after the runtime is gone.
    EmptyAssets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnelo-assets-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~EmptyAssets() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Counts entries whose whole text is equal, so a repeated warning is told apart from a single one;
// each comparison adds 0 or 1.
std::size_t Count(const Engine::LogCapture& log, const std::string& text) {
    std::size_t n = 0;
    for (const auto& e : log.Entries()) n += e.text == text;
    return n;
}

const std::string NoTemplate =
    "VarneloClientManager prefab is not found. Generate VarneloClientManager without setting.";

} // namespace

TEST(VarneloClientManager, MadeFromTheShippedTemplate) {
    Engine::Runtime runtime;
    VarneloClientManager::RegisterComponents(runtime.Registry());
    // Opened before the first Instance() call, so a warning logged while the manager is made would
    // be counted below.
    Engine::LogCapture log;
    VarneloClientManager& manager = VarneloClientManager::Instance();
    EXPECT_EQ(manager.Owner().Name(), "VarneloClientManager");
    EXPECT_TRUE(manager.Owner().Persistent());
    EXPECT_NE(manager.ApiRunner(), nullptr);
    ASSERT_NE(manager.DefaultSetting(), nullptr);
    auto shipped = PreferenceSetting::Load(ServiceTests::SettingsFile());
    EXPECT_EQ(manager.DefaultSetting()->ClientId, shipped->ClientId);
    EXPECT_EQ(manager.DefaultSetting()->RedirectUri, shipped->RedirectUri);
    EXPECT_EQ(&VarneloClientManager::Instance(), &manager);
    EXPECT_EQ(Count(log, NoTemplate), 0u);
    EXPECT_EQ(runtime.Find("VarneloClientManager"), &manager.Owner());
    // The shift turns MiB into bytes: 16u << 20 is 16777216 and 256u << 20 is 268435456.
    EXPECT_EQ(manager.ApiLimits().maxAnswerBytes, 16u << 20);
    EXPECT_EQ(manager.FileLimits().maxAnswerBytes, 256u << 20);
    EXPECT_EQ(manager.FileLimits().connectTimeout, std::chrono::seconds(30));
    EXPECT_EQ(manager.FileLimits().stallTimeout, std::chrono::seconds(60));
}

TEST(VarneloClientManager, RequestLimitsAreTemplateSettings) {
    EmptyAssets assets;
    std::filesystem::create_directories(assets.path / "Resources");
    // The stream is a temporary that closes at the end of this statement, so the template is
    // complete on disk before the runtime starts.
    std::ofstream(assets.path / "Resources" / "VarneloClientManager.json") << R"({"objects": [{
        "name": "VarneloClientManager", "persistent": true, "components": [
            {"type": "VarneloClientManager", "settings": {"answerLimitMiB": 2, "fileLimitMiB": 64,
             "connectTimeoutSeconds": 5, "stallTimeoutSeconds": 0}},
            {"type": "ApiRunner"}]}]})";
    Engine::Runtime runtime(Engine::Runtime::Options{assets.path, 1});
    VarneloClientManager::RegisterComponents(runtime.Registry());
    Engine::LogCapture log;
    VarneloClientManager& manager = VarneloClientManager::Instance();
    EXPECT_EQ(manager.ApiLimits().maxAnswerBytes, 2u << 20);
    EXPECT_EQ(manager.FileLimits().maxAnswerBytes, 64u << 20);
    // The template gives the timeouts once and both sets of limits take them over. The stall time
    // of 0 is rejected with a log message and the default of 60 seconds stays.
    for (const auto* limits : {&manager.ApiLimits(), &manager.FileLimits()}) {
        EXPECT_EQ(limits->connectTimeout, std::chrono::seconds(5));
        EXPECT_EQ(limits->stallTimeout, std::chrono::seconds(60)) << "a stall time of 0 is refused";
    }
    EXPECT_TRUE(log.Contains("\"stallTimeoutSeconds\" must be a positive number"));
}

// The object has another name, so the manager is found by its component and not by
// "VarneloClientManager". Adopting it also makes the object persistent, and no missing-template
// warning appears.
TEST(VarneloClientManager, AdoptsAManagerAlreadyInTheScene) {
    EmptyAssets assets;
    Engine::Runtime runtime(Engine::Runtime::Options{assets.path, 1});
    auto& object = runtime.CreateObject("SomeObject");
    auto& existing = object.AddComponent<VarneloClientManager>();
    Engine::LogCapture log;
    EXPECT_EQ(&VarneloClientManager::Instance(), &existing);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(object.Persistent());
}

TEST(VarneloClientManager, WithoutTheTemplateWarnsOnceAndMakesABareManager) {
    EmptyAssets assets;
    Engine::Runtime runtime(Engine::Runtime::Options{assets.path, 1});
    Engine::LogCapture log;
    VarneloClientManager& manager = VarneloClientManager::Instance();
    EXPECT_EQ(&VarneloClientManager::Instance(), &manager);
    // Two calls were made but only the first had to create a manager, so there is one warning.
    EXPECT_EQ(Count(log, NoTemplate), 1u);
    EXPECT_EQ(manager.Owner().Name(), "VarneloClientManager");
    EXPECT_EQ(manager.DefaultSetting(), nullptr);
    EXPECT_EQ(manager.ApiBasePath(), VARNELO_TEST_DEFAULT_BASE_PATH);

    // No runner yet; it is looked up again on the next use.
    EXPECT_EQ(manager.ApiRunner(), nullptr);
    auto& runner = manager.Owner().AddComponent<ApiRunner>();
    EXPECT_EQ(manager.ApiRunner(), &runner);

    // Gone manager: the next use makes another.
    runtime.DestroyImmediate(manager.Owner());
    // The references manager and runner dangle after the object is destroyed and must not be used
    // from here on. The log capture is still the same one, so the count goes from 1 to 2.
    VarneloClientManager& next = VarneloClientManager::Instance();
    EXPECT_EQ(Count(log, NoTemplate), 2u);
    EXPECT_EQ(next.Owner().Name(), "VarneloClientManager");
}

// No frame is run here: a bare manager has no runner to carry a request, so the error must already
// be stored when each call returns. Opening the page returns no handle, so its refusal is looked
// for in the log.
TEST(VarneloClientManager, BareManagerFailsRequestsInsteadOfHanging) {
    EmptyAssets assets;
    Engine::Runtime runtime(Engine::Runtime::Options{assets.path, 1});
    Engine::LogCapture log;
    auto client = OAuthClient::Create();
    auto refresh = client->RefreshAccessTokenAsync("token");
    EXPECT_TRUE(refresh->HasError());
    auto revoke = client->DeleteTokensAsync();
    EXPECT_TRUE(revoke->HasError());
    client->OpenOAuthPage();
    EXPECT_TRUE(log.Contains("cannot open the authorization page: the client has no settings"));
}

TEST(VarneloClientManager, ClientsKeepTheBasePathAndSettingsTheyWereMadeWith) {
    Engine::Runtime runtime;
    VarneloClientManager::RegisterComponents(runtime.Registry());
    VarneloClientManager& manager = VarneloClientManager::Instance();
    VarneloClientManager::SetApiBasePath("https://first.example");
    auto first = OAuthClient::Create();
    VarneloClientManager::SetApiBasePath("https://second.example");
    EXPECT_EQ(first->ApiBasePath(), "https://first.example");
    // Create also made the new client the manager's current one.
    EXPECT_EQ(VarneloClientManager::OAuthClient(), first);
    auto second = manager.CrateAndSetOAuthClient();
    EXPECT_EQ(second->ApiBasePath(), "https://second.example");
    EXPECT_EQ(VarneloClientManager::OAuthClient(), second);

    auto defaults = manager.DefaultSetting();
    auto other = std::make_shared<const PreferenceSetting>(PreferenceSetting{"other", "s", "r", "p"});
    // Settings passed for one client apply to that client alone; the manager's default stays as it
    // was.
    auto third = manager.CrateAndSetOAuthClient(other);
    EXPECT_EQ(third->Setting(), other);
    EXPECT_EQ(manager.DefaultSetting(), defaults);
    auto replaced = std::make_shared<const PreferenceSetting>(PreferenceSetting{"new", "s", "r", "p"});
    // A new default reaches only clients made later: second and third keep the settings objects
    // they already hold.
    VarneloClientManager::SetPreferenceSetting(replaced);
    EXPECT_EQ(third->Setting(), other);
    EXPECT_EQ(second->Setting(), defaults);
    EXPECT_EQ(manager.DefaultSetting(), replaced);
}

TEST(VarneloClientManager, SurvivesSceneLoads) {
    Engine::Runtime runtime;
    VarneloClientManager::RegisterComponents(runtime.Registry());
    VarneloClientManager& manager = VarneloClientManager::Instance();
    std::filesystem::path scene = std::filesystem::temp_directory_path() / "varnelo-empty-scene.json";
    std::ofstream(scene) << R"({"objects":[{"name":"Other"}]})";
    // This object is not persistent, so its disappearance proves that the load really cleared the
    // scene that the manager survived.
    runtime.CreateObject("Doomed");
    runtime.LoadScene(scene);
    std::filesystem::remove(scene);
    EXPECT_EQ(runtime.Find("Doomed"), nullptr);
    EXPECT_EQ(&VarneloClientManager::Instance(), &manager);
    EXPECT_NE(manager.ApiRunner(), nullptr);
}

TEST(VarneloClientManager, RedirectBeforeAnyClientIsRefusedAsAStateMismatch) {
    Engine::Runtime runtime;
    VarneloClientManager::RegisterComponents(runtime.Registry());
    // Creates the object that the message below is addressed to by name. No client exists yet, so
    // there is no expected state that "def" could match.
    VarneloClientManager::Instance();
    Engine::LogCapture log;
    runtime.SendMessage("VarneloClientManager", "OnAuthorizationCodeCallback", "code=abc&state=def");
    EXPECT_TRUE(log.Contains("State Parameter is invalid"));
    // After the refusal the manager must still be able to make a client.
    EXPECT_NE(VarneloClientManager::Instance().CrateAndSetOAuthClient(), nullptr);
}

#include "ServiceStage.h"

#include "Engine/Net/WebRequestSystem.h"
#include "Engine/Platform/SystemBrowser.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Screen/Screen.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/MainCameraScript.h"
#include "Scripts/Varnelo/VarneloClient.h"
#include "Tests/Support/Wait.h"
#include "Tools/varnelo-devserver/SettingsFile.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace ServiceStageTests {

namespace {

// A portrait picture of 9:16 (144 / 256 = 0.5625), kept small so that reading it back costs
// little.
constexpr int PictureWidth = 144;
constexpr int PictureHeight = 256;

// The avatar path is replaced only when the sample file exists; otherwise options.avatar stays as
// the defaults and the settings file left it.
VarneloDevServer::DevServer::Options StandInOptions() {
    VarneloDevServer::DevServer::Options options;
    VarneloDevServer::ReadSettingsFile(STAGE_SOURCE_DIR "/Assets/Settings/VarneloSettings.json", options);
    if (std::filesystem::exists(SampleAvatar())) options.avatar = SampleAvatar();
    return options;
}

// Walks the pairs between '&' signs and returns the first value whose key matches in full, without
// percent-decoding. With "state=x&code=ab" and key "code", the first pair ends at 7, the search
// goes on at 8 and gives "ab". An absent key gives an empty string.
std::string QueryValue(const std::string& query, const std::string& key) {
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        // The last pair has no '&' after it, so it runs to the end of the text; the next start is
        // then past the size and the loop ends.
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(at, end - at);
        if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
        at = end + 1;
    }
    return "";
}

} // namespace

std::filesystem::path SampleAvatar() { return std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatar.vrm"; }

bool IsCoordinatorCall(std::string_view method) {
    // The transparent comparison std::less<> lets contains() take the string_view without building
    // a std::string first.
    static const std::set<std::string, std::less<>> methods{"onRequestLoadRefreshToken",
                                                            "onRequestStoreRefreshToken",
                                                            "onRequestDeleteRefreshToken",
                                                            "onFailedToCoordinateWithVarnelo",
                                                            "onReceiveUserProfileFromOmbra",
                                                            "onReceivedItems",
                                                            "onVrmLoaded",
                                                            "onFailedToLoadVrm"};
    return methods.contains(method);
}

ServiceStage::ServiceStage(Engine::HostInterop& host) : settings_(StandInOptions()), server_(settings_) {
    server_.Start();
    // These two come from the settings and not from a request, so they are listed up front for the
    // log check.
    secrets_ = {settings_.clientSecret, settings_.fileDecryptPassword};
    stage_ = std::make_unique<Host::Stage>(Host::StageOptions{}, &host);
    // Read when the scene starts.
    DorozarIvazStreaming::Varnelo::VarneloClient::OverrideApiBasePath(Runtime(), server_.BaseUrl());
    // Nothing is opened: the address is only noted. The callback holds this, and opened_ is
    // declared before stage_, so the list outlives the stage that may still call it.
    Engine::SystemBrowser::Of(Runtime()).SetOpener([this](const std::string& url) { opened_.push_back(url); });
    Engine::Screen::Of(Runtime()).SetDisplayResolution(PictureWidth, PictureHeight);
    // Only queued here, so the resolution reaches the camera script with the first frame a test
    // runs.
    SendTo("MainCamera", "InitScreenResolution",
           "{\"width\":" + std::to_string(PictureWidth) + ",\"height\":" + std::to_string(PictureHeight) + "}");
}

// The stage goes first, while the server still runs, so that a transfer in flight never faces a
// server already stopped.
ServiceStage::~ServiceStage() {
    stage_.reset();
    server_.Stop();
}

void ServiceStage::Send(const std::string& method, const std::string& text) { SendTo(Coordinator, method, text); }

void ServiceStage::SendTo(const std::string& object, const std::string& method, const std::string& text) {
    stage_->QueueMessage(object, method, text);
}

// Runs without pausing in real time: 30 frames hand the stage one second in steps of 1/30. Use
// RunUntil where a transfer has to finish.
void ServiceStage::Frames(int count) {
    for (int i = 0; i < count; ++i) stage_->RunFrame(Step);
}

bool ServiceStage::RunUntil(const std::function<bool()>& done) {
    auto& pump = Engine::WebRequestSystem::Install(Runtime());
    return StageTest::WaitUntil(done, [&] {
        stage_->RunFrame(Step);
        // Transfers and the importer's workers move in real time; frames alone would race ahead.
        if (pump.ActiveCount() > 0) pump.WaitForActivity(std::chrono::milliseconds(5));
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

void ServiceStage::Settle() {
    auto& pump = Engine::WebRequestSystem::Install(Runtime());
    // Counts checks in a row that saw no transfer; a single active one sets it back to 0. The wait
    // ends at the eleventh quiet check, which leaves ten frames between the first and the last.
    int quiet = 0;
    RunUntil([&] {
        quiet = pump.ActiveCount() == 0 ? quiet + 1 : 0;
        return quiet > 10;
    });
}

// Issues through the server and notes both tokens as secrets, so that the log check also covers a
// token no request ever carried.
VarneloDevServer::DevServer::Tokens ServiceStage::IssueTokens(int userId) {
    auto tokens = server_.IssueTokens(userId);
    secrets_.push_back(tokens.accessToken);
    secrets_.push_back(tokens.refreshToken);
    return tokens;
}

// The client does not follow redirects by default, which is why the 302 and its Location header
// can be read here. The page must start with the server's base address, since only the rest is
// passed on as the request path.
std::string ServiceStage::RedirectQuery(const std::string& pageUrl) {
    const std::string base = server_.BaseUrl();
    if (pageUrl.rfind(base, 0) != 0) throw std::runtime_error("not a page of the stand-in: " + pageUrl);
    httplib::Client http(base);
    http.set_connection_timeout(5);
    http.set_read_timeout(5);
    auto answer = http.Get(pageUrl.substr(base.size()));
    if (!answer || answer->status != 302) throw std::runtime_error("the sign-in page did not redirect");
    const std::string location = answer->get_header_value("Location");
    const std::string query = location.substr(location.find('?') + 1);
    // The code is as secret as a token until it is exchanged. A redirect without one adds an empty
    // string, which the log check passes over.
    secrets_.push_back(QueryValue(query, "code"));
    return query;
}

// Each call opens a session of its own, so it neither uses nor disturbs the tokens the scene
// holds.
std::string ServiceStage::StandInBody(const std::string& path, int userId) {
    auto tokens = IssueTokens(userId);
    httplib::Client http(server_.BaseUrl());
    http.set_connection_timeout(5);
    http.set_read_timeout(5);
    auto answer = http.Get(
        path, {{"Authorization", "Bearer " + tokens.accessToken}, {"Accept", "application/vnd.varnelo.v1+json"}});
    if (!answer || answer->status != 200) throw std::runtime_error("the stand-in did not answer " + path);
    return answer->body;
}

// False covers both a refusal and no answer at all, because an httplib result without a response
// tests as false.
bool ServiceStage::RefreshesAtTheStandIn(const std::string& refreshToken) {
    nlohmann::json body{{"grant_type", "refresh_token"},
                        {"client_id", settings_.clientId},
                        {"client_secret", settings_.clientSecret},
                        {"redirect_uri", settings_.redirectUri},
                        {"code", ""},
                        {"code_verifier", ""},
                        {"refresh_token", refreshToken}};
    httplib::Client http(server_.BaseUrl());
    http.set_connection_timeout(5);
    http.set_read_timeout(5);
    auto answer = http.Post("/oauth/token", body.dump(), "application/problem+json");
    return answer && answer->status == 200;
}

std::vector<VarneloDevServer::RecordedRequest> ServiceStage::RequestsTo(const std::string& path) const {
    std::vector<VarneloDevServer::RecordedRequest> matching;
    for (auto& request : server_.Requests())
        if (request.Path() == path) matching.push_back(request);
    return matching;
}

// Throws where the component is absent, so callers can use the reference without a check.
DorozarIvazAvatar::AvatarComponentProvider& ServiceStage::Registry() {
    auto* registry = Runtime().FindComponent<DorozarIvazAvatar::AvatarComponentProvider>();
    if (!registry) throw std::runtime_error("the stage scene has no AvatarComponentProvider");
    return *registry;
}

std::vector<std::uint8_t> ServiceStage::Picture() {
    auto* script = Runtime().FindComponent<MainCameraScript>();
    auto* device = stage_->Graphics();
    if (!script || !script->RenderTarget() || !device) return {};
    // The device is made current before the pixels are read from the render target.
    device->MakeCurrent();
    return Engine::ReadPixels(*script->RenderTarget());
}

// Works on a copy of secrets_, adding what the server recorded: bearer tokens from the headers and
// the secret fields of token requests. This also finds values the scene obtained by itself, which
// no helper here has seen.
void ServiceStage::ExpectNoSecretInLog(const std::vector<std::string>& more) const {
    std::vector<std::string> secrets = secrets_;
    secrets.insert(secrets.end(), more.begin(), more.end());
    for (const auto& request : server_.Requests()) {
        const std::string authorization = request.Header("Authorization");
        // 7 is the length of "Bearer " with its space, so only the token itself is searched for.
        if (authorization.rfind("Bearer ", 0) == 0) secrets.push_back(authorization.substr(7));
        if (request.Path() == "/oauth/token") {
            // With exceptions turned off, a malformed body parses to a discarded value; that is no
            // object, and the request is passed over.
            auto body = nlohmann::json::parse(request.body, nullptr, false);
            if (!body.is_object()) continue;
            for (const char* key : {"code", "code_verifier", "refresh_token", "client_secret"})
                if (body.contains(key) && body[key].is_string()) secrets.push_back(body[key].get<std::string>());
        }
    }
    for (const auto& entry : log_.Entries())
        for (const auto& secret : secrets) {
            // An empty text is found at position 0 of any string, so it would fail the check on
            // each log entry.
            if (secret.empty()) continue;
            EXPECT_EQ(entry.text.find(secret), std::string::npos) << "logged: " << entry.text;
        }
}

} // namespace ServiceStageTests

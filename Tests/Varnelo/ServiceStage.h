#pragma once

#include "Engine/Core/Log.h"
#include "Host/Stage.h"
#include "Tools/varnelo-devserver/DevServer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class HostInterop;
class RenderTexture;
} // namespace Engine
namespace DorozarIvazAvatar {
class AvatarComponentProvider;
}

namespace ServiceStageTests {

inline constexpr const char* Coordinator = "VarneloClient";
inline constexpr const char* Manager = "VarneloClientManager";
// The item the stand-in serves the sample avatar as.
inline constexpr const char* AvatarFileId = "file-aiko-avatar";

std::filesystem::path SampleAvatar();
// The bridge methods of the service coordinator.
bool IsCoordinatorCall(std::string_view method);

// The stage scene on a host interop of the test's choosing, its service coordinator pointed at an
// in-process stand-in of the service that accepts the shipped settings and serves the sample
// avatar, a browser that only records the pages it is asked to open, a small output picture, and
// a log capture over the whole run.
class ServiceStage {
public:
    static constexpr float Step = 1.0f / 30.0f;

    explicit ServiceStage(Engine::HostInterop& host);
    ~ServiceStage();
    ServiceStage(const ServiceStage&) = delete;
    ServiceStage& operator=(const ServiceStage&) = delete;

    VarneloDevServer::DevServer& Server() { return server_; }
    Host::Stage& Stage() { return *stage_; }
    Engine::Runtime& Runtime() { return stage_->GetRuntime(); }
    const Engine::LogCapture& Log() const { return log_; }
    const std::vector<std::string>& OpenedPages() const { return opened_; }
    // The shipped service settings, which the stand-in accepts.
    const VarneloDevServer::DevServer::Options& Settings() const { return settings_; }

    // As the host does: the message runs at the start of the next frame.
    void Send(const std::string& method, const std::string& text = "");
    void SendTo(const std::string& object, const std::string& method, const std::string& text = "");

    void Frames(int count);
    // Frames until `done` holds; false when the time limit for a wait passed first.
    bool RunUntil(const std::function<bool()>& done);
    // Frames until ten frames in a row had no transfer in flight, so that whatever the answers
    // set off has run.
    void Settle();

    // A session of the stand-in, as if the user had signed in elsewhere.
    VarneloDevServer::DevServer::Tokens IssueTokens(int userId = 1);
    // The stand-in's sign-in page opened as a browser would: the query of its redirect.
    std::string RedirectQuery(const std::string& pageUrl);
    // The stand-in's own answer body to an authorized GET, for a fresh session of the user.
    std::string StandInBody(const std::string& path, int userId = 1);
    // Whether the stand-in takes the refresh token now (which uses it up); sent around the stage.
    bool RefreshesAtTheStandIn(const std::string& refreshToken);
    // Requests the stand-in received with that path, in order.
    std::vector<VarneloDevServer::RecordedRequest> RequestsTo(const std::string& path) const;

    DorozarIvazAvatar::AvatarComponentProvider& Registry();
    // The picture the stage hands to the host, read back (RGBA, bottom-up); empty without one.
    std::vector<std::uint8_t> Picture();

    // Nothing secret the run handled reached the log: the settings' secrets, every token and
    // code the stand-in issued or was sent, and `more`.
    void ExpectNoSecretInLog(const std::vector<std::string>& more = {}) const;

private:
    Engine::LogCapture log_; // first: captures the whole run
    VarneloDevServer::DevServer::Options settings_;
    VarneloDevServer::DevServer server_;
    std::vector<std::string> opened_;
    std::vector<std::string> secrets_;
    std::unique_ptr<Host::Stage> stage_;
};

} // namespace ServiceStageTests

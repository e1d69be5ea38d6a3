/*
 * Links the stage to an online account and passes the account's profile, items and avatar files
 * on. Host messages start the work: Coordinate creates an OAuth client and runs Authorize, which
 * obtains tokens, waits for their registration and then creates the API client. The profile, item
 * and avatar requests need that client and return at once while it is null. A stored refresh token
 * has to arrive before the link request that should use it, because FetchToken reads the member
 * when it runs.
 */
#include "Scripts/Varnelo/VarneloClient.h"
#include "Engine/Core/Progress.h"

#include "ApiClient/V1/Client/InvalidAccessTokenException.h"
#include "ApiClient/V1/Client/OAuthClient.h"
#include "ApiClient/V1/Client/VarneloApiClient.h"
#include "ApiClient/V1/Result/ExceptionText.h"
#include "ApiClient/V1/Result/FailureText.h"
#include "ApiClient/V1/TaskExtension/TaskExtension.h"
#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Platform/HostInterop.h"
#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"
#include "Scripts/HostBridge.h"

namespace DorozarIvazStreaming::Varnelo {

namespace V1 = Tessaly::Varnelo::ApiClient::V1;

namespace {

// A runtime's replacement for the build's base path.
struct BasePathOverride {
    // Empty means that the build's base path applies. Kept as a runtime service, so an override
    // for one stage does not reach another.
    std::optional<std::string> path;
};

} // namespace

const std::string VarneloClient::ANDROID_ACTIVTY_NAME = STAGE_ANDROID_ACTIVTY_NAME;

const std::string& VarneloClient::API_BASE_PATH() {
    static const std::string path = STAGE_API_BASE_PATH;
    return path;
}

void VarneloClient::OverrideApiBasePath(Engine::Runtime& runtime, std::string basePath) {
    runtime.Service<BasePathOverride>().path = std::move(basePath);
}

const Engine::MessageTable* VarneloClient::Messages() const {
    using C = VarneloClient;
    static const Engine::MessageTable table{
        Engine::MessageTable::Method("CoordinateWithVarnelo", &C::CoordinateWithVarnelo),
        Engine::MessageTable::Method("CoordinateWithVarneloUsingRefreshTokenOnly",
                                     &C::CoordinateWithVarneloUsingRefreshTokenOnly),
        Engine::MessageTable::Method("DisconnectVarnelo", &C::DisconnectVarnelo),
        Engine::MessageTable::Method("SetRefreshTokenFromNative", &C::SetRefreshTokenFromNative),
        Engine::MessageTable::Method("OnRequestItemsFromNative", &C::OnRequestItemsFromNative),
        Engine::MessageTable::Method("LoadVRMFromNative", &C::LoadVRMFromNative),
    };
    return &table;
}

void VarneloClient::Deserialize(const Engine::SceneSettings& settings) {
    settings.Reference("avatarLoader", avatarLoader);
}

void VarneloClient::Start() {
    // The override is read once, here, so setting it later does not affect this component. The
    // path is in place before the host is asked for the refresh token, since the host may go on to
    // request a link.
    V1::VarneloClientManager::SetApiBasePath(GetRuntime().Service<BasePathOverride>().path.value_or(API_BASE_PATH()));
    HostBridge::onRequestLoadRefreshToken();
}

void VarneloClient::SetRefreshTokenFromNative(const std::string& refreshToken) { _refreshToken = refreshToken; }

void VarneloClient::CoordinateWithVarnelo() { Coordinate(true); }

void VarneloClient::CoordinateWithVarneloUsingRefreshTokenOnly() { Coordinate(false); }

void VarneloClient::Coordinate(bool shouldOpenBrowserWhenInvalidToken) {
    // Has to exist before the routine starts, because FetchToken and WaitForRegistration use it
    // without a null check.
    _oAuthClient = V1::OAuthClient::Create();
    StartRoutine(Authorize(shouldOpenBrowserWhenInvalidToken));
}

Engine::Routine VarneloClient::Authorize(bool shouldOpenBrowserWhenInvalidToken) {
    co_await FetchToken(shouldOpenBrowserWhenInvalidToken);
    // FetchToken returns as soon as the browser page is opened, not when the user has signed in.
    // This wait covers that gap, and the API client is created only after it.
    co_await WaitForRegistration();
    try {
        _varneloApiClient = V1::VarneloApiClient::Create();
    } catch (const V1::InvalidAccessTokenException&) {
        // The host has been asked to store the refresh token already; the link ends here.
        Engine::Log::Error("the service's tokens carry no access token; the account is not linked");
        co_return;
    }
    SendUserProfileToNative().Forget("sending the profile to the host");
}

Engine::Routine VarneloClient::FetchToken(bool shouldOpenBrowserWhenInvalidToken) {
    // A token that was never set and one that is empty are treated alike: no refresh is tried.
    if (_refreshToken && !_refreshToken->empty()) {
        auto refresh = _oAuthClient->RefreshAccessTokenAsync(*_refreshToken);
        co_await refresh;
        // A failed refresh falls through to the same choice as a missing token: open the browser,
        // or tell the host that linking failed.
        if (!refresh->HasError()) co_return;
    }
    if (shouldOpenBrowserWhenInvalidToken) _oAuthClient->OpenOAuthPage();
    else HostBridge::onFailedToCoordinateWithVarnelo();
}

Engine::Routine VarneloClient::WaitForRegistration() {
    auto registered = _oAuthClient->OnTokenRegisteredAsync();
    co_await registered;
    // Also runs after a refresh, so the host's stored copy is replaced by the token just
    // registered.
    if (!registered->HasError()) HostBridge::onRequestStoreRefreshToken(registered->Result().RefreshToken());
}

void VarneloClient::DisconnectVarnelo() { StartRoutine(RevokeTokens()); }

Engine::Routine VarneloClient::RevokeTokens() {
    // Without an earlier link attempt there is no client to revoke with, and the host is not asked
    // to delete anything.
    if (!_oAuthClient) co_return;
    auto revoked = _oAuthClient->DeleteTokensAsync();
    co_await revoked;
    // The host is asked to delete its token only after the revocation succeeded, so a failure
    // leaves the stored token in place.
    if (revoked->HasError()) {
        Engine::Log::Exception("token revocation failed: " + V1::DescribeException(revoked->Error()));
        co_return;
    }
    HostBridge::onRequestDeleteRefreshToken();
}

void VarneloClient::OnRequestItemsFromNative() { SendItemsToNative().Forget("sending the items to the host"); }

void VarneloClient::LoadVRMFromNative(const std::string& fileId) {
    loadVRMAsync(fileId).Forget("loading a service avatar");
}

Engine::Task<> VarneloClient::SendUserProfileToNative() {
    if (!_varneloApiClient) co_return;
    // The component may be destroyed while the request is pending. The reference is tested after
    // the wait and before any member is touched again.
    Engine::Ref<VarneloClient> self(this);
    std::string profile;
    try {
        profile = co_await V1::TaskExtension::GetAwaiter(_varneloApiClient->FetchMyUserProfileAsStringAsync());
    } catch (...) {
        co_return; // a failed request sends nothing
    }
    if (!self) co_return;
    try {
        Engine::HostInterop* host = GetRuntime().GetHostInterop();
        // Throwing leads straight to the catch below, so the bridge call is skipped when the
        // interop or the activity class is absent.
        if (!host || !host->HasClass(ANDROID_ACTIVTY_NAME))
            throw Engine::HostInteropError("host activity class not found");
        HostBridge::onReceiveUserProfileFromOmbra(profile);
    } catch (...) {
        // The host could not take the profile; nothing more to do.
    }
}

Engine::Task<> VarneloClient::SendItemsToNative() {
    if (!_varneloApiClient) co_return;
    Engine::Ref<VarneloClient> self(this);
    std::string items;
    try {
        items = co_await V1::TaskExtension::GetAwaiter(_varneloApiClient->FetchMyItemsAsStringAsync());
    } catch (...) {
        co_return;
    }
    if (!self) co_return;
    try {
        // An exception from the bridge ends here, so it does not fail the task.
        HostBridge::onReceivedItems(items);
    } catch (...) {}
}

// Takes the id by value: the coroutine keeps its own copy, which stays valid after the caller's
// string is gone.
Engine::Task<> VarneloClient::loadVRMAsync(std::string fileId) {
    if (!_varneloApiClient || fileId.empty()) co_return;
    Engine::Ref<VarneloClient> self(this);
    auto ignoreProgress = std::make_shared<Engine::Progress<float>>();
    std::vector<std::uint8_t> bytes;
    std::exception_ptr failure;
    try {
        bytes = co_await V1::TaskExtension::ToTask(_varneloApiClient->FetchFileAsync(fileId), ignoreProgress);
    } catch (...) {
        // Held in a pointer so that the exception outlives the catch block and can be described in
        // the log below.
        failure = std::current_exception();
    }
    if (failure) {
        // The host hears of it through no bridge call, so the log is where it is told.
        Engine::Log::Warning("the avatar file \"" + fileId + "\" could not be downloaded: " + V1::FailureText(failure));
        co_return;
    }
    if (!self) co_return;
    auto* loader = avatarLoader.Get();
    if (!loader) co_return;
    // The callbacks copy fileId and call static methods, so they depend neither on this
    // coroutine's frame nor on the component still existing. The last one only logs a parse
    // failure; the two before it report to the host.
    loader->LoadVrmAsync(
        std::move(bytes), [fileId](Engine::SceneObject&) { OnVRMLoaded(fileId); },
        [fileId](std::exception_ptr) { OnFailedToLoadVRM(fileId); }, true,
        [fileId](std::exception_ptr parseFailure) {
            Engine::Log::Error("downloaded avatar " + fileId + " does not parse: " + V1::FailureText(parseFailure));
        });
}

void VarneloClient::OnVRMLoaded(const std::string& fileId) { HostBridge::onVrmLoaded(fileId); }

void VarneloClient::OnFailedToLoadVRM(const std::string& fileId) { HostBridge::onFailedToLoadVrm(fileId); }

} // namespace DorozarIvazStreaming::Varnelo

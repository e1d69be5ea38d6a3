#pragma once

#include "ApiClient/V1/ApiRunner.h"
#include "ApiClient/V1/Client/Callbacks.h"
#include "ApiClient/V1/PreferenceSetting.h"
#include "ApiClient/V1/Result/JsonResultParser.h"
#include "ApiClient/V1/Result/OAuthTokens.h"
#include "Engine/Core/Ref.h"
#include "Engine/Net/TransferLimits.h"

#include <memory>
#include <optional>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// Links the user's account by OAuth 2.0 authorization code with PKCE, refreshes and revokes
// tokens. Every successful token request also completes the token-registered handle, which lives
// as long as the client. Made through the manager (Create); main thread only. Tokens, codes, the
// verifier and the client secret never reach the log.
class OAuthClient {
public:
    static std::shared_ptr<OAuthClient> Create();
    static std::shared_ptr<OAuthClient> Create(std::shared_ptr<const PreferenceSetting> setting);

    // Library-internal: use Create.
    OAuthClient(std::string apiBasePath, std::shared_ptr<const PreferenceSetting> setting,
                Engine::Ref<V1::ApiRunner> apiRunner, Engine::TransferLimits limits = {});

    // "" until the token-registered handle completed, then the latest tokens.
    std::string AccessToken() const;
    std::string RefreshToken() const;
    std::shared_ptr<Callbacks<OAuthTokens>> OnTokenRegisteredAsync() const { return _oauthTokensCallBack; }

    // Opens the authorization page with a fresh verifier and state in the system browser.
    void OpenOAuthPage();
    void OpenOAuthPage(const std::string& redirectUri);
    // The redirect's query, "code=<code>&state=<state>"; a valid one is exchanged for tokens.
    void SetQueryParameter(const std::string& query);
    void FetchAccessToken(const std::string& authorizationCode, const std::string& state);

    std::shared_ptr<Callbacks<OAuthTokens>> FetchAccessTokenAsync(const std::string& accessCode);
    std::shared_ptr<Callbacks<OAuthTokens>> RefreshAccessTokenAsync(const std::string& refreshToken);
    std::shared_ptr<Callbacks<>> DeleteTokensAsync();

    const std::string& ApiBasePath() const { return _apiBasePath; }
    const std::shared_ptr<const PreferenceSetting>& Setting() const { return _setting; }

private:
    std::shared_ptr<Callbacks<OAuthTokens>>
    StartTokenRequest(const std::string& grantType, const std::string& accessCode, const std::string& refreshToken);
    // False (and the handle failed) without a runner to start requests on.
    bool Run(Engine::Routine routine, ICallbacks<OAuthTokens>& callback);
    bool Run(Engine::Routine routine, ICallbacks<>& callback);

    std::shared_ptr<Callbacks<OAuthTokens>> _oauthTokensCallBack;
    Engine::Ref<V1::ApiRunner> _apiRunner;
    std::string _apiBasePath;
    std::shared_ptr<const PreferenceSetting> _setting;
    JsonResultParser _resultParser;
    std::optional<std::string> _codeVerifier;
    std::optional<std::string> _state;
    Engine::TransferLimits _limits;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

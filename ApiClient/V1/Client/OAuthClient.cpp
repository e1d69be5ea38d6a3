/*
 * Runs the OAuth authorization-code flow with PKCE: it opens the browser page, checks the state
 * that comes back, trades the code for tokens, and refreshes or revokes them. OpenOAuthPage stores
 * a fresh verifier and state; the redirect must return that state, and the verifier goes out with
 * the token request. The requests are coroutines handed to the ApiRunner. A successful token
 * request completes the caller's handle and then the client's own long-lived handle, from which
 * AccessToken and RefreshToken read.
 */
#include "ApiClient/V1/Client/OAuthClient.h"

#include "ApiClient/V1/Client/OAuthTokenRequest.h"
#include "ApiClient/V1/Client/PkceCodes.h"
#include "ApiClient/V1/Client/RequestFailure.h"
#include "ApiClient/V1/Result/ExceptionText.h"
#include "ApiClient/V1/Result/OAuthTokensDto.h"
#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Platform/SystemBrowser.h"

#include <stdexcept>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

namespace {

// The slot numbers are the positions in the list that OpenOAuthPage passes, so the two must change
// together.
constexpr const char* AuthorizePageFormat = "{0}/oauth/authorize?response_type={1}&redirect_uri={2}&client_id={3}"
                                            "&code_challenge={4}&state={5}";
constexpr const char* AcceptType = "application/vnd.varnelo.v1+json";

// Every piece, empty ones included ("a&" gives "a" and "").
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        pieces.push_back(text.substr(start, at - start));
    // The rest after the last separator; without any separator this is the whole text, so the
    // result is never empty.
    pieces.push_back(text.substr(start));
    return pieces;
}

// Puts value i in place of the slot "{i}": value 1, "code", gives response_type=code. A value
// without a slot would make the replace throw std::out_of_range.
std::string FormatAuthorizePage(const std::vector<std::string>& values) {
    std::string url = AuthorizePageFormat;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string slot(1, '{');
        slot += std::to_string(i);
        slot += '}';
        url.replace(url.find(slot), slot.size(), values[i]);
    }
    return url;
}

// Token and revocation requests carry secrets: they follow no redirect, so a redirect answer is
// their failure.
std::shared_ptr<Engine::WebRequest> SecretRequest(const std::string& url, const char* method,
                                                  const Engine::TransferLimits& limits) {
    auto request = std::make_shared<Engine::WebRequest>(url, method);
    request->SetFollowRedirects(false);
    request->SetLimits(limits);
    return request;
}

// The parameters are taken by value because the coroutine runs on after its caller has returned,
// when references would dangle. It uses nothing of the OAuthClient itself, and the shared pointers
// keep both handles alive until it ends.
Engine::Routine TokenRequest(std::string url, std::string body, Engine::TransferLimits limits,
                             JsonResultParser resultParser, std::shared_ptr<ICallbacks<OAuthTokens>> callback,
                             std::shared_ptr<ICallbacks<OAuthTokens>> registered) {
    std::shared_ptr<Engine::WebRequest> request;
    std::exception_ptr error;
    try {
        request = SecretRequest(url, "POST", limits);
        request->SetRequestHeader("Content-Type", "application/problem+json");
        request->SetRequestHeader("Accept", AcceptType);
        request->SetRawBody(std::vector<std::uint8_t>(body.begin(), body.end()));
        request->AttachResponseBuffer();
        request->Send();
    } catch (...) {
        error = std::current_exception();
    }
    // Setup errors reach the caller through the handle, like errors from the exchange itself.
    if (error) {
        callback->Failed(error);
        co_return;
    }
    co_await request;
    if (RequestFailure::HasFailed(*request)) {
        callback->Failed(RequestFailure::FromResponse(*request));
        co_return;
    }
    // Stays empty when either the parsing or the conversion throws; `error` then holds the reason.
    std::optional<OAuthTokens> tokens;
    try {
        tokens = resultParser.Parse<OAuthTokensDto>(request->Text()).ConvertTo();
    } catch (...) {
        error = std::current_exception();
    }
    // Gives up the routine's hold on the request and its response before any callback runs.
    request.reset();
    if (!tokens) {
        // An answer that does not decode fails this request only; the registered tokens stay.
        callback->Failed(error);
        co_return;
    }
    // An exception from the caller's callback is held back here, so that the tokens still reach
    // the client's own handle below.
    try {
        callback->Succeeded(*tokens);
    } catch (...) {
        error = std::current_exception();
    }
    // Comes after the caller's callback, so within that callback AccessToken still gives the
    // previous token or an empty string. A repeated Succeeded replaces the stored value, which is
    // how a refresh takes effect.
    registered->Succeeded(*tokens);
    if (error) Engine::Log::Exception("a token request's success callback failed: " + DescribeException(error));
}

// Takes its arguments by value for the same reason as TokenRequest. The response body is not
// parsed: the absence of a failure is the success.
Engine::Routine RevocationRequest(std::string url, std::string accessToken, Engine::TransferLimits limits,
                                  std::shared_ptr<ICallbacks<>> callback) {
    std::shared_ptr<Engine::WebRequest> request;
    std::exception_ptr error;
    try {
        request = SecretRequest(url, "DELETE", limits);
        request->SetRequestHeader("Accept", AcceptType);
        request->SetRequestHeader("Authorization", "Bearer " + accessToken);
        request->AttachResponseBuffer();
        request->Send();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        callback->Failed(error);
        co_return;
    }
    co_await request;
    if (RequestFailure::HasFailed(*request)) callback->Failed(RequestFailure::FromResponse(*request));
    else callback->Succeeded();
}

std::exception_ptr NoRunner() {
    return std::make_exception_ptr(
        std::logic_error("no request runner: the VarneloClientManager has no ApiRunner, so nothing was sent"));
}

} // namespace

std::shared_ptr<OAuthClient> OAuthClient::Create() { return VarneloClientManager::Instance().CrateAndSetOAuthClient(); }

std::shared_ptr<OAuthClient> OAuthClient::Create(std::shared_ptr<const PreferenceSetting> setting) {
    return VarneloClientManager::Instance().CrateAndSetOAuthClient(std::move(setting));
}

// The client's own handle starts out pending and is completed by the first token request that
// succeeds.
OAuthClient::OAuthClient(std::string apiBasePath, std::shared_ptr<const PreferenceSetting> setting,
                         Engine::Ref<V1::ApiRunner> apiRunner, Engine::TransferLimits limits)
    : _oauthTokensCallBack(std::make_shared<Callbacks<OAuthTokens>>()), _apiRunner(std::move(apiRunner)),
      _apiBasePath(std::move(apiBasePath)), _setting(std::move(setting)), _limits(limits) {}

// Completion is tested first because Result throws IllegalStateException on a pending handle;
// before any tokens arrive the answer is an empty string.
std::string OAuthClient::AccessToken() const {
    return _oauthTokensCallBack->IsCompleted() ? _oauthTokensCallBack->Result().AccessToken() : std::string();
}

std::string OAuthClient::RefreshToken() const {
    return _oauthTokensCallBack->IsCompleted() ? _oauthTokensCallBack->Result().RefreshToken() : std::string();
}

void OAuthClient::OpenOAuthPage() {
    // Checked here as well as in the overload, since RedirectUri is read from the settings before
    // the overload is entered.
    if (!_setting) {
        Engine::Log::Error("cannot open the authorization page: the client has no settings");
        return;
    }
    OpenOAuthPage(_setting->RedirectUri);
}

void OAuthClient::OpenOAuthPage(const std::string& redirectUri) {
    if (!_setting) {
        Engine::Log::Error("cannot open the authorization page: the client has no settings");
        return;
    }
    // Each call replaces the verifier and the state, so only the redirect of the page opened last
    // is accepted. The page gets just the challenge; the verifier is kept for the token request.
    _codeVerifier = PkceCodes::CreateCodeVerifier();
    std::string challenge = PkceCodes::CodeChallenge(*_codeVerifier);
    _state = PkceCodes::CreateState();
    // Inserted as they are: the challenge and state are URL-safe by construction.
    Engine::SystemBrowser::Open(
        FormatAuthorizePage({_apiBasePath, "code", redirectUri, _setting->ClientId, challenge, *_state}));
}

// Accepts exactly two parameters, the code first and the state second: "code=abc&state=xyz" leads
// to FetchAccessToken("abc", "xyz"). The reverse order or a third parameter is logged and dropped.
// The values are passed on without percent-decoding.
void OAuthClient::SetQueryParameter(const std::string& query) {
    std::vector<std::string> parts = Split(query, '&');
    if (parts.size() != 2) {
        Engine::Log::Error("Query Parameter is Invalid");
        return;
    }
    std::vector<std::string> state = Split(parts[1], '=');
    // A value that itself contains '=' splits into more than two pieces and is rejected.
    if (state.size() != 2 || state[0].find("state") == std::string::npos) {
        Engine::Log::Error("State Query is not Found");
        return;
    }
    std::vector<std::string> code = Split(parts[0], '=');
    // The name is searched for rather than compared, so a leading question mark, as in
    // "?code=abc", does no harm.
    if (code.size() != 2 || code[0].find("code") == std::string::npos) {
        Engine::Log::Error("Code Query is not Found");
        return;
    }
    FetchAccessToken(code[1], state[1]);
}

void OAuthClient::FetchAccessToken(const std::string& authorizationCode, const std::string& state) {
    // Also rejects a redirect when no state is pending, either because no page was opened or
    // because the state is already spent. A mismatch leaves the stored state in place, so the
    // right redirect can still follow.
    if (!_state || state != *_state) {
        Engine::Log::Error("State Parameter is invalid");
        return;
    }
    // Spent by its first redirect: a second delivery of the same one exchanges nothing.
    _state.reset();
    // On requires a success callback, hence the empty one: the tokens reach the client through its
    // own handle. If the request has already failed, as without a runner, the failure callback
    // runs at once.
    FetchAccessTokenAsync(authorizationCode)
        ->On([](const OAuthTokens&) {},
             [](std::exception_ptr error) {
                 std::string message = "unknown error";
                 try {
                     // Rethrowing is the way to get at the message inside an exception_ptr;
                     // anything not derived from std::exception keeps the default text.
                     std::rethrow_exception(error);
                 } catch (const std::exception& e) {
                     message = e.what();
                 } catch (...) {}
                 Engine::Log::Info("Error" + message);
             });
}

std::shared_ptr<Callbacks<OAuthTokens>> OAuthClient::FetchAccessTokenAsync(const std::string& accessCode) {
    return StartTokenRequest("authorization_code", accessCode, "");
}

std::shared_ptr<Callbacks<OAuthTokens>> OAuthClient::RefreshAccessTokenAsync(const std::string& refreshToken) {
    return StartTokenRequest("refresh_token", "", refreshToken);
}

std::shared_ptr<Callbacks<OAuthTokens>> OAuthClient::StartTokenRequest(const std::string& grantType,
                                                                       const std::string& accessCode,
                                                                       const std::string& refreshToken) {
    // A new handle for each request, so a caller sees the outcome of its own request only.
    auto callback = std::make_shared<Callbacks<OAuthTokens>>();
    PreferenceSetting setting = _setting ? *_setting : PreferenceSetting{};
    // The verifier is empty when this client has not opened an authorization page, for instance
    // when it only refreshes a token.
    OAuthTokenRequestDto body(grantType, setting.ClientId, setting.ClientSecret, setting.RedirectUri, accessCode,
                              _codeVerifier.value_or(""), refreshToken);
    Run(TokenRequest(_apiBasePath + "/oauth/token", body.ToJson(), _limits, _resultParser, callback,
                     _oauthTokensCallBack),
        *callback);
    return callback;
}

std::shared_ptr<Callbacks<>> OAuthClient::DeleteTokensAsync() {
    auto callback = std::make_shared<Callbacks<>>();
    // The token is read now and copied into the routine, so a refresh that finishes later does not
    // change which token is revoked.
    Run(RevocationRequest(_apiBasePath + "/oauth/tokens", AccessToken(), _limits, callback), *callback);
    return callback;
}

// Without a runner the handle fails at once, so a consumer never waits on a routine that nobody
// steps; callers can therefore ignore the returned flag. There are two overloads because the two
// ICallbacks forms share no base class.
bool OAuthClient::Run(Engine::Routine routine, ICallbacks<OAuthTokens>& callback) {
    if (!_apiRunner) {
        callback.Failed(NoRunner());
        return false;
    }
    _apiRunner->Run(std::move(routine));
    return true;
}

bool OAuthClient::Run(Engine::Routine routine, ICallbacks<>& callback) {
    if (!_apiRunner) {
        callback.Failed(NoRunner());
        return false;
    }
    _apiRunner->Run(std::move(routine));
    return true;
}

} // namespace Tessaly::Varnelo::ApiClient::V1

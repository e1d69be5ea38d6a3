#include "ServiceFixture.h"

#include "ApiClient/V1/Client/OAuthClient.h"
#include "ApiClient/V1/Client/PkceCodes.h"
#include "ApiClient/V1/Result/ApiFailureException.h"
#include "Tools/varnelo-devserver/TokenText.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <regex>

using namespace Tessaly::Varnelo::ApiClient::V1;
using ServiceTests::As;

namespace {

// The inherited fixture supplies the server, the runtime and the list of opened page URLs; the
// helpers here only take those URLs apart.
class OAuthClientTest : public ServiceTests::ServiceTest {
protected:
    // What the stand-in's authorization page redirects to, as the host would see it.
    std::string RedirectQuery(const std::string& pageUrl) {
        // httplib does not follow redirects by default, so the 302 and its Location header stay
        // visible. The page must start with the server's base URL, since that many characters are
        // cut off to leave the path.
        httplib::Client http(server.BaseUrl());
        auto answer = http.Get(pageUrl.substr(server.BaseUrl().size()));
        EXPECT_TRUE(answer && answer->status == 302);
        std::string location = answer ? answer->get_header_value("Location") : "";
        // With no answer, location is empty and find gives npos; npos + 1 wraps to 0, so the
        // result is an empty string, not an exception.
        return location.substr(location.find('?') + 1);
    }

    static std::map<std::string, std::string> PageParameters(const std::string& url) {
        std::map<std::string, std::string> parameters;
        std::string query = url.substr(url.find('?') + 1);
        // A key ends at the first "=", while a value runs to the next "&" and may be empty.
        // Nothing is percent-decoded, and a repeated key keeps its last value.
        std::regex pair("([^&=]+)=([^&]*)");
        for (std::sregex_iterator it(query.begin(), query.end(), pair), end; it != end; ++it)
            parameters[(*it)[1]] = (*it)[2];
        return parameters;
    }

    std::shared_ptr<const PreferenceSetting> Settings() const { return manager->DefaultSetting(); }
};

// ordered_json keeps the keys in the order they were sent; plain nlohmann::json would sort them
// and make the key order check below meaningless.
nlohmann::ordered_json Body(const VarneloDevServer::RecordedRequest& request) {
    return nlohmann::ordered_json::parse(request.body);
}

} // namespace

TEST_F(OAuthClientTest, FullSignInFromPageToRegisteredTokens) {
    // Declared before the client so that the loop at the end can search everything logged during
    // the sign-in. That loop also needs each secret to be non-empty, because an empty one would be
    // found in any entry.
    Engine::LogCapture log;
    auto client = OAuthClient::Create();
    EXPECT_EQ(client->AccessToken(), "");
    client->OpenOAuthPage();
    ASSERT_EQ(opened.size(), 1u);
    const std::string& page = opened[0];
    auto parameters = PageParameters(page);
    const std::string prefix = server.BaseUrl() +
                               "/oauth/authorize?response_type=code&redirect_uri=" + Settings()->RedirectUri +
                               "&client_id=" + Settings()->ClientId + "&code_challenge=";
    // redirect_uri is compared exactly as configured, so the client is expected to put it into the
    // URL without percent-encoding it.
    EXPECT_EQ(page.rfind(prefix, 0), 0u) << page;
    EXPECT_EQ(parameters.size(), 5u) << "response_type, redirect_uri, client_id, code_challenge, state; no method";
    // An S256 challenge is a 32-byte hash in base64url: 44 characters with padding, 43 without.
    EXPECT_EQ(parameters["code_challenge"].size(), 43u);
    EXPECT_EQ(parameters["state"].size(), 22u);
    EXPECT_EQ(page, prefix + parameters["code_challenge"] + "&state=" + parameters["state"]);

    std::string query = RedirectQuery(page);
    // Fetching the redirect was itself a request to the server. Dropping it here leaves the token
    // request as the only one recorded.
    server.ClearRequests();
    // Delivers the redirect by object and method name, as the host would, so the route to the
    // client is covered too; the later tests call SetQueryParameter directly.
    runtime.SendMessage("VarneloClientManager", "OnAuthorizationCodeCallback", query);
    auto registered = client->OnTokenRegisteredAsync();
    ASSERT_TRUE(RunUntil([&] { return !registered->KeepWaiting(); }));
    ASSERT_TRUE(registered->IsCompleted());
    // The same operation is handed out after completion, so a caller that asks late still gets the
    // result.
    EXPECT_EQ(registered, client->OnTokenRegisteredAsync());
    EXPECT_FALSE(client->AccessToken().empty());
    EXPECT_EQ(client->AccessToken(), registered->Result().AccessToken());
    EXPECT_EQ(client->RefreshToken(), registered->Result().RefreshToken());
    EXPECT_EQ(registered->Result().TokenType(), "Bearer");
    // ExpiresIn is a point in time, not a duration, which is why it is compared with the current
    // time plus 59 minutes.
    EXPECT_GT(registered->Result().ExpiresIn(), std::chrono::system_clock::now() + std::chrono::minutes(59));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& token = requests[0];
    EXPECT_EQ(token.RequestLine(), "POST /oauth/token HTTP/1.1");
    EXPECT_EQ(token.HeaderNames(), (std::vector<std::string>{"Host", "Content-Type", "Accept", "Content-Length"}));
    EXPECT_EQ(token.Header("Content-Type"), "application/problem+json");
    EXPECT_EQ(token.Header("Accept"), "application/vnd.varnelo.v1+json");
    auto body = Body(token);
    std::vector<std::string> keys;
    for (auto& [key, value] : body.items()) {
        keys.push_back(key);
        EXPECT_TRUE(value.is_string()) << key;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"grant_type", "client_id", "client_secret", "redirect_uri", "code",
                                              "code_verifier", "refresh_token"}));
    EXPECT_EQ(body["grant_type"], "authorization_code");
    EXPECT_EQ(body["client_id"], Settings()->ClientId);
    EXPECT_EQ(body["client_secret"], Settings()->ClientSecret);
    EXPECT_EQ(body["redirect_uri"], Settings()->RedirectUri);
    // Rebuilding the query from the sent code shows that the code reached the server unchanged.
    EXPECT_EQ("code=" + body["code"].get<std::string>() + "&state=" + parameters["state"], query);
    // Ties the two requests together: hashing the verifier sent now must give the challenge that
    // the page URL carried earlier.
    EXPECT_EQ(VarneloDevServer::S256(body["code_verifier"].get<std::string>()), parameters["code_challenge"]);
    EXPECT_EQ(body["refresh_token"], "");
    // Searches the whole body, values included, so it also relies on none of the sent values
    // containing a space.
    EXPECT_EQ(token.body.find(' '), std::string::npos) << "compact JSON";

    // Nothing secret reached the log on the way.
    for (const auto& entry : log.Entries())
        for (const std::string& secret :
             {client->AccessToken(), client->RefreshToken(), body["code"].get<std::string>(),
              body["code_verifier"].get<std::string>(), Settings()->ClientSecret})
            EXPECT_EQ(entry.text.find(secret), std::string::npos) << entry.text;
}

TEST_F(OAuthClientTest, OnlyTheLatestPageCanBeExchanged) {
    auto client = OAuthClient::Create();
    client->OpenOAuthPage();
    // The second call replaces the state and verifier of the first, which leaves the first page's
    // redirect unusable.
    client->OpenOAuthPage();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(PageParameters(opened[0])["state"], PageParameters(opened[1])["state"]);
    EXPECT_NE(PageParameters(opened[0])["code_challenge"], PageParameters(opened[1])["code_challenge"]);
    std::string older = RedirectQuery(opened[0]);
    server.ClearRequests();
    Engine::LogCapture log;
    client->SetQueryParameter(older);
    EXPECT_TRUE(log.Contains("State Parameter is invalid"));
    // Runs a few frames so that a request queued by mistake would have a chance to reach the
    // server before the list is checked.
    for (int i = 0; i < 5; ++i) runtime.RunFrame(1.0f / 60);
    EXPECT_TRUE(server.Requests().empty());
    // A refused redirect leaves the registration pending instead of failing it, so a later valid
    // redirect can still complete it.
    EXPECT_TRUE(client->OnTokenRegisteredAsync()->KeepWaiting());

    std::string latest = RedirectQuery(opened[1]);
    // The refused attempt did not use up the current state: the newest page's redirect is still
    // accepted after it.
    client->SetQueryParameter(latest);
    EXPECT_TRUE(RunUntil([&] { return !client->OnTokenRegisteredAsync()->KeepWaiting(); }));
    EXPECT_TRUE(client->OnTokenRegisteredAsync()->IsCompleted());

    // The state is spent by its first redirect: the same one delivered again asks for nothing.
    server.ClearRequests();
    // The same message was captured earlier in this test; without clearing, the next check would
    // pass on the old entry.
    log.Clear();
    client->SetQueryParameter(latest);
    EXPECT_TRUE(log.Contains("State Parameter is invalid"));
    for (int i = 0; i < 5; ++i) runtime.RunFrame(1.0f / 60);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(OAuthClientTest, MalformedRedirectQueriesAreRefusedWithoutARequest) {
    auto client = OAuthClient::Create();
    client->OpenOAuthPage();
    std::string state = PageParameters(opened[0])["state"];
    struct Case {
        std::string query;
        std::string error;
    };
    // Exactly two parts joined by "&" are accepted, code first and state second, each with a
    // single "=". A trailing "&" counts as a third part. The state part is examined before the
    // code part: in the swapped query both are wrong, yet the state error is the one logged. An
    // empty state value passes the shape check and fails the comparison.
    const Case cases[] = {
        {"state=" + state + "&code=abc", "State Query is not Found"},
        {"code=abc", "Query Parameter is Invalid"},
        {"", "Query Parameter is Invalid"},
        {"code=abc&state=" + state + "&extra=1", "Query Parameter is Invalid"},
        {"code=abc&state=" + state + "&", "Query Parameter is Invalid"},
        {"code=a=b&state=" + state, "Code Query is not Found"},
        {"code=abc&state", "State Query is not Found"},
        {"code=abc&stat=" + state, "State Query is not Found"},
        {"cod=abc&state=" + state, "Code Query is not Found"},
        {"code=abc&state=" + state + "x", "State Parameter is invalid"},
        {"code=abc&state=", "State Parameter is invalid"},
    };
    server.ClearRequests();
    for (const auto& c : cases) {
        Engine::LogCapture log;
        client->SetQueryParameter(c.query);
        // One entry per query means that checking stops at the first problem. The assertion also
        // protects the index 0 accesses below.
        ASSERT_EQ(log.Entries().size(), 1u) << c.query;
        EXPECT_EQ(log.Entries()[0].level, Engine::LogLevel::Error) << c.query;
        EXPECT_EQ(log.Entries()[0].text, c.error) << c.query;
    }
    for (int i = 0; i < 5; ++i) runtime.RunFrame(1.0f / 60);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(client->OnTokenRegisteredAsync()->KeepWaiting());
}

TEST_F(OAuthClientTest, TextBeforeTheKeysIsAcceptedAndAFailedExchangeIsLoggedAsInformation) {
    auto client = OAuthClient::Create();
    client->OpenOAuthPage();
    std::string state = PageParameters(opened[0])["state"];
    Engine::LogCapture log;
    client->SetQueryParameter("?code=not-a-code&state=" + state); // a valid state with a code the server refuses
    // Waits on the log because a failed exchange never completes the registration operation, so
    // waiting on that would only time out.
    ASSERT_TRUE(RunUntil([&] { return log.Count(Engine::LogLevel::Information) > 0; }));
    // The logged text joins its prefix and the failure's title without a separator.
    EXPECT_TRUE(log.Contains("Errorinvalid_grant")) << log.Entries()[0].text;
    EXPECT_TRUE(client->OnTokenRegisteredAsync()->KeepWaiting());
    EXPECT_EQ(client->AccessToken(), "");
}

TEST_F(OAuthClientTest, RefreshOnAFreshClientAndAfterAFailure) {
    auto client = OAuthClient::Create();
    auto tokens = server.IssueTokens(1);
    auto refused = client->RefreshAccessTokenAsync("unknown");
    ASSERT_TRUE(RunUntil([&] { return !refused->KeepWaiting(); }));
    std::string message;
    auto failure = As<ApiFailureException>(refused->Error(), &message);
    ASSERT_TRUE(failure) << message;
    EXPECT_EQ(failure->Title(), "invalid_grant");
    EXPECT_EQ(failure->StatusCode(), 400);
    // The detail is built as message, " / ", hint; only the separator and the start of the hint
    // are fixed here.
    EXPECT_NE(failure->Detail().find(" / Token has been revoked"), std::string::npos) << failure->Detail();
    EXPECT_EQ(client->AccessToken(), "");
    EXPECT_TRUE(client->OnTokenRegisteredAsync()->KeepWaiting());

    server.ClearRequests();
    // Reuses the client whose refresh was just refused, which shows that a failure does not block
    // the next attempt.
    auto refreshed = client->RefreshAccessTokenAsync(tokens.refreshToken);
    ASSERT_TRUE(RunUntil([&] { return !refreshed->KeepWaiting(); }));
    ASSERT_TRUE(refreshed->IsCompleted());
    auto body = Body(server.Requests().at(0));
    EXPECT_EQ(body["grant_type"], "refresh_token");
    // Fields that a refresh does not use are sent as empty strings and not left out.
    EXPECT_EQ(body["code"], "");
    EXPECT_EQ(body["code_verifier"], "");
    EXPECT_EQ(body["refresh_token"], tokens.refreshToken);
    EXPECT_EQ(client->AccessToken(), refreshed->Result().AccessToken());
    EXPECT_NE(client->AccessToken(), tokens.accessToken);
    EXPECT_NE(client->RefreshToken(), tokens.refreshToken) << "the stand-in rotates refresh tokens";
}

TEST_F(OAuthClientTest, RevocationSendsTheBearerTokenEvenWhenEmpty) {
    auto client = OAuthClient::Create();
    auto anonymous = client->DeleteTokensAsync();
    ASSERT_TRUE(RunUntil([&] { return !anonymous->KeepWaiting(); }));
    EXPECT_TRUE(anonymous->HasError());
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RequestLine(), "DELETE /oauth/tokens HTTP/1.1");
    EXPECT_EQ(requests[0].HeaderNames(), (std::vector<std::string>{"Host", "Accept", "Authorization"}));
    // Without a token the request still goes out, with nothing after "Bearer ", and the refusal
    // comes from the server as a 401.
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer ");
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_EQ(As<ApiFailureException>(anonymous->Error())->StatusCode(), 401);

    auto refreshed = client->RefreshAccessTokenAsync(server.IssueTokens(1).refreshToken);
    ASSERT_TRUE(RunUntil([&] { return !refreshed->KeepWaiting(); }));
    std::string access = client->AccessToken();
    auto revoked = client->DeleteTokensAsync();
    ASSERT_TRUE(RunUntil([&] { return !revoked->KeepWaiting(); }));
    EXPECT_TRUE(revoked->IsCompleted());
    // The refresh and the first revocation are recorded as well, so the last entry is the one to
    // look at.
    EXPECT_EQ(server.Requests().back().Header("Authorization"), "Bearer " + access);
    EXPECT_EQ(client->AccessToken(), access) << "a revocation does not clear the client's tokens";
    // The client still holds the revoked token and sends it again, so this second attempt is
    // refused.
    auto again = client->DeleteTokensAsync();
    ASSERT_TRUE(RunUntil([&] { return !again->KeepWaiting(); }));
    EXPECT_TRUE(again->HasError()) << "the token no longer works";
}

TEST_F(OAuthClientTest, SuccessAnswerThatDoesNotDecodeFailsOnlyThatRequest) {
    auto client = OAuthClient::Create();
    VarneloDevServer::Fault fault;
    fault.path = "/oauth/token";
    // A success status makes the client decode the body as tokens, so the failure is a JsonError
    // and not an ApiFailureException.
    fault.status = 200;
    fault.body = "<html>maintenance</html>";
    fault.contentType = "text/html";
    server.InjectFault(fault);
    auto refresh = client->RefreshAccessTokenAsync(server.IssueTokens(1).refreshToken);
    ASSERT_TRUE(RunUntil([&] { return !refresh->KeepWaiting(); }));
    EXPECT_TRUE(refresh->HasError());
    EXPECT_TRUE(As<Engine::JsonError>(refresh->Error()));
    EXPECT_TRUE(client->OnTokenRegisteredAsync()->KeepWaiting());
    EXPECT_EQ(client->AccessToken(), "");
}

TEST(PkceCodes, VerifierChallengeAndStateShapes) {
    // RFC 7636, appendix B.
    EXPECT_EQ(PkceCodes::CodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // Both start outside the allowed range of 43 to 128, so the first verifier sets them.
    std::size_t shortest = 1000, longest = 0;
    for (int i = 0; i < 2000; ++i) {
        std::string verifier = PkceCodes::CreateCodeVerifier();
        shortest = std::min(shortest, verifier.size());
        longest = std::max(longest, verifier.size());
        ASSERT_EQ(verifier.find_first_not_of(PkceCodes::VerifierAlphabet), std::string::npos) << verifier;
        std::string challenge = PkceCodes::CodeChallenge(verifier);
        ASSERT_EQ(challenge.size(), 43u);
        ASSERT_EQ(challenge.find_first_of("+/="), std::string::npos);
    }
    EXPECT_GE(shortest, 43u);
    EXPECT_LE(longest, 128u);
    // If the 86 possible lengths are equally likely, 2000 draws that all miss the seven lengths
    // from 43 to 49 have a chance of (79/86)^2000, which is practically zero.
    EXPECT_LT(shortest, 50u) << "2000 draws cover the short end";
    EXPECT_GT(longest, 120u) << "and the long end";
    std::string state = PkceCodes::CreateState();
    EXPECT_EQ(state.size(), 22u);
    EXPECT_EQ(state.find_first_of("+/="), std::string::npos);
    EXPECT_NE(state, PkceCodes::CreateState());
}

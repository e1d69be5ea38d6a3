/*
 * Handles signing in, refreshing tokens and revoking them, with tokens printed as JSON on stdout
 * and prompts and log entries on stderr. Login is the involved path: a receiver takes the
 * redirect's query from a listener or standard input, queues it into the runtime, and frames run
 * until the token handle completes or the log shows a failure. Refresh and revoke start one
 * request each and await it through the session.
 */
#include "Commands.h"
#include "RecordJson.h"
#include "RedirectReceiver.h"

#include "ApiClient/V1/Client/OAuthClient.h"
#include "Engine/Core/Log.h"
#include "Engine/Platform/SystemBrowser.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

using namespace Tessaly::Varnelo::ApiClient::V1;

namespace {

// Shared by login and refresh. The result is read only after Await reports success; otherwise
// nothing goes to stdout and the code is passed on.
int PrintTokens(ToolSession& session, const std::shared_ptr<Callbacks<OAuthTokens>>& handle) {
    int code = session.Await(handle);
    if (code == ExitCode::Success) std::printf("%s\n", RecordJson::Of(handle->Result()).c_str());
    return code;
}

// The library reports a refused redirect or a failed code exchange only in its log: watch for it,
// still writing every entry to stderr.
class ExchangeWatch {
public:
    ExchangeWatch() {
        sink_ = Engine::Log::AddSink([this](Engine::LogLevel level, std::string_view text) {
            std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(Engine::ToString(level).size()),
                         Engine::ToString(level).data(), static_cast<int>(text.size()), text.data());
            // Exact matches on the library's log wording: if one of these texts changes there, the
            // refusal goes unnoticed here and Login keeps waiting.
            bool refused = text == "Query Parameter is Invalid" || text == "State Query is not Found" ||
                           text == "Code Query is not Found" || text == "State Parameter is invalid";
            // A prefix test: "Error: timeout" logged as Information counts, while "An Error" or
            // the same text at another level does not.
            bool failed = level == Engine::LogLevel::Information && text.rfind("Error", 0) == 0;
            if (refused || failed) {
                // The sink may run on whichever thread logs, while Login reads the value between
                // frames, so both sides take the lock. A later match overwrites an earlier one.
                std::lock_guard lock(mutex_);
                failure_ = refused ? ExitCode::OtherFailure : ExitCode::ServiceFailure;
            }
        });
    }
    ~ExchangeWatch() { Engine::Log::RemoveSink(sink_); }

    int Failure() const {
        std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    int sink_ = 0;
    mutable std::mutex mutex_;
    int failure_ = ExitCode::Success;
};

int Login(ToolSession& session, bool noBrowser) {
    auto setting = session.Manager().DefaultSetting();
    if (!setting) throw std::runtime_error("no settings for the sign-in (use --settings FILE)");
    Engine::Runtime& runtime = session.Runtime();
    // The query is queued as a message instead of being passed to the client directly. The lambda
    // holds a reference to the runtime, which therefore has to outlive the receiver.
    RedirectReceiver receiver([&runtime](const std::string& query) {
        runtime.QueueMessage("VarneloClientManager", "OnAuthorizationCodeCallback", query);
    });
    // With fromStdin set, Listen is not even tried. When it is tried and returns false, the
    // sign-in falls back to standard input as well, so one source is active in either case.
    bool listening = !session.Options().fromStdin && receiver.Listen(setting->RedirectUri);
    if (!listening) receiver.ReadStandardInput();

    // Has to be installed before OpenOAuthPage, so that the address is printed even when noBrowser
    // keeps the browser closed. The two flags are captured by value.
    Engine::SystemBrowser::Of(runtime).SetOpener([noBrowser, listening](const std::string& url) {
        std::fprintf(stderr, "Sign in at:\n%s\n", url.c_str());
        std::fprintf(stderr,
                     listening ? "Waiting for the redirect...\n" : "Then paste the address the browser was sent to:\n");
        if (!noBrowser) Engine::SystemBrowser::OpenWithPlatform(url);
    });
    // Starts watching before the page is opened, so no entry of the exchange is missed.
    ExchangeWatch watch;
    auto client = OAuthClient::Create();
    client->OpenOAuthPage();
    Engine::SystemBrowser::Of(runtime).SetOpener(nullptr);
    auto registered = client->OnTokenRegisteredAsync();
    // Two ways out: the handle completes, or the watch has seen a failure. Without the second, a
    // refused redirect would keep the loop running, as the handle would stay waiting.
    RunFrames(runtime, [&] { return !registered->KeepWaiting() || watch.Failure() != ExitCode::Success; });
    // Tested before the handle is awaited, since after a failure the handle may never complete.
    if (watch.Failure() != ExitCode::Success) return watch.Failure();
    return PrintTokens(session, registered);
}

// The client of --token: its token-registered handle holds that token.
std::shared_ptr<OAuthClient> ClientOfToken(const ToolOptions& options) {
    if (!options.token || options.token->empty()) throw UsageError("revoke needs --token ACCESS_TOKEN");
    auto client = OAuthClient::Create();
    std::shared_ptr<ICallbacks<OAuthTokens>> registered = client->OnTokenRegisteredAsync();
    // Completes the handle by hand, without a sign-in. Only the access token comes from the user;
    // the expiry is just the current time and the refresh token is left empty.
    registered->Succeeded(OAuthTokens("Bearer", std::chrono::system_clock::now(), *options.token, ""));
    return client;
}

} // namespace

// Sets handled to true up front and clears it only when no command matches, so the returned status
// means something only while handled is true.
int RunAccountCommand(ToolSession& session, bool& handled) {
    const ToolOptions& options = session.Options();
    const std::string& command = options.command;
    handled = true;
    if (command == "login") {
        if (!options.arguments.empty()) throw UsageError("login takes no words");
        return Login(session, options.noBrowser);
    }
    if (command == "refresh") {
        if (options.arguments.size() > 1) throw UsageError("refresh takes REFRESH_TOKEN, - or nothing");
        std::string token;
        if (options.arguments.empty()) {
            const char* fromEnvironment = std::getenv("VARNELO_REFRESH_TOKEN");
            // An unset variable and an empty one are treated alike.
            if (!fromEnvironment || !*fromEnvironment)
                throw UsageError("refresh needs REFRESH_TOKEN, - (standard input) or VARNELO_REFRESH_TOKEN");
            token = fromEnvironment;
        } else {
            // A lone "-" takes the token from standard input, which keeps it out of the argument
            // list.
            token = options.arguments[0] == "-" ? TokenFromStandardInput("refresh -") : options.arguments[0];
        }
        return PrintTokens(session, OAuthClient::Create()->RefreshAccessTokenAsync(token));
    }
    if (command == "revoke") {
        if (!options.arguments.empty()) throw UsageError("revoke takes no words");
        return session.Await(ClientOfToken(options)->DeleteTokensAsync());
    }
    handled = false;
    return ExitCode::Success;
}

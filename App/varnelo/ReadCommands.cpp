/*
 * Runs the commands that only fetch: the user's own profile, items and capacity, and the profiles
 * or items named by id. A branch checks its word count, starts a request and passes the handle to
 * PrintResult, which awaits it and prints one line on success.
 */
#include "Commands.h"
#include "RecordJson.h"

#include <cstdio>

using namespace Tessaly::Varnelo::ApiClient::V1;

namespace {

void PrintLine(const std::string& text) { std::printf("%s\n", text.c_str()); }

// On failure nothing is printed here; the code from Await goes back as the exit status.
template <class T> int PrintResult(ToolSession& session, const std::shared_ptr<Callbacks<T>>& handle) {
    int code = session.Await(handle);
    if (code == ExitCode::Success) {
        // Text results are printed as they came. The compile-time branch means RecordJson::Of is
        // not instantiated for strings.
        if constexpr (std::is_same_v<T, std::string>) PrintLine(handle->Result());
        else PrintLine(RecordJson::Of(handle->Result()));
    }
    return code;
}

// Both bounds are inclusive: 0 and 0 forbid words, while 1 and SIZE_MAX require at least one and
// set no upper limit.
void NeedWords(const ToolOptions& options, std::size_t atLeast, std::size_t atMost, const char* what) {
    if (options.arguments.size() < atLeast || options.arguments.size() > atMost)
        throw UsageError(options.command + " takes " + what);
}

} // namespace

int RunReadCommand(ToolSession& session, bool& handled) {
    const ToolOptions& options = session.Options();
    const std::string& command = options.command;
    handled = true;
    if (command == "me") {
        NeedWords(options, 0, 0, "no words");
        auto client = session.ApiClient();
        return options.raw ? PrintResult(session, client->FetchMyUserProfileAsStringAsync())
                           : PrintResult(session, client->FetchMyUserProfileAsync());
    }
    if (command == "items") {
        NeedWords(options, 0, 0, "no words");
        auto client = session.ApiClient();
        return options.raw ? PrintResult(session, client->FetchMyItemsAsStringAsync())
                           : PrintResult(session, client->FetchMyItemsAsync());
    }
    if (command == "profiles") {
        NeedWords(options, 1, SIZE_MAX, "one or more user ids");
        // A local client is enough, because PrintResult finishes waiting before this scope ends.
        VarneloApiClient client(options.token.value_or(""));
        return PrintResult(session, client.FetchUserProfileAsync(options.arguments));
    }
    if (command == "item") {
        NeedWords(options, 1, SIZE_MAX, "one or more item ids");
        VarneloApiClient client(options.token.value_or(""));
        return PrintResult(session, client.FetchItemMetadataAsync(options.arguments));
    }
    if (command == "capacity") {
        NeedWords(options, 0, 0, "no words");
        return PrintResult(session, session.ApiClient()->FetchMyItemBoxCapacityAsync());
    }
    handled = false;
    return ExitCode::Success;
}

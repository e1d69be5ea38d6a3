// The runner against the local service stand-in run as its own process: the account link through
// the followed sign-in page, the profile, an item's avatar, and what never reaches the log.

#include "DevServerProcess.h"
#include "RunStage.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <strings.h>
#include <unistd.h>

using nlohmann::json;

namespace {

const std::string sampleAvatar = STAGE_BINARY_DIR "/assets/SampleAvatar.vrm";

// A file for one test, removed with it.
class TempFile {
public:
    TempFile(const std::string& name, const std::string& text) {
        static int counter = 0;
        // RunStage names its directories with the same prefix, process id and a counter of its
        // own; the trailing `name` keeps the two from colliding.
        path_ = std::filesystem::temp_directory_path() /
                ("dorozar-runner-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + name);
        // The stream is a temporary, so the text is written out and closed before the constructor
        // returns.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A script holds one JSON value per line, so the newline is part of the message.
std::string Line(const json& line) { return line.dump() + "\n"; }

// Carries neither "frame" nor "after"; a test adds one of them where the message must wait for
// something.
json Message(const std::string& method, const std::string& arg = {}) {
    return json{{"object", "VarneloClient"}, {"method", method}, {"arg", arg}};
}

// The bridge calls of the service, in order (frame and presentation calls left out).
std::vector<json> ServiceCalls(const StageRun& run) {
    std::vector<json> calls;
    for (const auto& call : run.bridge) {
        // The calls left out depend on frames and presentation, so what remains can be compared as
        // an exact sequence.
        const std::string method = call["bridge"];
        if (method != "onUpdateFrame" && method != "onStart" && method != "onChangedFullscreen" &&
            method != "onStartAnimation")
            calls.push_back(call);
    }
    return calls;
}

// A query parameter of a request target as sent (the values looked for are URL-safe).
std::string QueryValue(const std::string& target, const std::string& name) {
    // The added ampersands let the first and last parameters match like the others, and keep
    // "state" from matching the tail of a longer name. For "/cb?code=ab&state=xy" the text is
    // "&code=ab&state=xy&": "&state=" is found at 8, the value starts at 8 + 5 + 2 = 15 and ends
    // before the ampersand at 17, giving "xy".
    const std::string query = "&" + target.substr(target.find('?') + 1) + "&";
    const auto at = query.find("&" + name + "=");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 2;
    return query.substr(start, query.find('&', start) - start);
}

std::string Header(const json& request, const std::string& name) {
    // HTTP header names ignore case, so the comparison does too. Each header is a name and value
    // pair; the first match wins and a missing one gives "".
    for (const auto& header : request["headers"])
        if (strcasecmp(header[0].get<std::string>().c_str(), name.c_str()) == 0) return header[1];
    return {};
}

} // namespace

TEST(RunnerService, RefusesSettingsThatAreNotTheFourTexts) {
    // Only the first case holds this text. Its object is never closed, so parsing fails after the
    // secret has already been read, which is where an error message could quote it.
    const std::string secret = "do-not-echo-" + std::to_string(::getpid());
    const struct {
        std::string text;
        std::string expected; // on standard error
    } cases[] = {
        {"{\"ClientId\":\"a\",\"ClientSecret\":\"" + secret + "\n", "is not valid JSON (at byte"},
        {"[]", "must hold a JSON object"},
        {R"({"ClientId":"a","ClientSecret":"b","RedirectUri":"c"})",
         "\"FileDecryptPassword\" must be there and be a string"},
        {R"({"ClientId":"a","ClientSecret":"b","RedirectUri":"c","FileDecryptPassword":7})",
         "\"FileDecryptPassword\" must be there and be a string"},
        {R"({"ClientId":"a","ClientSecret":"b","RedirectUri":"c","FileDecryptPassword":"d","clientId":"e"})",
         "unknown key \"clientId\""},
    };
    // The last case has all four keys and adds "clientId", so it passes only if key names are
    // matched with their letter case and extra keys are refused.
    for (const auto& c : cases) {
        const TempFile settings("settings.json", c.text);
        const StageRun run = RunStage({"--settings", settings.Path()});
        // Status 2 together with an empty standard output shows a refusal before any trace or
        // bridge line was written; a crash by signal would give 128 or more.
        EXPECT_EQ(run.exitStatus, 2) << c.text;
        EXPECT_NE(run.stderrText.find("--settings: " + settings.Path()), std::string::npos) << run.stderrText;
        EXPECT_NE(run.stderrText.find(c.expected), std::string::npos) << c.text << "\n" << run.stderrText;
        EXPECT_EQ(run.stderrText.find(secret), std::string::npos) << "the file's text stays out of the message";
        EXPECT_TRUE(run.stdoutText.empty());
    }
}

TEST(RunnerService, FollowedSignInLinksSendsTheProfileAndLoadsAnItemAvatar) {
    if (!std::filesystem::exists(sampleAvatar)) GTEST_SKIP() << "no sample avatar at " << sampleAvatar;
    // Settings of this run only, so a link proves the runner applied them.
    const std::string tag = std::to_string(::getpid());
    // Long values that carry the process id, so finding one in the log later cannot be chance.
    const std::string clientSecret = "runner-client-secret-" + tag, password = "runner-file-password-" + tag;
    const TempFile settings("settings.json", json{{"ClientId", "runner-test-" + tag},
                                                  {"ClientSecret", clientSecret},
                                                  {"RedirectUri", "http://127.0.0.1:9/runner/callback"},
                                                  {"FileDecryptPassword", password}}
                                                 .dump());
    // The server reads the same settings file as the runner, so both sides agree on the client and
    // the password. It is declared after `settings` and so stops before the file is removed.
    const DevServerProcess server({"--settings", settings.Path(), "--avatar", sampleAvatar});
    ASSERT_FALSE(server.BaseUrl().empty()) << "the stand-in did not start";

    // What the host should be given, as the stand-in serves it.
    httplib::Client http(server.BaseUrl());
    http.set_connection_timeout(10, 0);
    http.set_read_timeout(30, 0);
    // A session for the test's own requests, separate from the one the runner gets by signing in.
    // The profile fetched with it is later compared with the one the runner hands over.
    const auto session = http.Post("/_control/sessions", "{}", "application/json");
    ASSERT_TRUE(session && session->status == 200);
    const httplib::Headers bearer{
        {"Authorization", "Bearer " + json::parse(session->body)["access_token"].get<std::string>()}};
    const auto profile = http.Get("/user", bearer);
    const auto items = http.Get("/user/items", bearer);
    ASSERT_TRUE(profile && profile->status == 200 && items && items->status == 200);
    std::string fileId;
    const json itemList = json::parse(items->body);
    // The emptiness check keeps the first character item when the list holds several.
    for (const auto& item : itemList["data"])
        if (item["itemType"] == "character" && fileId.empty()) fileId = item["fileId"];
    ASSERT_FALSE(fileId.empty()) << items->body;
    const auto before = http.Get("/_control/requests");
    ASSERT_TRUE(before && before->status == 200);
    const std::size_t earlier = json::parse(before->body).size();

    // A link by stored token alone fails without a token; then a host's sign-in, and an avatar.
    json first = Message("CoordinateWithVarneloUsingRefreshTokenOnly");
    first["frame"] = 2;
    json answer = Message("SetRefreshTokenFromNative");
    // Waiting for a bridge call instead of a frame number keeps the script independent of how long
    // the requests take.
    answer["after"] = "onFailedToCoordinateWithVarnelo";
    // The runner puts in the value given with --var, so the script itself never names the file id.
    json load = Message("LoadVRMFromNative", "${FILEID}");
    load["after"] = "onReceiveUserProfileFromOmbra";
    const std::string script = Line(first) + Line(answer) + Line(Message("CoordinateWithVarnelo")) + Line(load) +
                               Line(json{{"after", "onVrmLoaded"}});
    // No --frames here: the run lasts until a second past its last script line. That line sends
    // nothing and only waits for onVrmLoaded, which holds the run open until the avatar is in.
    const StageRun run = RunStage({"--service-base", server.BaseUrl(), "--settings", settings.Path(), "--browser",
                                   "follow", "--size", "90x160", "--var", "FILEID=" + fileId},
                                  script);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;

    const auto calls = ServiceCalls(run);
    std::vector<std::string> methods;
    for (const auto& call : calls) methods.push_back(call["bridge"]);
    // An assertion that stops the test, because the indices 2, 3 and 4 used below need exactly
    // these calls in this order.
    ASSERT_EQ(methods,
              (std::vector<std::string>{"onRequestLoadRefreshToken", "onFailedToCoordinateWithVarnelo",
                                        "onRequestStoreRefreshToken", "onReceiveUserProfileFromOmbra", "onVrmLoaded"}))
        << run.stderrText;
    const std::string refreshToken = calls[2]["args"][0];
    EXPECT_EQ(calls[3]["args"][0].get<std::string>(), profile->body) << "the profile body byte for byte";
    EXPECT_EQ(calls[4]["args"], json::array({fileId}));

    // The failed link asked the service nothing: one page fetch, for the sign-in.
    const auto recorded = http.Get("/_control/requests");
    ASSERT_TRUE(recorded && recorded->status == 200);
    const json requests = json::parse(recorded->body);
    // The record must only have grown, or `earlier` would not mark where the runner's requests
    // begin.
    ASSERT_GE(requests.size(), earlier);
    std::vector<std::string> lines;
    std::string state, code, accessToken;
    for (std::size_t i = earlier; i < requests.size(); ++i) {
        const std::string line = requests[i]["requestLine"];
        // The target lies between the first and the last space: in "GET /files/f1 HTTP/1.1" these
        // are at 3 and 13, so 13 - 3 - 1 = 9 characters from 4 on give "/files/f1".
        const std::string target = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
        // Method and path without the query, whose values change from run to run. A target with no
        // question mark is kept whole.
        lines.push_back(line.substr(0, line.find(' ') + 1) + target.substr(0, target.find('?')));
        if (lines.back() == "GET /oauth/authorize") state = QueryValue(target, "state");
        if (lines.back() == "POST /oauth/token")
            code = json::parse(requests[i]["body"].get<std::string>()).value("code", "");
        // Drops the 7 characters of "Bearer ", leaving the bare token to look for.
        if (lines.back() == "GET /user") accessToken = Header(requests[i], "Authorization").substr(7);
    }
    // Compared whole, so a repeated or additional request fails the test as surely as a missing
    // one.
    EXPECT_EQ(lines, (std::vector<std::string>{"GET /oauth/authorize", "POST /oauth/token", "GET /user",
                                               "GET /files/" + fileId}));

    // None of what the link carries reaches the log.
    const std::pair<const char*, std::string> secrets[] = {
        {"refresh token", refreshToken}, {"access token", accessToken}, {"code", code}, {"state", state},
        {"client secret", clientSecret}, {"file password", password}};
    for (const auto& [what, value] : secrets) {
        // A value that was never picked up is empty, and an empty string is found in any text;
        // this stops with a clear message first. Only standard error is searched, since the
        // refresh token rightly appears in a bridge line on standard output.
        ASSERT_GE(value.size(), 8u) << what << " was not found";
        EXPECT_EQ(run.stderrText.find(value), std::string::npos) << what << " is in the log:\n" << run.stderrText;
    }
}

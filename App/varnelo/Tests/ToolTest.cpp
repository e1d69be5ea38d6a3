/*
 * Runs the command-line tool as a process against a development server that is started anew for
 * each test. SetUp reads the server's address, opens a session for a token and makes a scratch
 * folder; Tool then runs one command against that address and hands back its exit status and
 * streams. The tests tell the exit statuses apart: 1 when the service fails or refuses, 2 for bad
 * usage, 3 for local trouble such as a missing file. Two tests start the tool directly, because
 * Tool closes the input at once and needs a running server.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as "", so compare
// with known content and not just two such results.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stand-in as its own process, serving the sample avatar.
class ToolAgainstDevServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, but TearDown still
        // runs.
        if (!std::filesystem::exists(avatar)) GTEST_SKIP() << "no sample avatar at " << avatar;
        devserver = std::make_unique<ChildProcess>(
            std::vector<std::string>{DEVSERVER, "--port", "0", "--avatar", avatar.string(), "--quiet"});
        base = devserver->ReadOutputLine(60s);
        ASSERT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base << devserver->Errors();
        httplib::Client http(base);
        auto session = http.Post("/_control/sessions", "{}", "application/json");
        ASSERT_TRUE(session && session->status == 200);
        token = nlohmann::json::parse(session->body)["access_token"];
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("varnelo-tool-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The path is still empty when SetUp stopped before choosing a folder.
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    // Runs the tool to its end (bounded) and returns its exit status.
    // `environment` entries are NAME=VALUE; `input` goes to its standard input.
    int Tool(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr,
             const std::string& input = "", const std::vector<std::string>& environment = {}) {
        // --base goes first because the arguments may contain "--", after which options are no
        // longer recognised.
        std::vector<std::string> argv{VARNELO, "--base", base};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess tool(argv, environment);
        if (!input.empty()) tool.WriteInput(input);
        // Without the end of input, a tool that reads on would wait until the deadline and be
        // killed.
        tool.CloseInput();
        int status = tool.Wait(60s);
        if (out) *out = tool.Output();
        if (err) *err = tool.Errors();
        return status;
    }

    std::filesystem::path avatar = STAGE_BINARY_DIR "/assets/SampleAvatar.vrm";
    std::unique_ptr<ChildProcess> devserver;
    std::string base, token;
    std::filesystem::path folder;
};

} // namespace

TEST_F(ToolAgainstDevServer, DownloadWritesThePlainAvatarBytes) {
    std::filesystem::path out = folder / "avatar.vrm";
    std::string err;
    ASSERT_EQ(Tool({"download", "file-aiko-avatar", "-o", out.string()}, nullptr, &err), 0) << err;
    std::string plain = ReadAll(out);
    EXPECT_EQ(plain, ReadAll(avatar));
    // "glTF" opens every binary glTF file, the container VRM uses, so the output is the decrypted
    // file.
    EXPECT_EQ(plain.substr(0, 4), "glTF");
    EXPECT_EQ(err, "") << "no progress bar when stderr is not a terminal";

    // An output folder that does not exist is found before anything is downloaded.
    httplib::Client http(base);
    // The server's request log is counted before and after the failing run. The comparison works
    // because reading the log does not add to it.
    const std::size_t asked = nlohmann::json::parse(http.Get("/_control/requests")->body).size();
    EXPECT_EQ(Tool({"download", "file-aiko-avatar", "-o", (folder / "no" / "avatar.vrm").string()}, nullptr, &err), 3);
    EXPECT_NE(err.find("there is no folder"), std::string::npos) << err;
    EXPECT_EQ(nlohmann::json::parse(http.Get("/_control/requests")->body).size(), asked) << "no request was made";
}

TEST_F(ToolAgainstDevServer, ItemsPrintsTheRecords) {
    std::string out;
    ASSERT_EQ(Tool({"--token", token, "items"}, &out), 0);
    auto items = nlohmann::json::parse(out);
    ASSERT_TRUE(items.is_array());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["ItemId"], "aiko-avatar");
    EXPECT_EQ(items[0]["ItemType"], "Character");
    EXPECT_EQ(items[0]["LicenseMetadata"]["LicenseType"], "CC_BY");
    EXPECT_EQ(items[0]["Size"], std::filesystem::file_size(avatar));
    EXPECT_EQ(items[1]["LicenseMetadata"]["ScriptLicenseType"], "CC0");
    EXPECT_TRUE(items[2]["LicenseMetadata"].is_null());
    EXPECT_EQ(items[2]["CreatedAt"], "2024-04-03T08:15:30.25Z");

    // --raw prints the body as received, so the names are the service's ("userId") and not the
    // records' ("ItemId"), and the text is compared byte for byte with one newline added.
    std::string raw;
    ASSERT_EQ(Tool({"--token", token, "me", "--raw"}, &raw), 0);
    EXPECT_EQ(
        raw,
        R"({"userId":1,"name":"Aiko Varn","profileText":"Streams on weekends.","icon":"https://img.varnelo.example/users/1.png","isBanned":false})"
        "\n");
}

TEST_F(ToolAgainstDevServer, ExitStatusesAndFailureText) {
    std::string err;
    EXPECT_EQ(Tool({"--token", "not-a-token", "me"}, nullptr, &err), 1);
    EXPECT_EQ(err, "varnelo: access_denied (status 401): The resource owner or authorization server denied the "
                   "request. / The access token is invalid, expired or revoked\n");
    EXPECT_EQ(Tool({"download", "no-such-file", "-o", (folder / "x").string()}, nullptr, &err), 1);
    EXPECT_NE(err.find("(status 404)"), std::string::npos) << err;
    // "::" would betray a qualified C++ type name in the message.
    EXPECT_EQ(err.find("::"), std::string::npos) << "no type names: " << err;
    // The same word gives two results: without "--" it is an unknown option and ends with 2 in
    // Parse, while after "--" it is an argument, reaches the service and ends with 1.
    EXPECT_EQ(Tool({"refresh", "-dash-first"}), 2) << "an unknown option";
    EXPECT_EQ(Tool({"refresh", "--", "-dash-first"}, nullptr, &err), 1) << "a token the service refuses";
    EXPECT_NE(err.find("invalid_grant"), std::string::npos) << err;
    EXPECT_EQ(Tool({"frobnicate"}), 2);
    // Expects VARNELO_ACCESS_TOKEN to be unset where the tests run, since the tool inherits this
    // process's environment.
    EXPECT_EQ(Tool({"me"}), 2) << "needs --token";
    // The file exists and the token is valid, which leaves the kind "hat" as the one thing to
    // refuse.
    EXPECT_EQ(Tool({"upload", avatar.string(), "--type", "hat", "--token", token}), 2);
    EXPECT_EQ(Tool({"decrypt", (folder / "missing").string(), "-o", (folder / "y").string()}, nullptr, &err), 3);
    EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
}

TEST_F(ToolAgainstDevServer, UploadThenDeleteRoundTrip) {
    std::string out;
    ASSERT_EQ(Tool({"--token", token, "upload", avatar.string(), "--type", "character"}, &out), 0);
    std::string id = nlohmann::json::parse(out)["ItemId"];
    // The answer is an array even for a single id, hence the [0] below.
    ASSERT_EQ(Tool({"item", id}, &out), 0);
    EXPECT_EQ(nlohmann::json::parse(out)[0]["Title"], "SampleAvatar.vrm");
    EXPECT_EQ(Tool({"--token", token, "delete", id}), 0);
    // The second delete has to fail, which shows that the first one really removed the item.
    EXPECT_EQ(Tool({"--token", token, "delete", id}), 1);
}

TEST_F(ToolAgainstDevServer, LoginThroughStandardInputThenRefreshAndRevoke) {
    // The sign-in has to stay running while the test plays the browser: it reads the page address
    // from stderr, follows it and types the answer back.
    ChildProcess login({VARNELO, "--base", base, "login", "--stdin", "--no-browser"});
    std::string page;
    // Passes over up to ten lines until one starts with "http". ReadErrorLine returns "" at the
    // end of the stream, so the loop is bounded even when the tool dies early.
    for (int i = 0; i < 10 && page.rfind("http", 0) != 0; ++i) page = login.ReadErrorLine(60s);
    ASSERT_EQ(page.rfind(base + "/oauth/authorize?", 0), 0u) << page << login.Errors();
    httplib::Client http(base);
    // The client already holds the base address, so just the path and query are passed. httplib
    // does not follow redirects by default, which leaves the 302 and its Location to read.
    auto answer = http.Get(page.substr(base.size()));
    ASSERT_TRUE(answer && answer->status == 302);
    // The whole redirect address goes in as one line; the newline is what completes it for a
    // reader that works by lines.
    login.WriteInput(answer->get_header_value("Location") + "\n");
    ASSERT_EQ(login.Wait(60s), 0) << login.Errors();
    auto tokens = nlohmann::json::parse(login.Output());
    std::string access = tokens["AccessToken"], refresh = tokens["RefreshToken"];
    EXPECT_EQ(tokens["TokenType"], "Bearer");
    EXPECT_EQ(login.Errors().find(access), std::string::npos) << "tokens go to stdout only";

    std::string out;
    // A token may start with a dash.
    ASSERT_EQ(Tool({"refresh", "--", refresh}, &out), 0);
    std::string renewed = nlohmann::json::parse(out)["AccessToken"];
    EXPECT_EQ(Tool({"--token", renewed, "revoke"}), 0);
    // Status 1 and not 2: the token is well formed for the tool, but the service no longer accepts
    // it.
    EXPECT_EQ(Tool({"--token", renewed, "me"}), 1);
}

TEST_F(ToolAgainstDevServer, HelpVersionAndTheTokenKeptOutOfTheProcessList) {
    for (const char* flag : {"--help", "--version"}) {
        std::string out, err;
        EXPECT_EQ(Tool({flag}, &out, &err), 0) << flag;
        EXPECT_EQ(err, "") << flag;
        // rfind with position 0 matches at the start only, so this is a prefix test.
        EXPECT_EQ(out.rfind(std::string(flag) == "--help" ? "usage: varnelo" : "varnelo ", 0), 0u) << out;
    }
    // From standard input or the environment as well as the command line.
    std::string out;
    ASSERT_EQ(Tool({"--token", "-", "me", "--raw"}, &out, nullptr, token + "\n"), 0);
    EXPECT_NE(out.find("\"userId\":1"), std::string::npos) << out;
    ASSERT_EQ(Tool({"me", "--raw"}, &out, nullptr, "", {"VARNELO_ACCESS_TOKEN=" + token}), 0);
    EXPECT_NE(out.find("\"userId\":1"), std::string::npos) << out;
    // "\n" is not an empty string, so Tool does send it; TokenFromStandardInput then finds a blank
    // line and throws UsageError, which ends as 2.
    EXPECT_EQ(Tool({"--token", "-", "me"}, nullptr, nullptr, "\n"), 2) << "an empty line is no token";
}

TEST_F(ToolAgainstDevServer, AServiceThatCannotBeReachedIsNamedWithTheReason) {
    // The stand-in's port once it is gone: nothing listens there.
    const std::string gone = base;
    // Destroying the ChildProcess terminates the server and waits for it, so its port is closed
    // before the tool starts.
    devserver.reset();
    // The token "t" is needed because without one the tool would stop with 2 before trying to
    // connect.
    std::vector<std::string> argv{VARNELO, "--base", gone, "--token", "t", "me"};
    ChildProcess tool(argv);
    tool.CloseInput();
    EXPECT_EQ(tool.Wait(60s), 1);
    // The leading newline ties the message to the start of a line; the text searched gets one in
    // front as well, so the first line counts too.
    const std::string said = "\nvarnelo: cannot connect to " + gone + ": ";
    const std::size_t at = ("\n" + tool.Errors()).find(said);
    ASSERT_NE(at, std::string::npos) << tool.Errors();
    // The position was found in text with one extra character in front, so the index into Errors()
    // is one less. It points at the first character after ": ", which must not be the end of the
    // line.
    EXPECT_NE(tool.Errors()[at + said.size() - 1], '\n') << "with the reason: " << tool.Errors();
}

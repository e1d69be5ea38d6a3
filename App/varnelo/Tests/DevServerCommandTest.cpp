/*
 * Runs the development server as a real process and checks it from outside. One test looks at exit
 * status and streams for bad ports; the other takes the base URL from the first line of stdout,
 * opens a session there and sends the item and fault requests over HTTP.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using namespace std::chrono_literals;

TEST(DevServerCommand, RefusesAPortThatIsNotAWholeNumberInRange) {
    // 65536 is one past the range, "12x" starts with a valid number and " 80" ends with one, so a
    // parser that accepts part of the word would fail here.
    for (const char* port : {"99999", "65536", "12x", "abc", "-1", "", " 80"}) {
        ChildProcess server({DEVSERVER, "--port", port, "--quiet"});
        server.CloseInput();
        EXPECT_EQ(server.Wait(30s), 2) << port;
        EXPECT_NE(server.Errors().find("--port needs a whole number from 0 to 65535"), std::string::npos)
            << port << ": " << server.Errors();
        EXPECT_EQ(server.Output(), "") << "no base URL printed for " << port;
    }
}

TEST(DevServerCommand, ServesTheSampleAvatarByDefaultAndRefusesUnknownFaultKeys) {
    const std::filesystem::path avatar = STAGE_BINARY_DIR "/assets/SampleAvatar.vrm";
    if (!std::filesystem::exists(avatar)) GTEST_SKIP() << "no sample avatar at " << avatar;
    ChildProcess server({DEVSERVER, "--port", "0", "--quiet"});
    // With port 0 the system picks a free port, so the address is known only once this line has
    // been printed.
    const std::string base = server.ReadOutputLine(60s);
    ASSERT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base << server.Errors();
    httplib::Client http(base);
    auto session = http.Post("/_control/sessions", "{}", "application/json");
    ASSERT_TRUE(session && session->status == 200);
    const std::string token = nlohmann::json::parse(session->body)["access_token"];
    auto items = http.Get("/user/items", httplib::Headers{{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(items && items->status == 200);
    const auto list = nlohmann::json::parse(items->body);
    const auto& first = list["data"][0];
    EXPECT_EQ(first["fileId"], "file-aiko-avatar");
    EXPECT_EQ(first["size"], std::filesystem::file_size(avatar)) << "the avatar item is the real sample avatar";

    auto misspelt = http.Post("/_control/faults", R"({"path":"/user","stauts":404})", "application/json");
    ASSERT_TRUE(misspelt);
    EXPECT_EQ(misspelt->status, 400);
    // The backslashes are expected because the message is quoted inside a JSON string.
    EXPECT_NE(misspelt->body.find("unknown fault key \\\"stauts\\\""), std::string::npos) << misspelt->body;
    auto wrongType = http.Post("/_control/faults", R"({"path":"/user","status":"404"})", "application/json");
    ASSERT_TRUE(wrongType);
    EXPECT_EQ(wrongType->status, 400);
    // Both refused requests named /user, so a 200 shows that neither left a fault behind.
    auto unfaulted = http.Get("/user", httplib::Headers{{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(unfaulted);
    EXPECT_EQ(unfaulted->status, 200) << "a refused fault is not injected";
}

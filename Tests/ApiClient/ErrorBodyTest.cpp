/*
 * Checks how a failed answer's body and status become an ApiFailureException, and which bodies the
 * result parser refuses. ToApiFailureException tries a title/detail form, then an
 * error/message/hint form, and falls back to the title "unknown" with the parse error's text as
 * detail. The parser tests show when decoding throws and when it yields defaults.
 */
#include "ApiClient/V1/Result/ApiFailureExceptionExt.h"
#include "ApiClient/V1/Result/JsonResultParser.h"
#include "ApiClient/V1/Result/UserProfileDto.h"

#include <gtest/gtest.h>

using namespace Tessaly::Varnelo::ApiClient::V1;

namespace {

struct ErrorBodyCase {
    const char* name;
    std::string body;
    // Passed in beside the body and expected back unchanged, even 0; a "status" key inside the
    // JSON never replaces it.
    int status;
    std::string title;
    std::string detail; // "*" when only the prefix below is checked
    std::string detailPrefix;
};

} // namespace

TEST(ErrorBody, BothFormsAndTheUnknownFallback) {
    const ErrorBodyCase cases[] = {
        {"problemDetails", R"({"title":"Not Found","status":404,"detail":"no such item"})", 404, "Not Found",
         "no such item", ""},
        {"authorizationError", R"({"error":"invalid_grant","message":"expired","hint":"sign in again"})", 401,
         "invalid_grant", "expired / sign in again", ""},
        {"authorizationErrorWithoutParts", R"({"error":"server_error"})", 500, "server_error", " / ", ""},
        {"emptyTitleUsesTheOtherForm", R"({"title":"","detail":"d","error":"e","message":"m"})", 400, "e", "m / ", ""},
        {"statusKeyIsNotUsed", R"({"title":"Bad","status":422,"detail":"d"})", 400, "Bad", "d", ""},
        {"notJson", "<html>Bad Gateway</html>", 502, "unknown", "*", "Engine::JsonError: "},
        {"empty", "", 0, "unknown", "*", "Engine::JsonError: "},
        {"wrongType", R"({"title":"x","status":"oops"})", 400, "unknown", "*", "Engine::JsonError: status"},
        {"arrayBody", "[1,2]", 500, "unknown", "*", "Engine::JsonError: "},
    };
    for (const auto& c : cases) {
        ApiFailureException e = ApiFailureExceptionExt::ToApiFailureException(c.body, c.status);
        EXPECT_EQ(e.Title(), c.title) << c.name;
        EXPECT_EQ(std::string(e.what()), c.title) << c.name;
        EXPECT_EQ(e.StatusCode(), c.status) << c.name;
        // rfind(prefix, 0) is a starts-with test, because the text after the prefix comes from the
        // JSON library. gtest's macros guard against a dangling else, so the else below pairs with
        // this if.
        if (c.detail == "*") EXPECT_EQ(e.Detail().rfind(c.detailPrefix, 0), 0u) << c.name << ": " << e.Detail();
        else EXPECT_EQ(e.Detail(), c.detail) << c.name;
    }
}

TEST(ErrorBody, FailureTextForm) {
    ApiFailureException e("T", 404, "D");
    EXPECT_EQ(e.ToString(),
              "Tessaly::Varnelo::ApiClient::V1::ApiFailureException: T, Title: T, StatusCode: 404, Detail: D");
}

TEST(ErrorBody, ParserRefusesBodiesThatDecodeToNothing) {
    JsonResultParser parser;
    for (const char* body : {"", "null", "not json", "[]"})
        EXPECT_THROW(parser.Parse<UserProfileDto>(body), Engine::JsonError) << body;
    // Valid JSON of another shape is no error: the unknown key is ignored and userId keeps 0.
    EXPECT_EQ(parser.Parse<UserProfileDto>(R"({"other":"shape"})").userId, 0);
    EXPECT_TRUE(parser.ParseToArray<UserProfileDto>(R"({"data":[]})").empty());
    EXPECT_THROW(parser.ParseToArray<UserProfileDto>(R"({"data":{}})"), Engine::JsonError);
}

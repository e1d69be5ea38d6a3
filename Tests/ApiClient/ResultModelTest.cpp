/*
 * Decodes JSON literals into the Dto types and converts those into the result model, checking
 * values, fallbacks and failures without a server. Two policies show up: unknown type, usage or
 * licence texts fall back to a default and log a warning, while dates and token lifetimes that
 * cannot be read or represented throw. Item builds a complete item around the part under test,
 * Convert decodes and converts it, and Warnings extracts what was logged, so a case can compare
 * the result and the exact warnings together.
 */
#include "ApiClient/V1/Result/ArrayDataDto.h"
#include "ApiClient/V1/Result/DateTime.h"
#include "ApiClient/V1/Result/ItemMetadataDto.h"
#include "ApiClient/V1/Result/OAuthTokensDto.h"
#include "ApiClient/V1/Result/PexLicenseMetadata.h"
#include "ApiClient/V1/Result/UserProfileDto.h"
#include "ApiClient/V1/Result/VrmLicenseMetadata.h"
#include "Engine/Core/Log.h"

#include <date/date.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace Tessaly::Varnelo::ApiClient::V1;
using namespace std::chrono_literals;

namespace {

// Keeps the order and the duplicates of the entries, so comparing the result with an expected list
// also checks how often and in which sequence warnings appear.
std::vector<std::string> Warnings(const Engine::LogCapture& log) {
    std::vector<std::string> texts;
    for (const auto& e : log.Entries())
        if (e.level == Engine::LogLevel::Warning) texts.push_back(e.text);
    return texts;
}

// An item whose parts outside the case under test are valid.
std::string Item(const std::string& itemType, const std::string& license,
                 const std::string& createdAt = "\"2024-03-01T10:00:00Z\"", const std::string& thumbnails = "[]") {
    // The arguments are pasted in as raw JSON, so a caller supplies the quotes of a string itself.
    // That is what lets a case pass null, for example Item("null", "{}").
    return R"({"itemId":"i1","fileId":"f1","itemType":)" + itemType +
           R"(,"title":"T","description":"D",)"
           R"("icon":"https://img/i.png","createdAt":)" +
           createdAt +
           R"(,"uploadUserId":7,"size":1234,)"
           R"("extension":"vrm","license":)" +
           license + R"(,"thumbnails":)" + thumbnails +
           R"(,"uploadClient":{"clientId":"c","name":"N","developer":"Dev","icon":"u"},"isDenied":true})";
}

// Decoding and conversion happen in one call, so an exception from either step reaches the
// EXPECT_THROW around it.
ItemMetadata Convert(const std::string& json) {
    return Engine::JsonMapper::FromJson<ItemMetadataDto>(json).ConvertTo();
}

const char* VrmLicense =
    R"({"allowedUserName":"Everyone","violentUsageName":"Allow","sexualUsageName":"Disallow",)"
    R"("commercialUsageName":"Allow","otherPermissionUrl":"p","licenseName":"CC_BY","otherLicenseUrl":"o"})";

} // namespace

TEST(ResultModel, ItemConvertsEveryField) {
    Engine::LogCapture log;
    ItemMetadata item = Convert(Item("\"prop\"", VrmLicense, "\"2024-03-01T10:00:00Z\"",
                                     R"([{"thumbnailId":3,"thumbnailType":"a","src":"s3"},)"
                                     R"({"thumbnailId":1,"thumbnailType":"b","src":"s1"},)"
                                     R"({"thumbnailId":2,"thumbnailType":"c","src":"s2"}])"));
    EXPECT_EQ(item.ItemId(), "i1");
    EXPECT_EQ(item.FileId(), "f1");
    EXPECT_EQ(item.ItemType(), ItemType::Prop);
    EXPECT_EQ(item.Title(), "T");
    EXPECT_EQ(item.Description(), "D");
    EXPECT_EQ(item.IconUri(), "https://img/i.png");
    EXPECT_EQ(item.CreatedAt(), DateTime(date::sys_days(date::March / 1 / 2024) + 10h, DateTimeKind::Utc));
    EXPECT_EQ(item.UploadUserId(), 7);
    EXPECT_EQ(item.Size(), 1234);
    EXPECT_EQ(item.Extension(), "vrm");
    EXPECT_TRUE(item.IsDenied());
    EXPECT_EQ(item.UploadClient().ClientId(), "c");
    EXPECT_EQ(item.UploadClient().Name(), "N");
    EXPECT_EQ(item.UploadClient().Developer(), "Dev");
    EXPECT_EQ(item.UploadClient().IconUri(), "u");
    // The input lists the thumbnail ids as 3, 1, 2, so these checks would fail if the conversion
    // sorted them.
    ASSERT_EQ(item.Thumbnails().size(), 3u);
    EXPECT_EQ(item.Thumbnails()[0].ThumbnailId(), 3);
    EXPECT_EQ(item.Thumbnails()[1].Uri(), "s1");
    EXPECT_EQ(item.Thumbnails()[2].ThumbnailType(), "c");
    // The licence is held through its base type, and the cast tells which kind was built. The
    // assertion has to stop the test on null because the pointer is dereferenced right after.
    auto* vrm = dynamic_cast<const VrmLicenseMetadata*>(item.LicenseMetadata().get());
    ASSERT_NE(vrm, nullptr);
    EXPECT_EQ(vrm->AllowedUser(), AllowedUser::Everyone);
    EXPECT_EQ(vrm->ViolentUsage(), ViolentUsage::Allow);
    EXPECT_EQ(vrm->SexualUsage(), SexualUsage::Disallow);
    EXPECT_EQ(vrm->CommercialUsage(), CommercialUsage::Allow);
    EXPECT_EQ(vrm->OtherPermissionUrl(), "p");
    EXPECT_EQ(vrm->LicenseType(), LicenseType::CC_BY);
    EXPECT_EQ(vrm->OtherLicenseUrl(), "o");
    EXPECT_TRUE(Warnings(log).empty());
}

struct ItemTypeCase {
    const char* text;
    ItemType expected;
    bool warns;
};

// Matching is case-sensitive. Whatever does not match, including an empty text and null, becomes
// Character with a warning, so only the warning tells "Character" apart from a real "character".
TEST(ResultModel, ItemTypeTextsAreExactLowerCase) {
    const ItemTypeCase cases[] = {
        {"\"character\"", ItemType::Character, false}, {"\"environment\"", ItemType::Environment, false},
        {"\"prop\"", ItemType::Prop, false},           {"\"Character\"", ItemType::Character, true},
        {"\"PROP\"", ItemType::Character, true},       {"\"\"", ItemType::Character, true},
        {"null", ItemType::Character, true},
    };
    for (const auto& c : cases) {
        Engine::LogCapture log;
        // An empty licence object adds no warning of its own, which leaves the item type as the
        // only source of entries.
        EXPECT_EQ(Convert(Item(c.text, "{}")).ItemType(), c.expected) << c.text;
        std::vector<std::string> expected;
        if (c.warns) expected.push_back("Illegal value is included in ItemType.");
        EXPECT_EQ(Warnings(log), expected) << c.text;
    }
}

struct LicenseCase {
    const char* name;
    const char* license;
    // Compared with the text that the loop derives from the converted object's dynamic type.
    const char* kind; // "vrm", "pex" or "none"
    std::vector<std::string> warnings;
};

TEST(ResultModel, LicenceKindAndWarnings) {
    const std::string typeWarning = "Illegal value is included in License Type.";
    // Two non-empty script and model licence types give a Pex licence, even when all the VRM names
    // are present. Otherwise the four VRM usage names must all be there, or there is no licence
    // and no warning. licenseName is not one of those four: leaving it out still gives a VRM
    // licence, with a warning. Each unknown text warns once, so two unknown Pex types log the same
    // message twice.
    const LicenseCase cases[] = {
        {"vrm", VrmLicense, "vrm", {}},
        {"pexWinsOverVrm",
         R"({"allowedUserName":"Everyone","violentUsageName":"Allow","sexualUsageName":"Allow","commercialUsageName":"Allow",)"
         R"("licenseName":"CC0","modelDataLicenseType":"CC_BY_SA","scriptLicenseType":"Other"})",
         "pex",
         {}},
        {"pexUnknownTypesWarnInOrder",
         R"({"modelDataLicenseType":"x","scriptLicenseType":"y"})",
         "pex",
         {typeWarning, typeWarning}},
        {"scriptTypeEmptyFallsToVrmRules", R"({"modelDataLicenseType":"CC0","scriptLicenseType":""})", "none", {}},
        {"oneVrmNameMissing",
         R"({"allowedUserName":"Everyone","violentUsageName":"Allow","sexualUsageName":"Allow","licenseName":"CC0"})",
         "none",
         {}},
        {"licenseNameAbsent",
         R"({"allowedUserName":"Everyone","violentUsageName":"Allow","sexualUsageName":"Allow","commercialUsageName":"Allow"})",
         "vrm",
         {typeWarning}},
        {"caseSensitiveLicence",
         R"({"allowedUserName":"Everyone","violentUsageName":"Allow","sexualUsageName":"Allow","commercialUsageName":"Allow","licenseName":"cc_by"})",
         "vrm",
         {typeWarning}},
        {"everyVrmFieldUnknown",
         R"({"allowedUserName":"all","violentUsageName":"allow","sexualUsageName":"yes","commercialUsageName":"no","licenseName":"CC_BY"})",
         "vrm",
         {"Illegal value is included in Allowed User License.", "Illegal value is included in Violent Usage License.",
          "Illegal value is included in Sexual Usage License.",
          "Illegal value is included in Commercial Usage License."}},
        {"licenseNull", "null", "none", {}},
    };
    for (const auto& c : cases) {
        Engine::LogCapture log;
        ItemMetadata item = Convert(Item("\"character\"", c.license));
        const ItemLicenseMetadata* meta = item.LicenseMetadata().get();
        // Any licence that is not Pex is reported as "vrm" here; the exact VRM type is checked in
        // the item tests that cast to it.
        std::string kind = !meta ? "none" : dynamic_cast<const PexLicenseMetadata*>(meta) != nullptr ? "pex" : "vrm";
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(Warnings(log), c.warnings) << c.name;
    }
}

TEST(ResultModel, UnknownUsageFallsBackWhileTheOtherFieldsStillConvert) {
    Engine::LogCapture log;
    auto item = Convert(Item(
        "\"character\"", R"({"allowedUserName":"ExplicitlyLicensedPerson","violentUsageName":"allow",)"
                         R"("sexualUsageName":"Allow","commercialUsageName":"Allow","licenseName":"CC_BY_NC_ND"})"));
    auto* vrm = dynamic_cast<const VrmLicenseMetadata*>(item.LicenseMetadata().get());
    ASSERT_NE(vrm, nullptr);
    EXPECT_EQ(vrm->AllowedUser(), AllowedUser::ExplicitlyLicensedPerson);
    // "allow" differs from "Allow" only in case, yet it counts as unknown and falls back to
    // Disallow, the restrictive choice. The neighbouring fields keep their own values.
    EXPECT_EQ(vrm->ViolentUsage(), ViolentUsage::Disallow);
    EXPECT_EQ(vrm->SexualUsage(), SexualUsage::Allow);
    EXPECT_EQ(vrm->LicenseType(), LicenseType::CC_BY_NC_ND);
    // Checked before the second conversion, so the list covers the VRM item only.
    EXPECT_EQ(Warnings(log), std::vector<std::string>{"Illegal value is included in Violent Usage License."});

    auto pex =
        Convert(Item("\"prop\"", R"({"modelDataLicenseType":"CC_BY_NC_SA","modelDataOtherLicenseUrl":"m",)"
                                 R"("scriptLicenseType":"Redistribution_Prohibited","scriptOtherLicenseUrl":"s"})"));
    auto* p = dynamic_cast<const PexLicenseMetadata*>(pex.LicenseMetadata().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ModelDataLicenseType(), LicenseType::CC_BY_NC_SA);
    EXPECT_EQ(p->ModelDataOtherLicenseUrl(), "m");
    EXPECT_EQ(p->ScriptLicenseType(), LicenseType::Redistribution_Prohibited);
    EXPECT_EQ(p->ScriptOtherLicenseUrl(), "s");
}

struct CreatedAtCase {
    const char* text;
    DateTimeKind kind;
    // For a text with a zone this is the instant in UTC; without one it is the written time taken
    // as it stands.
    DateTime::TimePoint value;
};

TEST(ResultModel, CreatedAtHonoursTheZoneDesignator) {
    using date::sys_days;
    // Midnight of the tested date, from which the expected values are written as offsets.
    // 07:08:09+09:00 is 22:08:09 UTC on the day before, hence day - 2h + 8min + 9s; 07:08:09-0130
    // is 08:38:09 UTC.
    const auto day = sys_days(date::May / 6 / 2023);
    // The designator alone decides the kind: Z gives Utc, a numeric offset gives Local even when
    // it is +00:00, and no designator gives Unspecified. Fractions of different lengths are scaled
    // by position, so .1234567 is 123456700 ns.
    const CreatedAtCase cases[] = {
        {"2023-05-06T07:08:09Z", DateTimeKind::Utc, day + 7h + 8min + 9s},
        {"2023-05-06T07:08:09.25Z", DateTimeKind::Utc, day + 7h + 8min + 9s + 250ms},
        {"2023-05-06T07:08:09.1234567Z", DateTimeKind::Utc, day + 7h + 8min + 9s + 123456700ns},
        {"2023-05-06T07:08:09+09:00", DateTimeKind::Local, day - 2h + 8min + 9s},
        {"2023-05-06T07:08:09-0130", DateTimeKind::Local, day + 8h + 38min + 9s},
        {"2023-05-06T07:08:09.5+00:00", DateTimeKind::Local, day + 7h + 8min + 9s + 500ms},
        {"2023-05-06T07:08:09", DateTimeKind::Unspecified, day + 7h + 8min + 9s},
        {"2023-05-06 07:08:09", DateTimeKind::Unspecified, day + 7h + 8min + 9s},
        {"2023-05-06", DateTimeKind::Unspecified, day},
    };
    for (const auto& c : cases) {
        auto item = Convert(Item("\"character\"", "{}", std::string("\"") + c.text + "\""));
        EXPECT_EQ(item.CreatedAt().Kind(), c.kind) << c.text;
        EXPECT_EQ(item.CreatedAt().Value(), c.value) << c.text;
    }
    for (const char* bad : {"\"\"", "null", "\"yesterday\"", "\"2023-13-01T00:00:00Z\"", "\"2023-05-06T07:08:09Zjunk\"",
                            "\"2023-05-06T07:08:09+09:00 x\"", "\"2023-05-06T07:08:ne\"", "\"+2023-05-06\""}) {
        // Text left over after a complete date is refused as well, so the parser has to consume
        // the whole string.
        EXPECT_THROW(Convert(Item("\"character\"", "{}", bad)), DateTimeFormatError) << bad;
    }
    // Well-formed but beyond what the nanosecond clock holds: refused, never wrapped around.
    for (const char* far : {"\"9999-12-31T23:59:59Z\"", "\"2262-04-12T00:00:00Z\"", "\"0001-01-01T00:00:00Z\"",
                            "\"1677-01-01\"", "\"9999-12-31T23:59:59+14:00\""}) {
        // A signed 64-bit count of nanoseconds around 1970 runs from September 1677 to 11 April
        // 2262, so 2262-04-12 is just outside. These dates must raise the range error, which keeps
        // them distinct from malformed text.
        EXPECT_THROW(Convert(Item("\"character\"", "{}", far)), DateTimeRangeError) << far;
    }
    // Together with the next check this shows that dates close to either end are still accepted.
    EXPECT_EQ(Convert(Item("\"character\"", "{}", "\"2261-12-31T23:59:59Z\"")).CreatedAt().Value(),
              date::sys_days(date::December / 31 / 2261) + 23h + 59min + 59s);
    EXPECT_EQ(Convert(Item("\"character\"", "{}", "\"1678-01-01T00:00:00Z\"")).CreatedAt().Value(),
              date::sys_days(date::January / 1 / 1678) + 0s);
}

TEST(ResultModel, TokenLifetimeBecomesAnAbsoluteInstant) {
    // A fixed current time passed to ConvertTo makes the expected expiry exact, with no tolerance
    // for the running clock.
    auto noon = std::chrono::system_clock::time_point(date::sys_days(date::January / 10 / 2024) + 12h);
    auto dto = Engine::JsonMapper::FromJson<OAuthTokensDto>(
        R"({"token_type":"Bearer","expires_in":3600,"access_token":"a","refresh_token":"r"})");
    OAuthTokens tokens = dto.ConvertTo(noon);
    EXPECT_EQ(tokens.ExpiresIn(), noon + 1h);
    EXPECT_EQ(tokens.TokenType(), "Bearer");
    EXPECT_EQ(tokens.AccessToken(), "a");
    EXPECT_EQ(tokens.RefreshToken(), "r");
    dto.expires_in = 0;
    // A lifetime of zero is valid and expires at the very moment of conversion.
    EXPECT_EQ(dto.ConvertTo(noon).ExpiresIn(), noon);

    // Without an argument ConvertTo reads the real clock at some point between this reading and
    // the one in the last check, so the expiry must lie between the two readings plus 60 seconds.
    auto before = std::chrono::system_clock::now();
    dto.expires_in = 60;
    auto converted = dto.ConvertTo().ExpiresIn();
    EXPECT_GE(converted, before + 60s);
    EXPECT_LE(converted, std::chrono::system_clock::now() + 60s);

    // Lifetimes past the clock's ends fail the conversion instead of wrapping into the past.
    for (std::int64_t far : {std::int64_t{9'300'000'000}, std::numeric_limits<std::int64_t>::max(),
                             std::numeric_limits<std::int64_t>::min(), std::int64_t{-11'000'000'000}}) {
        dto.expires_in = far;
        // The nanosecond range ends about 9,223,372,036 seconds from 1970, so 9,300,000,000 does
        // not fit even before the current time is added. For the negative case, noon is
        // 1,704,888,000, and subtracting 11,000,000,000 gives about -9,295,000,000, which is below
        // the lower end.
        EXPECT_THROW(dto.ConvertTo(noon), DateTimeRangeError) << far;
    }
    // 3,153,600,000 seconds, more than a signed 32-bit integer holds, hence the LL. Added to noon
    // it gives 4,858,488,000, well inside the range, so a long but representable lifetime still
    // converts.
    dto.expires_in = 100LL * 365 * 24 * 3600;
    EXPECT_GT(dto.ConvertTo(noon).ExpiresIn(), noon);
}

TEST(ResultModel, ListEnvelopes) {
    auto empty = Engine::JsonMapper::FromJson<ArrayDataDto<UserProfileDto>>(R"({"data": []})");
    EXPECT_TRUE(empty.data.empty());
    // A missing "data" key decodes like an empty list and raises no error, so this result alone
    // cannot tell the two apart.
    auto absent = Engine::JsonMapper::FromJson<ArrayDataDto<UserProfileDto>>(R"({"other": 1})");
    EXPECT_TRUE(absent.data.empty());
    // The first entry carries an unknown key, which is ignored; the second has only a userId, and
    // its absent name converts to an empty string.
    auto two = Engine::JsonMapper::FromJson<ArrayDataDto<UserProfileDto>>(
        R"({"data":[{"userId":12,"name":"A","profileText":"p","icon":"i","isBanned":true,"extra":1},{"userId":34}]})");
    ASSERT_EQ(two.data.size(), 2u);
    UserProfile first = two.data[0].ConvertTo();
    EXPECT_EQ(first.UserId(), 12);
    EXPECT_EQ(first.UserName(), "A");
    EXPECT_EQ(first.ProfileText(), "p");
    EXPECT_EQ(first.IconUri(), "i");
    EXPECT_TRUE(first.IsBanned());
    EXPECT_EQ(two.data[1].ConvertTo().UserName(), "");
}

TEST(ResultModel, DateTimesWriteBackAsIso8601) {
    EXPECT_EQ(DateTime::Parse("2023-05-06T07:08:09Z").ToIsoString(), "2023-05-06T07:08:09Z");
    // Trailing zeros of the fraction are dropped on output, so the written text can differ from
    // the one parsed while the value stays the same.
    EXPECT_EQ(DateTime::Parse("2023-05-06T07:08:09.250Z").ToIsoString(), "2023-05-06T07:08:09.25Z");
    EXPECT_EQ(DateTime::Parse("2023-05-06T07:08:09").ToIsoString(), "2023-05-06T07:08:09");
    DateTime local = DateTime::Parse("2023-05-06T07:08:09+09:00");
    // Only the instant is compared after writing and parsing again, so the test leaves open which
    // offset the text of a Local value carries.
    EXPECT_EQ(DateTime::Parse(local.ToIsoString()).Value(), local.Value()) << local.ToIsoString();
}

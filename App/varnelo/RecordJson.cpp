/*
 * Turns result records into single-line JSON text. Small builders make a JSON value for a profile,
 * licence or item, and the public Of overloads wrap these, singly or in arrays, and pass them to
 * Dump for the final text. The ordered JSON type keeps keys in the order written here, so moving a
 * pair changes the output.
 */
#include "RecordJson.h"

#include "ApiClient/V1/Result/PexLicenseMetadata.h"
#include "ApiClient/V1/Result/VrmLicenseMetadata.h"

#include <date/date.h>
#include <nlohmann/json.hpp>

namespace RecordJson {

namespace {

using Json = nlohmann::ordered_json;

// Uses the enum's number as an index, so the names must stand in enumerator order. Unknown values
// fall back to the number: with three names, 1 gives the second name and 7 gives "7". A negative
// value wraps to a huge index and also ends up as its number.
template <class E, std::size_t N> std::string Name(E value, const std::array<std::string_view, N>& names) {
    auto i = static_cast<std::size_t>(value);
    return i < N ? std::string(names[i]) : std::to_string(static_cast<int>(value));
}

std::string Name(ItemType type) {
    static constexpr std::array<std::string_view, 3> names{"Character", "Environment", "Prop"};
    return Name(type, names);
}
std::string Name(LicenseType type) { return Name(type, LicenseTypeWireTexts); }
std::string Name(AllowedUser user) { return Name(user, AllowedUserWireTexts); }
// A template because the usage fields may have different enum types, all sharing one table of
// texts.
template <class Usage> std::string UsageName(Usage usage) { return Name(usage, UsageWireTexts); }

Json Profile(const UserProfile& p) {
    return Json{{"UserId", p.UserId()},
                {"UserName", p.UserName()},
                {"ProfileText", p.ProfileText()},
                {"IconUri", p.IconUri()},
                {"IsBanned", p.IsBanned()}};
}

// The concrete type decides which keys appear, so readers of the output have to tell the two
// shapes apart by their keys.
Json License(const std::shared_ptr<const ItemLicenseMetadata>& license) {
    if (auto* vrm = dynamic_cast<const VrmLicenseMetadata*>(license.get()))
        return Json{
            {"AllowedUser", Name(vrm->AllowedUser())},         {"ViolentUsage", UsageName(vrm->ViolentUsage())},
            {"SexualUsage", UsageName(vrm->SexualUsage())},    {"CommercialUsage", UsageName(vrm->CommercialUsage())},
            {"OtherPermissionUrl", vrm->OtherPermissionUrl()}, {"LicenseType", Name(vrm->LicenseType())},
            {"OtherLicenseUrl", vrm->OtherLicenseUrl()}};
    if (auto* pex = dynamic_cast<const PexLicenseMetadata*>(license.get()))
        return Json{{"ModelDataLicenseType", Name(pex->ModelDataLicenseType())},
                    {"ModelDataOtherLicenseUrl", pex->ModelDataOtherLicenseUrl()},
                    {"ScriptLicenseType", Name(pex->ScriptLicenseType())},
                    {"ScriptOtherLicenseUrl", pex->ScriptOtherLicenseUrl()}};
    // Reached for a missing licence too, since dynamic_cast of a null pointer gives null. The item
    // then carries "LicenseMetadata": null instead of lacking the key.
    return nullptr;
}

Json Item(const ItemMetadata& i) {
    // Starting from an explicit array makes an item without thumbnails print [] and not null.
    Json thumbnails = Json::array();
    for (const auto& t : i.Thumbnails())
        thumbnails.push_back(
            Json{{"ThumbnailId", t.ThumbnailId()}, {"ThumbnailType", t.ThumbnailType()}, {"Uri", t.Uri()}});
    const auto& client = i.UploadClient();
    // A braced list of pairs that each start with a string is read as an object, so every entry
    // here must keep its key first.
    return Json{{"ItemId", i.ItemId()},
                {"FileId", i.FileId()},
                {"ItemType", Name(i.ItemType())},
                {"Title", i.Title()},
                {"Description", i.Description()},
                {"IconUri", i.IconUri()},
                {"CreatedAt", i.CreatedAt().ToIsoString()},
                {"UploadUserId", i.UploadUserId()},
                {"Size", i.Size()},
                {"Extension", i.Extension()},
                {"LicenseMetadata", License(i.LicenseMetadata())},
                {"Thumbnails", thumbnails},
                {"UploadClient", Json{{"ClientId", client.ClientId()},
                                      {"Name", client.Name()},
                                      {"Developer", client.Developer()},
                                      {"IconUri", client.IconUri()}}},
                {"IsDenied", i.IsDenied()}};
}

// An indent of -1 puts everything on one line, and false leaves non-ASCII characters unescaped.
// The replace handler swaps invalid UTF-8 for U+FFFD; the default handler would throw and lose the
// whole record.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

} // namespace

std::string Of(const UserProfile& profile) { return Dump(Profile(profile)); }

// No profiles gives [], so the output of a list is an array whatever its length.
std::string Of(const std::vector<UserProfile>& profiles) {
    Json all = Json::array();
    for (const auto& p : profiles) all.push_back(Profile(p));
    return Dump(all);
}

std::string Of(const ItemMetadata& item) { return Dump(Item(item)); }

std::string Of(const std::vector<ItemMetadata>& items) {
    Json all = Json::array();
    for (const auto& i : items) all.push_back(Item(i));
    return Dump(all);
}

std::string Of(const ItemBoxCapacity& c) {
    return Dump(Json{{"MaxUploadSize", c.MaxUploadSize()},
                     {"MaxUploadCount", c.MaxUploadCount()},
                     {"CurrentUploadSize", c.CurrentUploadSize()},
                     {"CurrentUploadCount", c.CurrentUploadCount()},
                     {"UploadLimit", c.UploadLimit()}});
}

std::string Of(const PostItemId& id) { return Dump(Json{{"ItemId", id.ItemId()}}); }

std::string Of(const OAuthTokens& tokens) {
    // ExpiresIn is a point in time here, not a duration. It is cut to whole seconds because %T
    // would otherwise print the clock's fractional digits: 12:00:05.9 becomes 12:00:05Z.
    auto expiry = std::chrono::floor<std::chrono::seconds>(tokens.ExpiresIn());
    return Dump(Json{{"TokenType", tokens.TokenType()},
                     {"ExpiresIn", date::format("%FT%TZ", expiry)},
                     {"AccessToken", tokens.AccessToken()},
                     {"RefreshToken", tokens.RefreshToken()}});
}

} // namespace RecordJson

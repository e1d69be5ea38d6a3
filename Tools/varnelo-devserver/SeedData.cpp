/*
 * Fills a new ServiceState with three users and four items, so that it has data before the first
 * request. Seed builds each item's wire record with ItemWire and passes it to AddItem together
 * with the plain bytes, which stores the file encrypted. The records differ on purpose in license
 * form, timestamp form and number of thumbnails, which gives clients several cases to parse.
 * Seeded items are not marked as posted, so they take no room in the item box.
 */
#include "Tools/varnelo-devserver/ServiceState.h"

#include <fstream>
#include <iterator>

namespace VarneloDevServer {

namespace {

// Repeatable filler bytes: each value rises by 13 and wraps at 256. With seed 1 the bytes begin 1,
// 14, 27, and index 20 gives 261, stored as 5. Different seeds keep the files distinguishable.
std::vector<std::uint8_t> Placeholder(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    return bytes;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Seed runs in the ServiceState constructor, so an unreadable avatar stops the state from
    // being created.
    if (!in) throw std::runtime_error("cannot read the avatar " + path.string());
    // istreambuf_iterator reads raw characters; istream_iterator would skip whitespace bytes and
    // damage a binary file.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Json Thumbnail(int id, const char* type, const std::string& src) {
    return Json{{"thumbnailId", id}, {"thumbnailType", type}, {"src", src}};
}

Json Studio() {
    return Json{{"clientId", "varnelo-studio"},
                {"name", "Varnelo Studio"},
                {"developer", "Tessaly"},
                {"icon", "https://img.varnelo.example/clients/studio.png"}};
}

// The file id derives from the item id, as in "lantern" and "file-lantern", and AddItem later
// reads it from this record to store the bytes. Only "character" gets the extension "vrm"; other
// kinds get "glb". The size is stored as an int, the type Capacity reads back.
Json ItemWire(const std::string& id, const char* kind, const char* title, const char* createdAt, int owner,
              std::size_t size, Json license, Json thumbnails) {
    return Json{{"itemId", id},
                {"fileId", "file-" + id},
                {"itemType", kind},
                {"title", title},
                {"description", std::string("The ") + title + "."},
                {"icon", "https://img.varnelo.example/items/" + id + ".png"},
                {"createdAt", createdAt},
                {"uploadUserId", owner},
                {"size", static_cast<int>(size)},
                {"extension", std::string(kind) == "character" ? "vrm" : "glb"},
                {"license", std::move(license)},
                {"thumbnails", std::move(thumbnails)},
                {"uploadClient", Studio()},
                {"isDenied", false}};
}

} // namespace

// Runs before the object is shared, so users_ is filled without the lock. Do not hold mutex_
// around this body: AddItem and PutFile lock it themselves, and std::mutex is not recursive.
void ServiceState::Seed() {
    users_[1] = {1, "Aiko Varn", "Streams on weekends.", "https://img.varnelo.example/users/1.png", false};
    users_[2] = {2, "Brann Ostel", "Builds props.", "https://img.varnelo.example/users/2.png", false};
    // The one banned user, also with an empty profile text and no items.
    users_[3] = {3, "Corvin Dray", "", "https://img.varnelo.example/users/3.png", true};

    Json vrmLicense{{"allowedUserName", "Everyone"},  {"violentUsageName", "Disallow"}, {"sexualUsageName", "Disallow"},
                    {"commercialUsageName", "Allow"}, {"otherPermissionUrl", ""},       {"licenseName", "CC_BY"},
                    {"otherLicenseUrl", ""}};
    // Props use another set of license fields than characters, with separate terms for model data
    // and script.
    Json pexLicense{{"modelDataLicenseType", "CC_BY_SA"},
                    {"modelDataOtherLicenseUrl", ""},
                    {"scriptLicenseType", "CC0"},
                    {"scriptOtherLicenseUrl", "https://varnelo.example/l/s"}};
    Json ownLicense{{"allowedUserName", "OnlyAuthor"},
                    {"violentUsageName", "Disallow"},
                    {"sexualUsageName", "Disallow"},
                    {"commercialUsageName", "Disallow"},
                    {"otherPermissionUrl", "https://varnelo.example/p/brann"},
                    {"licenseName", "Other"},
                    {"otherLicenseUrl", "https://varnelo.example/l/brann"}};

    // An empty path option selects 3000 filler bytes. The size in the record comes from the loaded
    // bytes, so it also fits a custom avatar.
    std::vector<std::uint8_t> avatar = options_.avatar.empty() ? Placeholder(3000, 1) : ReadFile(options_.avatar);
    AddItem(ItemWire("aiko-avatar", "character", "Aiko (sample avatar)", "2024-04-01T09:30:00Z", 1, avatar.size(),
                     vrmLicense,
                     Json::array({Thumbnail(11, "front", "https://img.varnelo.example/t/11.png"),
                                  Thumbnail(12, "side", "https://img.varnelo.example/t/12.png")})),
            1, avatar);
    // The owner is passed twice, once for the wire record and once for the ownership checks; both
    // must agree. This timestamp carries an offset: 18:00 at +09:00 is 09:00 UTC.
    auto lantern = Placeholder(2048, 2);
    AddItem(ItemWire("lantern", "prop", "Paper lantern", "2024-04-02T18:00:00+09:00", 1, lantern.size(), pexLicense,
                     Json::array({Thumbnail(21, "front", "https://img.varnelo.example/t/21.png")})),
            1, lantern);
    // Covers an empty license object, an empty thumbnail list and fractional seconds.
    auto garden = Placeholder(4096, 3);
    AddItem(ItemWire("garden", "environment", "Moss garden", "2024-04-03T08:15:30.250Z", 1, garden.size(),
                     Json::object(), Json::array()),
            1, garden);
    // Belongs to user 2, so changes by user 1 are answered with Forbidden. Its timestamp has no
    // zone.
    auto brann = Placeholder(1500, 4);
    AddItem(ItemWire("brann-avatar", "character", "Brann", "2024-03-15T11:00:00", 2, brann.size(), ownLicense,
                     Json::array()),
            2, brann);
}

} // namespace VarneloDevServer

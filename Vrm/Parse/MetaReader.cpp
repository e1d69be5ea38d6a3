/*
 * Copies the VRM meta block, meaning title, author, permissions, licence and thumbnail, into the
 * document. Texts are taken as they are, while permission and licence names go through ParseEnum
 * and the name tables. The textures must be in the document beforehand, because the thumbnail
 * index is checked against them.
 */
#include "Vrm/Parse/TextUtil.h"
#include "Vrm/Parse/VrmExtensionReaders.h"

namespace Vrm {
namespace {

// Matches text against the enumeration's names case-insensitively; unknown texts give the
// restrictive first member.
template <class Enum, std::size_t N> Enum ParseEnum(const std::string& text, const std::string_view (&names)[N]) {
    // The position in the table becomes the enumeration value, so "everyone" matches entry 2 and
    // gives the member with value 2.
    for (std::size_t i = 0; i < N; ++i)
        if (EqualsIgnoreCase(text, names[i])) return static_cast<Enum>(i);
    return static_cast<Enum>(0);
}

// The order of these tables must follow the enumerations' values; inserting or moving a name in
// one place alone would silently change the permission read.
constexpr std::string_view AllowedUserNames[] = {"OnlyAuthor", "ExplicitlyLicensedPerson", "Everyone"};
constexpr std::string_view UsageNames[] = {"Disallow", "Allow"};
constexpr std::string_view LicenseNames[] = {"Redistribution_Prohibited",
                                             "CC0",
                                             "CC_BY",
                                             "CC_BY_NC",
                                             "CC_BY_SA",
                                             "CC_BY_NC_SA",
                                             "CC_BY_ND",
                                             "CC_BY_NC_ND",
                                             "Other"};

} // namespace

void ReadMeta(JsonNode meta, VrmDocument& document) {
    VrmMeta& m = document.meta;
    m.title = meta["title"].String();
    m.version = meta["version"].String();
    m.author = meta["author"].String();
    m.contactInformation = meta["contactInformation"].String();
    m.reference = meta["reference"].String();
    m.otherPermissionUrl = meta["otherPermissionUrl"].String();
    m.otherLicenseUrl = meta["otherLicenseUrl"].String();
    m.allowedUser = ParseEnum<AllowedUser>(meta["allowedUserName"].String(), AllowedUserNames);
    // The double s in "Ussage" is how VRM 0.x spells these keys. With the usual spelling the
    // lookup would miss them.
    m.violentUsage = ParseEnum<UsagePermission>(meta["violentUssageName"].String(), UsageNames);
    m.sexualUsage = ParseEnum<UsagePermission>(meta["sexualUssageName"].String(), UsageNames);
    m.commercialUsage = ParseEnum<UsagePermission>(meta["commercialUssageName"].String(), UsageNames);
    m.license = ParseEnum<LicenseName>(meta["licenseName"].String(), LicenseNames);

    const int texture = meta["texture"].Int(-1);
    if (texture >= 0 && std::size_t(texture) < document.textures.size()) {
        // An absent index (-1) passes silently, while any other index out of range leaves the
        // thumbnail unset here and adds a warning.
        m.thumbnailTexture = texture;
    } else if (texture != -1) {
        document.warnings.push_back("meta: thumbnail texture " + std::to_string(texture) + " does not exist");
    }
}

} // namespace Vrm

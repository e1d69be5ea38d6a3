/*
 * Reads the VRM 1.0 meta object into the document's meta record in two forms. The exact terms go
 * into a VrmLicense, and a coarser VRM 0.x view is then derived from it, so the two agree. Lists
 * of authors and references are likewise kept whole and also joined into single texts. The
 * thumbnail is checked against the images and textures, which must already be loaded.
 */
#include "Vrm/Parse/Vrm1ExtensionReaders.h"

namespace Vrm {

namespace {

// VRM 1.0 enumerations are exact camelCase; anything else gives the restrictive first member.
template <class Enum, std::size_t N> Enum ParseEnum(const std::string& text, const std::string_view (&names)[N]) {
    // The position of the text becomes the enum value, so each name list below must keep the order
    // of its enum's members: "everyone" stands at index 2 and yields the value 2.
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i]) return static_cast<Enum>(i);
    return static_cast<Enum>(0);
}

constexpr std::string_view PermissionNames[] = {"onlyAuthor", "onlySeparatelyLicensedPerson", "everyone"};
constexpr std::string_view CommercialNames[] = {"personalNonProfit", "personalProfit", "corporation"};
constexpr std::string_view CreditNames[] = {"required", "unnecessary"};
constexpr std::string_view ModificationNames[] = {"prohibited", "allowModification", "allowModificationRedistribution"};

// Entries that are not strings are left out, so the result can be shorter than the list.
std::vector<std::string> Strings(JsonNode list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (list.At(i).IsString()) out.push_back(list.At(i).String());
    return out;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    // The separator is added only once there is text before it: "A" and "B" give "A, B", and an
    // empty list gives an empty text.
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

UsagePermission Allowed(bool allowed) { return allowed ? UsagePermission::Allow : UsagePermission::Disallow; }

} // namespace

void ReadVrm1Meta(JsonNode meta, VrmDocument& document) {
    VrmMeta& m = document.meta;
    m.title = meta["name"].String();
    m.version = meta["version"].String();
    m.authors = Strings(meta["authors"]);
    m.author = Joined(m.authors);
    m.contactInformation = meta["contactInformation"].String();
    m.references = Strings(meta["references"]);
    m.reference = Joined(m.references);
    m.otherLicenseUrl = meta["otherLicenseUrl"].String();
    if (m.title.empty()) document.warnings.push_back("meta: the avatar has no name");
    if (m.authors.empty()) document.warnings.push_back("meta: the avatar names no author");

    VrmLicense l;
    l.licenseUrl = meta["licenseUrl"].String();
    l.copyrightInformation = meta["copyrightInformation"].String();
    l.thirdPartyLicenses = meta["thirdPartyLicenses"].String();
    l.avatarPermission = ParseEnum<AvatarPermission>(meta["avatarPermission"].String(), PermissionNames);
    // A permission the file does not state counts as refused, here and for the other flags.
    l.allowExcessivelyViolentUsage = meta["allowExcessivelyViolentUsage"].Bool(false);
    l.allowExcessivelySexualUsage = meta["allowExcessivelySexualUsage"].Bool(false);
    l.commercialUsage = ParseEnum<CommercialUsage>(meta["commercialUsage"].String(), CommercialNames);
    l.allowPoliticalOrReligiousUsage = meta["allowPoliticalOrReligiousUsage"].Bool(false);
    l.allowAntisocialOrHateUsage = meta["allowAntisocialOrHateUsage"].Bool(false);
    l.creditNotation = ParseEnum<CreditNotation>(meta["creditNotation"].String(), CreditNames);
    l.allowRedistribution = meta["allowRedistribution"].Bool(false);
    l.modification = ParseEnum<Modification>(meta["modification"].String(), ModificationNames);

    // The VRM 0.x view of the same terms, for readers that know only those.
    m.allowedUser = static_cast<AllowedUser>(l.avatarPermission);
    m.violentUsage = Allowed(l.allowExcessivelyViolentUsage);
    m.sexualUsage = Allowed(l.allowExcessivelySexualUsage);
    // Three levels shrink to two: personalProfit and corporation both give Allow. An unknown text
    // was already parsed as the first level and so gives Disallow.
    m.commercialUsage = Allowed(l.commercialUsage != CommercialUsage::PersonalNonProfit);
    m.license = LicenseName::Other;
    // Moved last, since the lines above still read from it.
    m.license1 = std::move(l);

    const int image = meta["thumbnailImage"].Int(-1);
    if (image >= 0 && std::size_t(image) < document.images.size()) {
        m.thumbnailImage = image;
        // The file names an image, so the first texture that uses it is looked up as well. If none
        // does, thumbnailImage is still set and thumbnailTexture keeps its default.
        for (std::size_t t = 0; t < document.textures.size(); ++t)
            if (document.textures[t].image == image) {
                m.thumbnailTexture = int(t);
                break;
            }
    } else if (meta["thumbnailImage"].IsPresent()) {
        // Reached only when the field is there but unusable; a file without a thumbnail gets no
        // warning.
        document.warnings.push_back("meta: thumbnail image " + std::to_string(image) + " does not exist");
    }
}

} // namespace Vrm

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Vrm {

enum class AllowedUser { OnlyAuthor, ExplicitlyLicensedPerson, Everyone };

enum class UsagePermission { Disallow, Allow };

enum class LicenseName {
    RedistributionProhibited,
    CC0,
    CC_BY,
    CC_BY_NC,
    CC_BY_SA,
    CC_BY_NC_SA,
    CC_BY_ND,
    CC_BY_NC_ND,
    Other,
};

enum class AvatarPermission { OnlyAuthor, OnlySeparatelyLicensedPerson, Everyone };
enum class CommercialUsage { PersonalNonProfit, PersonalProfit, Corporation };
enum class CreditNotation { Required, Unnecessary };
enum class Modification { Prohibited, AllowModification, AllowModificationRedistribution };

// The licence terms only VRM 1.0 states (it names the licence by URL).
struct VrmLicense {
    std::string licenseUrl;
    std::string copyrightInformation;
    std::string thirdPartyLicenses;
    AvatarPermission avatarPermission = AvatarPermission::OnlyAuthor;
    bool allowExcessivelyViolentUsage = false;
    bool allowExcessivelySexualUsage = false;
    CommercialUsage commercialUsage = CommercialUsage::PersonalNonProfit;
    bool allowPoliticalOrReligiousUsage = false;
    bool allowAntisocialOrHateUsage = false;
    CreditNotation creditNotation = CreditNotation::Required;
    bool allowRedistribution = false;
    Modification modification = Modification::Prohibited;
};

// Unknown or missing permissions fall back to the restrictive value. A VRM 1.0 file fills the
// VRM 0.x fields it has a counterpart for (name as title, authors joined as author, ...) and
// keeps the rest in `license`.
struct VrmMeta {
    std::string title;
    std::string version;
    std::string author;
    std::string contactInformation;
    std::string reference;
    int thumbnailTexture = -1; // index into VrmDocument::textures
    AllowedUser allowedUser = AllowedUser::OnlyAuthor;
    UsagePermission violentUsage = UsagePermission::Disallow;
    UsagePermission sexualUsage = UsagePermission::Disallow;
    UsagePermission commercialUsage = UsagePermission::Disallow;
    std::string otherPermissionUrl;
    LicenseName license = LicenseName::RedistributionProhibited;
    std::string otherLicenseUrl;

    std::vector<std::string> authors;    // VRM 1.0: at least one
    std::vector<std::string> references; // VRM 1.0
    int thumbnailImage = -1;             // VRM 1.0: index into VrmDocument::images
    std::optional<VrmLicense> license1;  // VRM 1.0 only
};

} // namespace Vrm

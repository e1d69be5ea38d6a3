#pragma once

#include <string>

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

// Unknown or missing permissions fall back to the restrictive value.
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
};

} // namespace Vrm

/*
 * Combines an avatar's four permission choices with a licence kind and two URL texts in one
 * immutable value. The constructor stores everything as given, and the accessors return it without
 * deriving one part from another.
 */
#pragma once

#include "ApiClient/V1/Result/ItemLicenseMetadata.h"
#include "ApiClient/V1/Result/LicenseType.h"
#include "ApiClient/V1/Result/UsageLicenses.h"

#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The licence of an avatar item.
class VrmLicenseMetadata final : public ItemLicenseMetadata {
public:
    // The V1:: prefix is needed because accessors such as AllowedUser() and LicenseType() share
    // their names with the enumerations and hide them inside the class.
    VrmLicenseMetadata(V1::AllowedUser allowedUser, V1::ViolentUsage violentUsage, V1::SexualUsage sexualUsage,
                       V1::CommercialUsage commercialUsage, std::string otherPermissionUrl, V1::LicenseType licenseType,
                       std::string otherLicenseUrl)
        : allowedUser_(allowedUser), violentUsage_(violentUsage), sexualUsage_(sexualUsage),
          commercialUsage_(commercialUsage), otherPermissionUrl_(std::move(otherPermissionUrl)),
          licenseType_(licenseType), otherLicenseUrl_(std::move(otherLicenseUrl)) {}

    V1::AllowedUser AllowedUser() const { return allowedUser_; }
    V1::ViolentUsage ViolentUsage() const { return violentUsage_; }
    V1::SexualUsage SexualUsage() const { return sexualUsage_; }
    V1::CommercialUsage CommercialUsage() const { return commercialUsage_; }
    // Belongs to the permission choices above, whereas OtherLicenseUrl() goes with the licence
    // kind; the two strings have the same type and are easily confused.
    const std::string& OtherPermissionUrl() const { return otherPermissionUrl_; }
    V1::LicenseType LicenseType() const { return licenseType_; }
    const std::string& OtherLicenseUrl() const { return otherLicenseUrl_; }

private:
    V1::AllowedUser allowedUser_;
    V1::ViolentUsage violentUsage_;
    V1::SexualUsage sexualUsage_;
    V1::CommercialUsage commercialUsage_;
    std::string otherPermissionUrl_;
    V1::LicenseType licenseType_;
    std::string otherLicenseUrl_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

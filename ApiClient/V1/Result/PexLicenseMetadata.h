/*
 * Keeps two independent licence choices in one immutable value, each a licence kind with a URL
 * text beside it. The constructor sets all four members and the accessors only read them.
 */
#pragma once

#include "ApiClient/V1/Result/ItemLicenseMetadata.h"
#include "ApiClient/V1/Result/LicenseType.h"

#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The licence of an interaction item: model data and script are licensed apart.
class PexLicenseMetadata final : public ItemLicenseMetadata {
public:
    // There is no default constructor, so both licence kinds are always given explicitly. Kind and
    // URL are stored as passed, without checking that they fit each other.
    PexLicenseMetadata(LicenseType modelDataLicenseType, std::string modelDataOtherLicenseUrl,
                       LicenseType scriptLicenseType, std::string scriptOtherLicenseUrl)
        : modelDataLicenseType_(modelDataLicenseType), modelDataOtherLicenseUrl_(std::move(modelDataOtherLicenseUrl)),
          scriptLicenseType_(scriptLicenseType), scriptOtherLicenseUrl_(std::move(scriptOtherLicenseUrl)) {}

    LicenseType ModelDataLicenseType() const { return modelDataLicenseType_; }
    // Returns a reference into this object, so it must not outlive the licence; copy the string to
    // keep it longer.
    const std::string& ModelDataOtherLicenseUrl() const { return modelDataOtherLicenseUrl_; }
    LicenseType ScriptLicenseType() const { return scriptLicenseType_; }
    const std::string& ScriptOtherLicenseUrl() const { return scriptOtherLicenseUrl_; }

private:
    LicenseType modelDataLicenseType_;
    std::string modelDataOtherLicenseUrl_;
    LicenseType scriptLicenseType_;
    std::string scriptOtherLicenseUrl_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

/*
 * Chooses the kind of licence from which texts are non-empty, then turns each text into an enum
 * value. The helpers share one pattern: look the text up in a table, and on a miss log a warning
 * and return a restrictive value instead of failing. An unknown text therefore never stops the
 * conversion of an item.
 */
#include "ApiClient/V1/Result/ItemLicenseMetadataDto.h"

#include "ApiClient/V1/Result/EnumNames.h"
#include "ApiClient/V1/Result/PexLicenseMetadata.h"
#include "ApiClient/V1/Result/VrmLicenseMetadata.h"
#include "Engine/Core/Log.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

LicenseType ItemLicenseMetadataDto::ConvertLiceneType(const std::string& license) {
    if (auto found = Detail::FindWireText<LicenseType>(LicenseTypeWireTexts, license)) return *found;
    Engine::Log::Warning("Illegal value is included in License Type.");
    return LicenseType::Redistribution_Prohibited;
}

AllowedUser ItemLicenseMetadataDto::ConvertAllowedUser(const std::string& name) {
    if (auto found = Detail::FindWireText<AllowedUser>(AllowedUserWireTexts, name)) return *found;
    Engine::Log::Warning("Illegal value is included in Allowed User License.");
    return AllowedUser::OnlyAuthor;
}

// One text table serves the three usage enumerations. FindWireText casts the index it finds, so a
// text at index 1 becomes the member with value 1 in each of them; their members must keep the
// table's order.
template <class Usage> Usage ItemLicenseMetadataDto::ConvertUsage(const std::string& name, const char* warning) {
    if (auto found = Detail::FindWireText<Usage>(UsageWireTexts, name)) return *found;
    Engine::Log::Warning(warning);
    return Usage::Disallow;
}

std::shared_ptr<const ItemLicenseMetadata> ItemLicenseMetadataDto::ConvertTo() const {
    // Tested first, so these two types win even when the permission names are given too. With only
    // one of them set, the check below decides.
    if (!modelDataLicenseType.empty() && !scriptLicenseType.empty()) {
        LicenseType modelData = ConvertLiceneType(modelDataLicenseType);
        LicenseType script = ConvertLiceneType(scriptLicenseType);
        return std::make_shared<PexLicenseMetadata>(modelData, modelDataOtherLicenseUrl, script, scriptOtherLicenseUrl);
    }
    if (allowedUserName.empty() || violentUsageName.empty() || sexualUsageName.empty() || commercialUsageName.empty())
        return nullptr;
    // Parsed one after the other so the warnings come in field order.
    AllowedUser allowedUser = ConvertAllowedUser(allowedUserName);
    auto violent = ConvertUsage<ViolentUsage>(violentUsageName, "Illegal value is included in Violent Usage License.");
    auto sexual = ConvertUsage<SexualUsage>(sexualUsageName, "Illegal value is included in Sexual Usage License.");
    auto commercial =
        ConvertUsage<CommercialUsage>(commercialUsageName, "Illegal value is included in Commercial Usage License.");
    // licenseName is not among the texts required above, so an empty one is looked up like any
    // other.
    LicenseType licenseType = ConvertLiceneType(licenseName);
    return std::make_shared<VrmLicenseMetadata>(allowedUser, violent, sexual, commercial, otherPermissionUrl,
                                                licenseType, otherLicenseUrl);
}

} // namespace Tessaly::Varnelo::ApiClient::V1

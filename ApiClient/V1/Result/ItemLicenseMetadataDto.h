/*
 * Carries the licence texts of one item from JSON to a typed licence object. JsonFields ties the
 * keys to the string members, ConvertTo decides from them which licence to build, and the private
 * helpers translate single texts into enum values. The members are plain strings, so whether a
 * text was given is judged by its being non-empty.
 */
#pragma once

#include "ApiClient/V1/Result/IDtoConvertible.h"
#include "ApiClient/V1/Result/ItemLicenseMetadata.h"
#include "ApiClient/V1/Result/LicenseType.h"
#include "ApiClient/V1/Result/UsageLicenses.h"
#include "Engine/Json/JsonMapper.h"

#include <memory>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The licence texts of an item. Converts to a PexLicenseMetadata when both interaction-item
// types are given, else to a VrmLicenseMetadata when the four permission names are given, else
// to none (nullptr). Unknown texts are logged as warnings and read as the first member.
struct ItemLicenseMetadataDto : IDtoConvertible<std::shared_ptr<const ItemLicenseMetadata>> {
    // These four are needed together: if one is empty, no VrmLicenseMetadata is built.
    std::string allowedUserName;
    std::string violentUsageName;
    std::string sexualUsageName;
    std::string commercialUsageName;
    // The URLs are copied as they stand and play no part in choosing the licence kind.
    std::string otherPermissionUrl;
    std::string licenseName;
    std::string otherLicenseUrl;
    // Counts only together with scriptLicenseType.
    std::string modelDataLicenseType;
    std::string modelDataOtherLicenseUrl;
    std::string scriptLicenseType;
    std::string scriptOtherLicenseUrl;

    std::shared_ptr<const ItemLicenseMetadata> ConvertTo() const override;

    // A text added above needs an entry here too, or the mapper gets no member pointer for it.
    static constexpr auto JsonFields() {
        using D = ItemLicenseMetadataDto;
        return std::make_tuple(Engine::JsonField("allowedUserName", &D::allowedUserName),
                               Engine::JsonField("violentUsageName", &D::violentUsageName),
                               Engine::JsonField("sexualUsageName", &D::sexualUsageName),
                               Engine::JsonField("commercialUsageName", &D::commercialUsageName),
                               Engine::JsonField("otherPermissionUrl", &D::otherPermissionUrl),
                               Engine::JsonField("licenseName", &D::licenseName),
                               Engine::JsonField("otherLicenseUrl", &D::otherLicenseUrl),
                               Engine::JsonField("modelDataLicenseType", &D::modelDataLicenseType),
                               Engine::JsonField("modelDataOtherLicenseUrl", &D::modelDataOtherLicenseUrl),
                               Engine::JsonField("scriptLicenseType", &D::scriptLicenseType),
                               Engine::JsonField("scriptOtherLicenseUrl", &D::scriptOtherLicenseUrl));
    }

private:
    static LicenseType ConvertLiceneType(const std::string& license);
    static AllowedUser ConvertAllowedUser(const std::string& name);
    // Defined in the .cpp file, so it can be instantiated only there. Usage must have a member
    // named Disallow.
    template <class Usage> static Usage ConvertUsage(const std::string& name, const char* warning);
};

} // namespace Tessaly::Varnelo::ApiClient::V1

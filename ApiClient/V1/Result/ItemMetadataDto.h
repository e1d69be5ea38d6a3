/*
 * Holds an item in the shape of its JSON answer, together with the table that ties keys to
 * members. The mapper fills the members through JsonFields, nested licence, thumbnail and client
 * records included, and ConvertTo then yields an ItemMetadata. Item kind and creation time stay
 * plain text in this record, so turning them into typed values is left to the conversion, not to
 * the JSON reading.
 */
#pragma once

#include "ApiClient/V1/Result/IDtoConvertible.h"
#include "ApiClient/V1/Result/ItemLicenseMetadataDto.h"
#include "ApiClient/V1/Result/ItemMetadata.h"
#include "ApiClient/V1/Result/ThumbnailMetadataDto.h"
#include "ApiClient/V1/Result/UploadClientDto.h"
#include "Engine/Json/JsonMapper.h"

#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

// An item as the service sends it. An absent "thumbnails" key reads as an empty list; an absent or
// unreadable "createdAt" fails the conversion (DateTimeFormatError).
struct ItemMetadataDto : IDtoConvertible<ItemMetadata> {
    std::string itemId;
    std::string fileId;
    std::string itemType;
    std::string title;
    std::string description;
    std::string icon;
    std::string createdAt;
    // The number and flag members carry initialisers because a default-made record would otherwise
    // hold indeterminate values; the strings start empty by themselves.
    std::int32_t uploadUserId = 0;
    std::int32_t size = 0;
    std::string extension;
    ItemLicenseMetadataDto license;
    std::vector<ThumbnailMetadataDto> thumbnails;
    UploadClientDto uploadClient;
    bool isDenied = false;

    ItemMetadata ConvertTo() const override;

    static constexpr auto JsonFields() {
        using D = ItemMetadataDto;
        // A member that is not paired with a key here is never reached through this table, so a
        // new field needs both its declaration and its entry. The member pointer also carries the
        // C++ type of the value.
        return std::make_tuple(
            Engine::JsonField("itemId", &D::itemId), Engine::JsonField("fileId", &D::fileId),
            Engine::JsonField("itemType", &D::itemType), Engine::JsonField("title", &D::title),
            Engine::JsonField("description", &D::description), Engine::JsonField("icon", &D::icon),
            Engine::JsonField("createdAt", &D::createdAt), Engine::JsonField("uploadUserId", &D::uploadUserId),
            Engine::JsonField("size", &D::size), Engine::JsonField("extension", &D::extension),
            Engine::JsonField("license", &D::license), Engine::JsonField("thumbnails", &D::thumbnails),
            Engine::JsonField("uploadClient", &D::uploadClient), Engine::JsonField("isDenied", &D::isDenied));
    }

private:
    static V1::ItemType ConvertItemType(const std::string& text);
};

} // namespace Tessaly::Varnelo::ApiClient::V1

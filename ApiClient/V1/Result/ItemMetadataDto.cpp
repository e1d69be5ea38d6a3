/*
 * Converts a decoded item into an ItemMetadata, part by part. An unknown type text only causes a
 * warning, while an unreadable date throws and yields no item.
 */
#include "ApiClient/V1/Result/ItemMetadataDto.h"

#include "Engine/Core/Log.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

V1::ItemType ItemMetadataDto::ConvertItemType(const std::string& text) {
    if (auto found = FindItemType(text)) return *found;
    Engine::Log::Warning("Illegal value is included in ItemType.");
    return V1::ItemType::Character;
}

ItemMetadata ItemMetadataDto::ConvertTo() const {
    auto licenseMetadata = license.ConvertTo();
    std::vector<ThumbnailMetadata> converted;
    converted.reserve(thumbnails.size());
    for (const auto& thumbnail : thumbnails) converted.push_back(thumbnail.ConvertTo());
    DateTime created;
    try {
        // An empty createdAt fails too, with the message: createdAt: not an ISO 8601 date-time:
        // "". A DateTimeRangeError is not derived from DateTimeFormatError, so it passes through
        // without the prefix.
        created = DateTime::Parse(createdAt);
    } catch (const DateTimeFormatError& e) {
        throw DateTimeFormatError(std::string("createdAt: ") + e.what());
    }
    V1::ItemType kind = ConvertItemType(itemType);
    V1::UploadClient client = uploadClient.ConvertTo();
    // The record is const here, so its own strings are copied; only the locals built above are
    // moved.
    return ItemMetadata(itemId, fileId, kind, title, description, icon, created, uploadUserId, size, extension,
                        std::move(licenseMetadata), std::move(converted), std::move(client), isDenied);
}

} // namespace Tessaly::Varnelo::ApiClient::V1

/*
 * Builds a complete item from its parts in one step; the class offers no other way to set them
 * singly.
 */
#include "ApiClient/V1/Result/ItemMetadata.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

// Strings and lists are taken by value and moved, so temporaries are not copied. uploadUserId and
// size are neighbours of the same type, so swapped arguments would still compile.
ItemMetadata::ItemMetadata(std::string itemId, std::string fileId, V1::ItemType itemType, std::string title,
                           std::string description, std::string iconUri, DateTime createdAt, std::int32_t uploadUserId,
                           std::int32_t size, std::string extension,
                           std::shared_ptr<const ItemLicenseMetadata> licenseMetadata,
                           std::vector<ThumbnailMetadata> thumbnails, V1::UploadClient uploadClient, bool isDenied)
    : itemId_(std::move(itemId)), fileId_(std::move(fileId)), itemType_(itemType), title_(std::move(title)),
      description_(std::move(description)), iconUri_(std::move(iconUri)), createdAt_(createdAt),
      uploadUserId_(uploadUserId), size_(size), extension_(std::move(extension)),
      licenseMetadata_(std::move(licenseMetadata)), thumbnails_(std::move(thumbnails)),
      uploadClient_(std::move(uploadClient)), isDenied_(isDenied) {}

} // namespace Tessaly::Varnelo::ApiClient::V1

/*
 * Holds the description of one item as a value that is filled by its constructor and then only
 * read. ItemMetadataDto::ConvertTo produces it from the decoded JSON, with texts already turned
 * into enum values and a date. The getters hand out references into the object for strings, lists
 * and nested records, so those references must not outlive the item or be kept across an
 * assignment to it.
 */
#pragma once

#include "ApiClient/V1/Result/DateTime.h"
#include "ApiClient/V1/Result/ItemLicenseMetadata.h"
#include "ApiClient/V1/Result/ItemType.h"
#include "ApiClient/V1/Result/ThumbnailMetadata.h"
#include "ApiClient/V1/Result/UploadClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

// One item of the service. Its parts are immutable, so copies may share the licence metadata.
class ItemMetadata {
public:
    // Gives empty texts, zero numbers, no licence and a creation time of 1970-01-01 of kind
    // Unspecified.
    ItemMetadata() = default;
    ItemMetadata(std::string itemId, std::string fileId, V1::ItemType itemType, std::string title,
                 std::string description, std::string iconUri, DateTime createdAt, std::int32_t uploadUserId,
                 std::int32_t size, std::string extension, std::shared_ptr<const ItemLicenseMetadata> licenseMetadata,
                 std::vector<ThumbnailMetadata> thumbnails, V1::UploadClient uploadClient, bool isDenied);

    const std::string& ItemId() const { return itemId_; }
    // The id the file download takes.
    const std::string& FileId() const { return fileId_; }
    // Inside the class the plain name ItemType means this getter, so the enumeration has to be
    // written V1::ItemType; the same goes for UploadClient.
    V1::ItemType ItemType() const { return itemType_; }
    const std::string& Title() const { return title_; }
    const std::string& Description() const { return description_; }
    const std::string& IconUri() const { return iconUri_; }
    const DateTime& CreatedAt() const { return createdAt_; }
    std::int32_t UploadUserId() const { return uploadUserId_; }
    std::int32_t Size() const { return size_; }
    const std::string& Extension() const { return extension_; }
    // A VrmLicenseMetadata, a PexLicenseMetadata, or nullptr.
    const std::shared_ptr<const ItemLicenseMetadata>& LicenseMetadata() const { return licenseMetadata_; }
    const std::vector<ThumbnailMetadata>& Thumbnails() const { return thumbnails_; }
    const V1::UploadClient& UploadClient() const { return uploadClient_; }
    bool IsDenied() const { return isDenied_; }

private:
    std::string itemId_;
    std::string fileId_;
    // The same value ItemMetadataDto falls back to for an unknown type text.
    V1::ItemType itemType_ = V1::ItemType::Character;
    std::string title_;
    std::string description_;
    std::string iconUri_;
    DateTime createdAt_;
    std::int32_t uploadUserId_ = 0;
    std::int32_t size_ = 0;
    std::string extension_;
    // The pointee is const because several copies of an item can point to it.
    std::shared_ptr<const ItemLicenseMetadata> licenseMetadata_;
    std::vector<ThumbnailMetadata> thumbnails_;
    V1::UploadClient uploadClient_;
    bool isDenied_ = false;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

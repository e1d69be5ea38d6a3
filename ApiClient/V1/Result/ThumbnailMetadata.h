/*
 * Holds a thumbnail's number, type text and address as a value without setters; it changes only by
 * assignment of a whole object.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// One thumbnail picture of an item.
class ThumbnailMetadata {
public:
    ThumbnailMetadata() = default;
    ThumbnailMetadata(std::int32_t thumbnailId, std::string thumbnailType, std::string uri)
        : thumbnailId_(thumbnailId), thumbnailType_(std::move(thumbnailType)), uri_(std::move(uri)) {}

    std::int32_t ThumbnailId() const { return thumbnailId_; }
    const std::string& ThumbnailType() const { return thumbnailType_; }
    // The text is handed out as stored, unparsed, and the reference is valid only while this
    // object lives.
    const std::string& Uri() const { return uri_; }

private:
    std::int32_t thumbnailId_ = 0;
    std::string thumbnailType_;
    std::string uri_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

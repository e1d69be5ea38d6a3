/*
 * Declares the asynchronous operations on item files. Each call returns a shared Callbacks handle
 * at once, and the value or the error arrives through that handle later.
 */
#pragma once

#include "ApiClient/V1/Client/Callbacks.h"
#include "ApiClient/V1/Result/ItemBoxCapacity.h"
#include "ApiClient/V1/Result/ItemType.h"
#include "ApiClient/V1/Result/PostItemId.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

// Item files: download (decrypted), the item box, uploads, updates and deletion.
class IFileApiClient {
public:
    // Virtual, so that an implementation can be destroyed through a pointer to this interface.
    virtual ~IFileApiClient() = default;
    virtual std::shared_ptr<Callbacks<std::vector<std::uint8_t>>> FetchFileAsync(const std::string& fileId) = 0;
    virtual std::shared_ptr<Callbacks<ItemBoxCapacity>> FetchMyItemBoxCapacityAsync() = 0;
    // The handle carries no value: its completion alone reports success. The payload is a span,
    // which views the caller's bytes without owning them.
    virtual std::shared_ptr<Callbacks<>> UpdateItemIconAsync(std::span<const std::uint8_t> payload,
                                                             const std::string& itemId,
                                                             const std::string& fileName) = 0;
    // Unlike the updates, this yields a value, the PostItemId, readable once the handle has
    // completed.
    virtual std::shared_ptr<Callbacks<PostItemId>> PostItemAsync(std::span<const std::uint8_t> payload,
                                                                 const std::string& fileName, ItemType itemType) = 0;
    virtual std::shared_ptr<Callbacks<>>
    UpdateItemAsync(const std::string& itemId, std::span<const std::uint8_t> payload, const std::string& fileName) = 0;
    virtual std::shared_ptr<Callbacks<>> DeleteItemAsync(const std::string& itemId) = 0;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

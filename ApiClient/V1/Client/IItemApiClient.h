/*
 * Declares asynchronous metadata lookups for one item id or a list of ids; the list form delivers
 * its results together in one handle, which completes or fails as a whole.
 */
#pragma once

#include "ApiClient/V1/Client/Callbacks.h"
#include "ApiClient/V1/Result/ItemMetadata.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

// Item metadata by item id.
class IItemApiClient {
public:
    virtual ~IItemApiClient() = default;
    virtual std::shared_ptr<Callbacks<ItemMetadata>> FetchItemMetadataAsync(const std::string& itemId) = 0;
    virtual std::shared_ptr<Callbacks<std::vector<ItemMetadata>>>
    FetchItemMetadataAsync(const std::vector<std::string>& itemIds) = 0;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

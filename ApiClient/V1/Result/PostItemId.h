#pragma once

#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The identifier of a newly uploaded item.
class PostItemId {
public:
    PostItemId() = default;
    explicit PostItemId(std::string itemId) : itemId_(std::move(itemId)) {}

    const std::string& ItemId() const { return itemId_; }

private:
    std::string itemId_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

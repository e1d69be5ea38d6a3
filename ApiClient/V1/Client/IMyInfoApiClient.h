/*
 * Declares asynchronous reads of the current user's profile and items; neither call takes a user
 * id, and each outcome arrives through the Callbacks handle that is returned.
 */
#pragma once

#include "ApiClient/V1/Client/Callbacks.h"
#include "ApiClient/V1/Result/ItemMetadata.h"
#include "ApiClient/V1/Result/UserProfile.h"

#include <memory>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The signed-in user's own profile and items.
class IMyInfoApiClient {
public:
    virtual ~IMyInfoApiClient() = default;
    virtual std::shared_ptr<Callbacks<UserProfile>> FetchMyUserProfileAsync() = 0;
    virtual std::shared_ptr<Callbacks<std::vector<ItemMetadata>>> FetchMyItemsAsync() = 0;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

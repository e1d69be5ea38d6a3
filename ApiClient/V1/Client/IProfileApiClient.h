/*
 * Declares asynchronous profile lookups for one user id or a list of ids; the list form has a
 * single handle, so there is one outcome for the whole list.
 */
#pragma once

#include "ApiClient/V1/Client/Callbacks.h"
#include "ApiClient/V1/Result/UserProfile.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

// Public profiles by user id.
class IProfileApiClient {
public:
    virtual ~IProfileApiClient() = default;
    virtual std::shared_ptr<Callbacks<UserProfile>> FetchUserProfileAsync(const std::string& userId) = 0;
    virtual std::shared_ptr<Callbacks<std::vector<UserProfile>>>
    FetchUserProfileAsync(const std::vector<std::string>& userIds) = 0;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

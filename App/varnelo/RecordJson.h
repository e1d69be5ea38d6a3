#pragma once

#include "ApiClient/V1/Result/ItemBoxCapacity.h"
#include "ApiClient/V1/Result/ItemMetadata.h"
#include "ApiClient/V1/Result/OAuthTokens.h"
#include "ApiClient/V1/Result/PostItemId.h"
#include "ApiClient/V1/Result/UserProfile.h"

#include <string>
#include <vector>

// Result records as one line of JSON with the records' property names; enumerations by member
// name, date-times in ISO 8601.
namespace RecordJson {

using namespace Tessaly::Varnelo::ApiClient::V1;

std::string Of(const UserProfile& profile);
std::string Of(const std::vector<UserProfile>& profiles);
std::string Of(const ItemMetadata& item);
std::string Of(const std::vector<ItemMetadata>& items);
std::string Of(const ItemBoxCapacity& capacity);
std::string Of(const PostItemId& id);
std::string Of(const OAuthTokens& tokens);

} // namespace RecordJson

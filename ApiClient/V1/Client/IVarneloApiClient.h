#pragma once

#include "ApiClient/V1/Client/IFileApiClient.h"
#include "ApiClient/V1/Client/IItemApiClient.h"
#include "ApiClient/V1/Client/IMyInfoApiClient.h"
#include "ApiClient/V1/Client/IProfileApiClient.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

// Every operation of the service's REST client.
class IVarneloApiClient : public IMyInfoApiClient,
                          public IProfileApiClient,
                          public IItemApiClient,
                          public IFileApiClient {};

} // namespace Tessaly::Varnelo::ApiClient::V1

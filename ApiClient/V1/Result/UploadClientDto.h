/*
 * Reads the uploading application's record from JSON by key and copies its texts into an
 * UploadClient.
 */
#pragma once

#include "ApiClient/V1/Result/IDtoConvertible.h"
#include "ApiClient/V1/Result/UploadClient.h"
#include "Engine/Json/JsonMapper.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

struct UploadClientDto : IDtoConvertible<UploadClient> {
    std::string clientId;
    std::string name;
    std::string developer;
    std::string icon;

    // Arguments go by position into a constructor of four strings, so their order matters here,
    // unlike in JsonFields. The wire's `icon` becomes IconUri() of the result.
    UploadClient ConvertTo() const override { return UploadClient(clientId, name, developer, icon); }

    static constexpr auto JsonFields() {
        using D = UploadClientDto;
        return std::make_tuple(Engine::JsonField("clientId", &D::clientId), Engine::JsonField("name", &D::name),
                               Engine::JsonField("developer", &D::developer), Engine::JsonField("icon", &D::icon));
    }
};

} // namespace Tessaly::Varnelo::ApiClient::V1

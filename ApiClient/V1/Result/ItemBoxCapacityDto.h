/*
 * Decodes the quota from JSON into public fields and copies them unchanged, with no range check,
 * into an ItemBoxCapacity.
 */
#pragma once

#include "ApiClient/V1/Result/IDtoConvertible.h"
#include "ApiClient/V1/Result/ItemBoxCapacity.h"
#include "Engine/Json/JsonMapper.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

// The virtual functions of the base keep this from being an aggregate, so it cannot be
// brace-initialised with values; set the fields after default construction.
struct ItemBoxCapacityDto : IDtoConvertible<ItemBoxCapacity> {
    std::int32_t maxUploadSize = 0;
    std::int32_t maxUploadCount = 0;
    std::int32_t currentUploadSize = 0;
    std::int32_t currentUploadCount = 0;
    std::int32_t uploadLimit = 0;

    ItemBoxCapacity ConvertTo() const override {
        // Passed by position: the order must match the constructor's parameters.
        return ItemBoxCapacity(maxUploadSize, maxUploadCount, currentUploadSize, currentUploadCount, uploadLimit);
    }

    static constexpr auto JsonFields() {
        using D = ItemBoxCapacityDto;
        // A new field needs an entry here as well as a place in ConvertTo.
        return std::make_tuple(Engine::JsonField("maxUploadSize", &D::maxUploadSize),
                               Engine::JsonField("maxUploadCount", &D::maxUploadCount),
                               Engine::JsonField("currentUploadSize", &D::currentUploadSize),
                               Engine::JsonField("currentUploadCount", &D::currentUploadCount),
                               Engine::JsonField("uploadLimit", &D::uploadLimit));
    }
};

} // namespace Tessaly::Varnelo::ApiClient::V1

/*
 * Maps one thumbnail entry between its JSON keys and ThumbnailMetadata: the mapper fills the
 * members, then ConvertTo copies them into the result.
 */
#pragma once

#include "ApiClient/V1/Result/IDtoConvertible.h"
#include "ApiClient/V1/Result/ThumbnailMetadata.h"
#include "Engine/Json/JsonMapper.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

struct ThumbnailMetadataDto : IDtoConvertible<ThumbnailMetadata> {
    std::int32_t thumbnailId = 0;
    std::string thumbnailType;
    std::string src;

    // The wire name `src` ends here: its text becomes Uri() of the result. The type stays free
    // text, so an unfamiliar type does not fail this conversion.
    ThumbnailMetadata ConvertTo() const override { return ThumbnailMetadata(thumbnailId, thumbnailType, src); }

    static constexpr auto JsonFields() {
        using D = ThumbnailMetadataDto;
        return std::make_tuple(Engine::JsonField("thumbnailId", &D::thumbnailId),
                               Engine::JsonField("thumbnailType", &D::thumbnailType),
                               Engine::JsonField("src", &D::src));
    }
};

} // namespace Tessaly::Varnelo::ApiClient::V1

/*
 * Reads the "itemId" key of an upload answer and wraps a copy of it as a PostItemId, leaving the
 * record itself unchanged.
 */
#pragma once

#include "ApiClient/V1/Result/IDtoConvertible.h"
#include "ApiClient/V1/Result/PostItemId.h"
#include "Engine/Json/JsonMapper.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

struct PostItemIdDto : IDtoConvertible<PostItemId> {
    std::string itemId;

    PostItemId ConvertTo() const override { return PostItemId(itemId); }

    static constexpr auto JsonFields() { return std::make_tuple(Engine::JsonField("itemId", &PostItemIdDto::itemId)); }
};

} // namespace Tessaly::Varnelo::ApiClient::V1

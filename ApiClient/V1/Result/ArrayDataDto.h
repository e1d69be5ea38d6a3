#pragma once

#include "Engine/Json/JsonMapper.h"

#include <tuple>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The envelope of every list answer: {"data": [ ... ]}. An absent key reads as an empty list.
template <class T> struct ArrayDataDto {
    std::vector<T> data;

    static constexpr auto JsonFields() { return std::make_tuple(Engine::JsonField("data", &ArrayDataDto::data)); }
};

} // namespace Tessaly::Varnelo::ApiClient::V1

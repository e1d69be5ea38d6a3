#pragma once

#include "ApiClient/V1/Result/ArrayDataDto.h"
#include "Engine/Json/JsonMapper.h"

#include <string>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

// Decodes answer bodies into wire records with the engine's JSON mapper. Stateless.
class JsonResultParser {
public:
    // One record. Empty text, JSON null or text that is not JSON throws Engine::JsonError.
    template <class TResult> TResult Parse(const std::string& data) const {
        if (data.empty()) throw Engine::JsonError("the answer has no body to decode");
        Engine::JsonValue value = Engine::JsonValue::Parse(data);
        if (value.IsNull()) throw Engine::JsonError("the answer decodes to nothing (null)");
        TResult record{};
        Engine::JsonMapper::Read(value, record);
        return record;
    }

    // The "data" array of a list answer.
    template <class TResult> std::vector<TResult> ParseToArray(const std::string& data) const {
        return Parse<ArrayDataDto<TResult>>(data).data;
    }
};

} // namespace Tessaly::Varnelo::ApiClient::V1

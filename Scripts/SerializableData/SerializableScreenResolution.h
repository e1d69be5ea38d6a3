#pragma once

#include "Engine/Json/JsonMapper.h"

#include <cstdint>
#include <tuple>

namespace SerializableData {

// The JSON shape of a screen resolution message.
struct SerializableScreenResolution {
    std::int32_t width = 0;
    std::int32_t height = 0;

    static constexpr auto JsonFields() {
        return std::make_tuple(Engine::JsonField("width", &SerializableScreenResolution::width),
                               Engine::JsonField("height", &SerializableScreenResolution::height));
    }
};

} // namespace SerializableData

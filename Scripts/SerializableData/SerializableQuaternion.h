#pragma once

#include "Engine/Json/JsonMapper.h"

#include <tuple>

namespace SerializableData {

// The JSON shape of a head rotation message; maps component for component onto a quaternion.
struct SerializableQuaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    static constexpr auto JsonFields() {
        return std::make_tuple(
            Engine::JsonField("x", &SerializableQuaternion::x), Engine::JsonField("y", &SerializableQuaternion::y),
            Engine::JsonField("z", &SerializableQuaternion::z), Engine::JsonField("w", &SerializableQuaternion::w));
    }
};

} // namespace SerializableData

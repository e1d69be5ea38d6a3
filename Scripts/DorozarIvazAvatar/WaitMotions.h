#pragma once

#include "Scripts/Infrastructure/EnumMembers.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace DorozarIvazAvatar {

// Waiting motions. The names are host-protocol words and animator state names; none is also
// a Motions name.
enum class WaitMotions : std::int32_t {
    WAIT00 = 0,
    WAIT02 = 1,
    POSE01 = 2,
    POSE02 = 3,
    POSE05 = 4,
    POSE14 = 5,
    POSE17 = 6,
    POSE23 = 7,
    RUN00_F = 8,
    WALK00_F = 9,
};

} // namespace DorozarIvazAvatar

template <> struct EnumMembers<DorozarIvazAvatar::WaitMotions> {
    using M = DorozarIvazAvatar::WaitMotions;
    static constexpr std::array<EnumMember<M>, 10> list{{
        {"WAIT00", M::WAIT00},
        {"WAIT02", M::WAIT02},
        {"POSE01", M::POSE01},
        {"POSE02", M::POSE02},
        {"POSE05", M::POSE05},
        {"POSE14", M::POSE14},
        {"POSE17", M::POSE17},
        {"POSE23", M::POSE23},
        {"RUN00_F", M::RUN00_F},
        {"WALK00_F", M::WALK00_F},
    }};
};

namespace DorozarIvazAvatar {

// Empty for a value that is not a member.
constexpr std::string_view ToString(WaitMotions motion) { return EnumName(motion); }

constexpr std::array<WaitMotions, 10> AllWaitMotions() {
    std::array<WaitMotions, 10> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = EnumMembers<WaitMotions>::list[i].value;
    return all;
}

} // namespace DorozarIvazAvatar

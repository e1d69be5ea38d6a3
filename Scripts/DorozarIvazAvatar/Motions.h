#pragma once

#include "Scripts/Infrastructure/EnumMembers.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace DorozarIvazAvatar {

// One-shot motions. The names are host-protocol words and animator state names.
enum class Motions : std::int32_t {
    JUMP00 = 0,
    JUMP01 = 1,
    LOSE00 = 2,
    WIN00 = 3,
    DAMAGED00 = 4,
    REFRESH00 = 5,
    WAIT01 = 6,
    WAIT03 = 7,
};

} // namespace DorozarIvazAvatar

template <> struct EnumMembers<DorozarIvazAvatar::Motions> {
    using M = DorozarIvazAvatar::Motions;
    static constexpr std::array<EnumMember<M>, 8> list{{
        {"JUMP00", M::JUMP00},
        {"JUMP01", M::JUMP01},
        {"LOSE00", M::LOSE00},
        {"WIN00", M::WIN00},
        {"DAMAGED00", M::DAMAGED00},
        {"REFRESH00", M::REFRESH00},
        {"WAIT01", M::WAIT01},
        {"WAIT03", M::WAIT03},
    }};
};

namespace DorozarIvazAvatar {

// Empty for a value that is not a member.
constexpr std::string_view ToString(Motions motion) { return EnumName(motion); }

constexpr std::array<Motions, 8> AllMotions() {
    std::array<Motions, 8> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = EnumMembers<Motions>::list[i].value;
    return all;
}

} // namespace DorozarIvazAvatar

#pragma once

#include <string_view>
#include <type_traits>

// The defined members of an enumeration, listed once beside it:
//
//   template <> struct EnumMembers<Motions> {
//       static constexpr std::array<EnumMember<Motions>, 8> list{{{"JUMP00", Motions::JUMP00}, ...}};
//   };
//
// SafeEnumParser and the name lookups read the list; nothing else knows the names.
template <class E> struct EnumMember {
    std::string_view name;
    E value;
};

template <class E> struct EnumMembers;

template <class E>
concept ListedEnum = std::is_enum_v<E> && requires {
    EnumMembers<E>::list;
};

// The member's name; empty for a value that is not a defined member.
template <ListedEnum E> constexpr std::string_view EnumName(E value) {
    for (const auto& member : EnumMembers<E>::list)
        if (member.value == value) return member.name;
    return {};
}

template <ListedEnum E> constexpr bool IsDefinedEnumValue(E value) {
    for (const auto& member : EnumMembers<E>::list)
        if (member.value == value) return true;
    return false;
}

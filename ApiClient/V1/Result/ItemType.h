#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Tessaly::Varnelo::ApiClient::V1 {

enum class ItemType : std::int32_t { Character = 0, Environment = 1, Prop = 2 };

// Wire texts in member order: the kind travels in lower case.
inline constexpr std::array<std::string_view, 3> ItemTypeWireTexts{"character", "environment", "prop"};

// "character", "environment" or "prop"; empty for a value outside the enumeration.
std::string_view ItemTypeWireText(ItemType type);
// The member whose wire text is exactly `text`; nullopt for anything else.
std::optional<ItemType> FindItemType(std::string_view text);

} // namespace Tessaly::Varnelo::ApiClient::V1

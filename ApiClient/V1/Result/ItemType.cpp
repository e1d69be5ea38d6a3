/*
 * Translates in both directions through the one table ItemTypeWireTexts: Prop gives "prop", and
 * "prop" gives Prop again.
 */
#include "ApiClient/V1/Result/ItemType.h"

#include "ApiClient/V1/Result/EnumNames.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

std::string_view ItemTypeWireText(ItemType type) { return Detail::WireTextOf(ItemTypeWireTexts, type); }

std::optional<ItemType> FindItemType(std::string_view text) {
    return Detail::FindWireText<ItemType>(ItemTypeWireTexts, text);
}

} // namespace Tessaly::Varnelo::ApiClient::V1

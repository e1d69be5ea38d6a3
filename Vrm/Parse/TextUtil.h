#pragma once

#include <string_view>

namespace Vrm {

// ASCII case-insensitive comparison, as VRM enumeration texts vary in case between exporters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

} // namespace Vrm

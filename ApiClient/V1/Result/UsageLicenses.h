#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The permission parts of an avatar item's licence.
enum class AllowedUser : std::int32_t { OnlyAuthor = 0, ExplicitlyLicensedPerson = 1, Everyone = 2 };
enum class ViolentUsage : std::int32_t { Disallow = 0, Allow = 1 };
enum class SexualUsage : std::int32_t { Disallow = 0, Allow = 1 };
enum class CommercialUsage : std::int32_t { Disallow = 0, Allow = 1 };

inline constexpr std::array<std::string_view, 3> AllowedUserWireTexts{"OnlyAuthor", "ExplicitlyLicensedPerson",
                                                                      "Everyone"};
// Shared by the three usage enumerations.
inline constexpr std::array<std::string_view, 2> UsageWireTexts{"Disallow", "Allow"};

} // namespace Tessaly::Varnelo::ApiClient::V1

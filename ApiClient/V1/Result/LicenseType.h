/*
 * Pairs the licence kinds with their wire texts by position: the number of a member is the index
 * of its text in the array.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The values run from 0 without gaps, so CC_BY_SA = 4 belongs to the fifth text, index 4. A new
// member needs its text at the matching index and a larger array size; inserting one in the middle
// would shift the pairing of those after it.
enum class LicenseType : std::int32_t {
    Redistribution_Prohibited = 0,
    CC0 = 1,
    CC_BY = 2,
    CC_BY_NC = 3,
    CC_BY_SA = 4,
    CC_BY_NC_SA = 5,
    CC_BY_ND = 6,
    CC_BY_NC_ND = 7,
    Other = 8,
};

// The wire text of each member is its name.
inline constexpr std::array<std::string_view, 9> LicenseTypeWireTexts{"Redistribution_Prohibited",
                                                                      "CC0",
                                                                      "CC_BY",
                                                                      "CC_BY_NC",
                                                                      "CC_BY_SA",
                                                                      "CC_BY_NC_SA",
                                                                      "CC_BY_ND",
                                                                      "CC_BY_NC_ND",
                                                                      "Other"};

} // namespace Tessaly::Varnelo::ApiClient::V1

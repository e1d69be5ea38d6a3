/*
 * Holds five 32-bit numbers that are set together by the constructor and read through getters.
 * There are no setters, so a change means assigning a whole new object.
 */
#pragma once

#include <cstdint>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The user's upload quota.
class ItemBoxCapacity {
public:
    ItemBoxCapacity() = default;
    // The five parameters share one type, so the compiler will not notice swapped arguments;
    // ItemBoxCapacityDto::ConvertTo relies on this order.
    ItemBoxCapacity(std::int32_t maxUploadSize, std::int32_t maxUploadCount, std::int32_t currentUploadSize,
                    std::int32_t currentUploadCount, std::int32_t uploadLimit)
        : maxUploadSize_(maxUploadSize), maxUploadCount_(maxUploadCount), currentUploadSize_(currentUploadSize),
          currentUploadCount_(currentUploadCount), uploadLimit_(uploadLimit) {}

    std::int32_t MaxUploadSize() const { return maxUploadSize_; }
    std::int32_t MaxUploadCount() const { return maxUploadCount_; }
    std::int32_t CurrentUploadSize() const { return currentUploadSize_; }
    std::int32_t CurrentUploadCount() const { return currentUploadCount_; }
    std::int32_t UploadLimit() const { return uploadLimit_; }

private:
    // The zeros are what a default-constructed object reports.
    std::int32_t maxUploadSize_ = 0;
    std::int32_t maxUploadCount_ = 0;
    std::int32_t currentUploadSize_ = 0;
    std::int32_t currentUploadCount_ = 0;
    std::int32_t uploadLimit_ = 0;
};

} // namespace Tessaly::Varnelo::ApiClient::V1

#include <cstddef>
#include <cstdint>
#include <span>

#include "Vrm/Parse/ParseGlb.h"

// Any input either parses or is rejected with ImportError; everything else is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Vrm::ParseGlb(std::span<const std::uint8_t>(data, size));
    } catch (const Vrm::ImportError&) {}
    return 0;
}

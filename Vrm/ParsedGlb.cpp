#include "Vrm/ParsedGlb.h"

#include "Vrm/Parse/ParseGlb.h"

namespace Vrm {

ParsedGlb ParsedGlb::Parse(std::span<const std::uint8_t> bytes) {
    using Clock = std::chrono::steady_clock;
    ParsedGlb parsed;
    const auto start = Clock::now();
    try {
        parsed.document_ = std::make_shared<const VrmDocument>(Vrm::ParseGlb(bytes));
    } catch (...) {
        parsed.failure_ = std::current_exception();
    }
    parsed.elapsed_ = Clock::now() - start;
    return parsed;
}

ParsedGlb ParsedGlb::Failed(std::exception_ptr failure) {
    ParsedGlb parsed;
    parsed.failure_ = std::move(failure);
    return parsed;
}

} // namespace Vrm

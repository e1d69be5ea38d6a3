#pragma once

#include <chrono>
#include <cstddef>

namespace Engine {

// What one web request may cost before it fails. A transfer that keeps moving has no time limit:
// only a connection that cannot be made in time, or one that stops delivering, ends it.
struct TransferLimits {
    // The answer body; a longer answer (or one that announces a longer length) fails the request.
    std::size_t maxAnswerBytes = 16u << 20;
    // Name lookup, TCP and TLS handshake together.
    std::chrono::seconds connectTimeout{30};
    // No byte sent or received for this long fails the request. Long enough for a phone on a
    // poor cell.
    std::chrono::seconds stallTimeout{60};
};

} // namespace Engine

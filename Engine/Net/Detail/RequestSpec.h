#pragma once

// Internal to Engine/Net: everything a request asks for, fixed when it is sent.

#include "Engine/Net/TransferLimits.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Detail {

struct RequestSpec {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
    bool hasBody = false;
    bool bufferResponse = false;
    bool followRedirects = true;
    TransferLimits limits;
    std::string caFile; // empty: the system's CA store
    std::string caPem;  // the same as PEM text, taken first
};

} // namespace Engine::Detail

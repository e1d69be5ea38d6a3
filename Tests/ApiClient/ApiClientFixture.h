#pragma once

#include "ServiceFixture.h"

#include "ApiClient/V1/Client/VarneloApiClient.h"

#include <memory>

namespace ServiceTests {

// The service fixture with an API client holding a live access token of user 1.
class ApiClientTest : public ServiceTest {
protected:
    ApiClientTest() : tokens(server.IssueTokens(1)) {
        client = std::make_shared<Tessaly::Varnelo::ApiClient::V1::VarneloApiClient>(tokens.accessToken);
    }

    template <class H> bool Finish(const std::shared_ptr<H>& handle) {
        return RunUntil([&] { return !handle->KeepWaiting(); });
    }

    VarneloDevServer::DevServer::Tokens tokens;
    std::shared_ptr<Tessaly::Varnelo::ApiClient::V1::VarneloApiClient> client;
};

// The bytes the stand-in seeds for its placeholder files.
inline std::vector<std::uint8_t> SeededPlaceholder(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    return bytes;
}

} // namespace ServiceTests

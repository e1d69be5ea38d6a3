#pragma once

#include "ServiceStage.h"

#include "Host/RecordingBridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ServiceStageTests {

using Names = std::vector<std::string>;

// The service stage on a recording host.
class CoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override { stage = std::make_unique<ServiceStage>(bridge); }
    void TearDown() override {
        if (stage) stage->ExpectNoSecretInLog(StoredTokens());
        stage.reset();
    }

    // The coordinator's bridge calls in order, by method.
    Names Calls() const {
        Names names;
        for (const auto& call : bridge.Calls())
            if (IsCoordinatorCall(call.method)) names.push_back(call.method);
        return names;
    }
    std::size_t Count(const std::string& method) const { return bridge.CallsOf(method).size(); }
    // The text argument of the n-th call of the method ("" when there is none).
    std::string TextOf(const std::string& method, std::size_t n = 0) const {
        auto calls = bridge.CallsOf(method);
        if (n >= calls.size() || calls[n].args.empty()) return "";
        return std::get<std::string>(calls[n].args[0]);
    }
    Names StoredTokens() const {
        Names tokens;
        for (std::size_t n = 0; n < Count("onRequestStoreRefreshToken"); ++n)
            tokens.push_back(TextOf("onRequestStoreRefreshToken", n));
        return tokens;
    }

    // Hands over a refresh token the stand-in issued and links with it (the stage has started);
    // false when no profile arrived.
    bool LinkWithStoredToken(const std::string& message = "CoordinateWithVarnelo") {
        const std::size_t profiles = Count("onReceiveUserProfileFromOmbra");
        stage->Send("SetRefreshTokenFromNative", stage->IssueTokens().refreshToken);
        stage->Send(message);
        return stage->RunUntil([&] { return Count("onReceiveUserProfileFromOmbra") > profiles; });
    }

    Host::RecordingBridge bridge; // outlives the stage
    std::unique_ptr<ServiceStage> stage;
};

} // namespace ServiceStageTests

#pragma once

#include "Tools/varnelo-devserver/Fault.h"
#include "Tools/varnelo-devserver/RecordedRequest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace VarneloDevServer {

// The local stand-in for the online item service, on 127.0.0.1: seeded users, profiles and items,
// item files encrypted with the file password, an authorization server that signs one user in at
// once (PKCE S256 checked), refresh and revocation, the REST endpoints with their access-token
// rules and error bodies, request recording and injected faults. Serves on its own threads.
class DevServer {
public:
    struct Options {
        std::string clientId;
        std::string clientSecret;
        std::string redirectUri;
        std::string fileDecryptPassword;
        std::filesystem::path avatar; // served as the file of the first avatar item when set
        int signInUser = 1;           // who the authorization page signs in
        int maxUploadCount = 5;
    };

    struct Tokens {
        std::string accessToken;
        std::string refreshToken;
    };

    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port).
    void Start(int port = 0);
    void Stop();
    std::string BaseUrl() const;

    // One line per answered request ("GET /user 200"): method, path and status, never a query or body.
    void SetRequestLog(std::function<void(const std::string&)> log);

    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

    void InjectFault(Fault fault);
    void ClearFaults();

    // A session as if the user had signed in.
    Tokens IssueTokens(int userId);
    // Stores (encrypted) `plain` as the file with that id.
    void PutItemFile(const std::string& fileId, std::span<const std::uint8_t> plain);
    // The plain bytes last uploaded for an item.
    std::optional<std::vector<std::uint8_t>> LastUpload(const std::string& itemId) const;
    std::vector<std::string> ItemIdsOf(int userId) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace VarneloDevServer

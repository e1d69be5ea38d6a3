#pragma once

#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

// Receives the sign-in redirect and hands its query on (from any thread): on a loopback listener
// when the redirect URI is http://127.0.0.1:PORT/... or http://localhost:PORT/..., or as a line
// of standard input (a whole redirect address or just its query).
class RedirectReceiver {
public:
    using Deliver = std::function<void(const std::string& query)>;

    explicit RedirectReceiver(Deliver deliver);
    ~RedirectReceiver();

    // Listens for the redirect URI; false when it is not a loopback http address. A port outside
    // 1-65535 is an error (std::runtime_error).
    bool Listen(const std::string& redirectUri);
    void ReadStandardInput();

private:
    Deliver deliver_;
    std::unique_ptr<httplib::Server> server_;
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

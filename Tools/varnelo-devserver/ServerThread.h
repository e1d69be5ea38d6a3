#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace VarneloDevServer {

// Serves an httplib server on 127.0.0.1 (a free port) on its own thread for as long as it lives.
// Returns only once the accept loop runs, so an early stop cannot miss it.
class ServerThread {
public:
    explicit ServerThread(httplib::Server& server) : server_(server) {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!server_.is_running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ServerThread() { Stop(); }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    int Port() const { return port_; }
    void Stop() {
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }

private:
    httplib::Server& server_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace VarneloDevServer

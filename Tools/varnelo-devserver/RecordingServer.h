#pragma once

#include "Tools/varnelo-devserver/RecordedRequest.h"

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VarneloDevServer {

// An HTTP server on the loopback interface that keeps every request exactly as it arrived
// (request line, headers in order, body). One request per connection. Handlers added with Route
// are recorded before they run; inside a handler, DropConnection ends the exchange without an
// answer.
class RecordingServer : public httplib::Server {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    RecordingServer();
    ~RecordingServer() override;

    // Binds 127.0.0.1 on `port` (0: a free one) and serves on a thread. Returns the port.
    int Start(int port = 0);
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // A recorded route: method "GET", "POST", "PUT", "PATCH", "DELETE" or "OPTIONS".
    void Route(const std::string& method, const std::string& pattern, Handler handler);
    // Not recorded (control endpoints).
    void Unrecorded(const std::string& method, const std::string& pattern, Handler handler);

    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

    // Within a handler: closes the connection at once; nothing of the answer is sent.
    static void DropConnection();

private:
    bool process_and_close_socket(socket_t sock) override;
    void Add(const std::string& method, const std::string& pattern, Handler handler);
    void Record(const httplib::Request& request);

    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

} // namespace VarneloDevServer

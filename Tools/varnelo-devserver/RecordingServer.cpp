/*
 * An httplib server that keeps each routed request as the bytes that came over the socket. For
 * each connection a worker thread wraps the socket in a RecordingStream and publishes it through a
 * thread-local pointer. Handlers run on that same thread, so Record and DropConnection can reach
 * the stream without having it passed to them. The list of requests is shared by all workers and
 * guarded by a mutex.
 */
#include "Tools/varnelo-devserver/RecordingServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace VarneloDevServer {

namespace {

constexpr size_t RecordLimit = 64u << 20;

// A socket stream that keeps the bytes of the request the server consumed.
class RecordingStream final : public httplib::Stream {
public:
    explicit RecordingStream(socket_t sock) : sock_(sock) {}

    bool is_readable() const override { return Wait(POLLIN); }
    bool is_writable() const override { return !dropped_ && Wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override {
        // Goes to the socket only when the buffer is used up. A return of 0 from recv means the
        // peer closed the connection and is passed on as it is.
        if (offset_ == filled_) {
            if (dropped_ || !is_readable()) return -1;
            ssize_t n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
            if (n <= 0) return n;
            offset_ = 0;
            filled_ = static_cast<size_t>(n);
        }
        // May return less than asked for: with 6 bytes left in the buffer, a read of 10 gives 6
        // and the caller reads again.
        size_t n = std::min(size, filled_ - offset_);
        // Records what is handed out and not what was received. Past the limit the request is
        // still served, but the rest is missing from the record.
        if (raw_.size() < RecordLimit) raw_.append(buffer_.data() + offset_, std::min(n, RecordLimit - raw_.size()));
        std::memcpy(ptr, buffer_.data() + offset_, n);
        offset_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (dropped_ || !Wait(POLLOUT)) return -1;
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error; otherwise SIGPIPE could
        // end the process.
        return ::send(sock_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return sock_; }

    // Everything the server consumed of the request, up to RecordLimit bytes.
    const std::string& Raw() const { return raw_; }
    // Only shuts the socket down. The descriptor is closed once, in process_and_close_socket;
    // closing it here too could hit a new connection that was given the same number.
    void Drop() {
        dropped_ = true;
        ::shutdown(sock_, SHUT_RDWR);
    }

private:
    bool Wait(short events) const {
        // Waits at most 5 seconds; a timeout counts as not ready.
        pollfd p{sock_, events, 0};
        return ::poll(&p, 1, 5000) > 0 && !(p.revents & (POLLERR | POLLNVAL));
    }

    socket_t sock_;
    std::array<char, 4096> buffer_{};
    size_t offset_ = 0, filled_ = 0;
    std::string raw_;
    bool dropped_ = false;
};

// The stream of the connection this thread is serving, null between connections.
thread_local RecordingStream* current = nullptr;

} // namespace

RecordingServer::RecordingServer() {
    new_task_queue = [] { return new httplib::ThreadPool(16); };
}

RecordingServer::~RecordingServer() { Stop(); }

int RecordingServer::Start(int port) {
    // bind_to_any_port returns the port it chose, or a negative value on failure; bind_to_port
    // only tells whether it worked, so its failure is mapped to -1 for the common check.
    port_ = port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    thread_ = std::thread([this] { listen_after_bind(); });
    // Until the loop runs, stop() would not reach it: wait for it (bounded, generously for a busy
    // machine).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!is_running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!is_running()) throw std::runtime_error("the server thread did not start");
    return port_;
}

void RecordingServer::Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (!thread_.joinable()) return;
    stop();
    thread_.join();
}

void RecordingServer::Add(const std::string& method, const std::string& pattern, Handler handler) {
    if (method == "GET") Get(pattern, handler);
    else if (method == "POST") Post(pattern, handler);
    else if (method == "PUT") Put(pattern, handler);
    else if (method == "PATCH") Patch(pattern, handler);
    else if (method == "DELETE") Delete(pattern, handler);
    else if (method == "OPTIONS") Options(pattern, handler);
    else throw std::invalid_argument("no routes for method " + method);
}

void RecordingServer::Route(const std::string& method, const std::string& pattern, Handler handler) {
    Add(method, pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
        // Recorded before the handler runs, so a request whose connection is then dropped is still
        // in the list.
        Record(req);
        handler(req, res);
    });
}

void RecordingServer::Unrecorded(const std::string& method, const std::string& pattern, Handler handler) {
    Add(method, pattern, std::move(handler));
}

void RecordingServer::Record(const httplib::Request& request) {
    std::string raw = current ? current->Raw() : std::string();
    std::size_t headEnd = raw.find("\r\n\r\n");
    // The 4 is the length of the blank-line separator. For "GET /a HTTP/1.1" followed by it,
    // headEnd is 15, the head takes 19 bytes and the body starts at 19.
    RecordedRequest recorded = ParseRequestHead(raw.substr(0, headEnd == std::string::npos ? raw.size() : headEnd + 4));
    // As sent; multipart bodies never reach request.body.
    recorded.body = headEnd == std::string::npos ? request.body : raw.substr(headEnd + 4);
    // Taken only after parsing, so workers hold the lock just for the append.
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(recorded));
}

std::vector<RecordedRequest> RecordingServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RecordingServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void RecordingServer::DropConnection() {
    if (current) current->Drop();
}

bool RecordingServer::process_and_close_socket(socket_t sock) {
    RecordingStream stream(sock);
    current = &stream;
    bool closed = false;
    bool ok = false;
    try {
        // The `true` closes the connection after this request, so the stream's record never mixes
        // two requests.
        ok = process_request(stream, true, closed, nullptr);
    } catch (...) {
        ok = false;
    }
    // The stream lives on this stack frame, so the pointer must not outlast it.
    current = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace VarneloDevServer

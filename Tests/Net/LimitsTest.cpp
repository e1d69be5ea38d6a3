/*
 * Checks that a web request gives up when an answer is too long, a peer falls silent, a connection
 * cannot be made or memory runs out. The fixture serves misbehaving answers from a local HTTP
 * server, and SilentPort stands for peers that never answer at all. Run sends one request under
 * the given limits and runs the runtime until it is done; the tests then read its result, error
 * text and data.
 */
#include "Pump.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Net/WebRequest.h"
#include "Tests/Support/Emulation.h"
#include "Tools/varnelo-devserver/ServerThread.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

using Engine::TransferLimits;
using Engine::WebRequest;
using Engine::WebRequestResult;

namespace {

class Limits : public ::testing::Test {
protected:
    // The routes are all set before the server thread starts at the end, so none is added while
    // requests are being served.
    Limits() {
        // Announces far more than it sends, then closes.
        server.Get("/announces-2GB", [](const httplib::Request&, httplib::Response& res) {
            // The length goes out in the header, but only 11 bytes follow: the second call has an
            // offset above 0 and returns false, which breaks the answer off.
            res.set_content_provider(2000000000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         sink.write("hello world", 11);
                                         return true;
                                     });
        });
        // Chunked, without end.
        server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                std::string chunk(64 * 1024, 'z');
                // The write fails once the client has closed the connection, and returning that
                // failure ends the otherwise endless answer.
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // 12 small pieces 250 ms apart: slow, but never still for a second.
        server.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // The offset counts the bytes sent so far. Pieces go out at offsets 0, 10 and so
                // on up to 110, and at 120 the answer is finished.
                if (offset >= 12 * 10) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                return sink.write("0123456789", 10);
            });
        });
        serving.emplace(server);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(serving->Port()) + path;
    }

    // The limits and the buffer are set before Send. If the request does not finish in time the
    // check fails, but the request is still returned for the caller to look at.
    std::shared_ptr<WebRequest> Run(const std::string& url, const TransferLimits& limits) {
        auto request = std::make_shared<WebRequest>(url, "GET");
        request->SetLimits(limits);
        request->AttachResponseBuffer();
        request->Send();
        EXPECT_TRUE(NetTests::RunUntil(runtime, [&] { return request->IsDone(); })) << url;
        return request;
    }

    // Members are destroyed in reverse order, so the thread that serves goes before the server it
    // uses.
    httplib::Server server;
    std::optional<VarneloDevServer::ServerThread> serving;
    Engine::Runtime runtime;
};

// A port that takes connections (the kernel completes them) and never answers. With a backlog
// of 0 and `filled` connections waiting, the kernel drops further handshakes: connecting hangs.
class SilentPort {
public:
    // The port is left at 0, so the kernel picks a free one and getsockname reads it back. Nothing
    // ever calls accept, so connections stay in the queue.
    explicit SilentPort(int backlog = 8, int filled = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, backlog) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < filled; ++i) {
            // Non-blocking, as a connect to a full queue would otherwise hang this constructor.
            int client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)!connect(client, reinterpret_cast<sockaddr*>(&address), length);
            clients_.push_back(client);
        }
        // Time for those handshakes to land in the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~SilentPort() {
        // The clients are held open until now, because closing them earlier could make the queue
        // look different to the request under test.
        for (int client : clients_) close(client);
        close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
};

} // namespace

TEST_F(Limits, AnswersLongerThanTheLimitFailWithoutHoldingMoreThanIt) {
    TransferLimits small;
    // 1 << 20 is 1048576, the number the error texts below must name.
    small.maxAnswerBytes = 1 << 20;
    auto announced = Run(Url("/announces-2GB"), small);
    EXPECT_EQ(announced->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(announced->Error().find("announces more than the limit of 1048576 bytes"), std::string::npos)
        << announced->Error();
    // The announced length alone is enough to refuse the answer, so none of its body is kept.
    EXPECT_TRUE(announced->Data().empty());

    // Under the default limit too, and no buffer of the announced size is made.
    auto defaults = Run(Url("/announces-2GB"), TransferLimits{});
    EXPECT_EQ(defaults->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(defaults->Error().find("announces more than the limit"), std::string::npos) << defaults->Error();

    auto endless = Run(Url("/endless"), small);
    EXPECT_EQ(endless->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(endless->Error().find("longer than the limit of 1048576 bytes"), std::string::npos) << endless->Error();
    // No length is announced here, so the request finds out only while reading. What it has kept
    // by then must still be within the limit.
    EXPECT_LE(endless->Data().size(), small.maxAnswerBytes);
}

TEST_F(Limits, ASilentPeerFailsAfterTheStallTimeAndASlowLiveOneDoesNot) {
    TransferLimits impatient;
    impatient.stallTimeout = std::chrono::seconds(1);
    // The default backlog has room, so the connection is made and only the answer is missing. That
    // brings the stall time into play and not the connect time.
    SilentPort silent;
    auto stalled = Run("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", impatient);
    EXPECT_EQ(stalled->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(stalled->Error().find("stalled: nothing arrived for 1 s"), std::string::npos) << stalled->Error();

    // Three seconds in all: longer than the stall time, but it keeps moving.
    auto trickle = Run(Url("/trickle"), impatient);
    EXPECT_EQ(trickle->Result(), WebRequestResult::Success) << trickle->Error();
    // All 12 pieces of 10 bytes: the stall time starts afresh with each piece and does not limit
    // the whole transfer.
    EXPECT_EQ(trickle->Data().size(), 120u);
}

TEST_F(Limits, AConnectionThatCannotBeMadeFailsAfterTheConnectTime) {
    TransferLimits limits;
    limits.connectTimeout = std::chrono::seconds(1);
    // Much longer than the connect time, so the two limits cannot be confused.
    limits.stallTimeout = std::chrono::seconds(10);
    // Linux still completes one connection with a backlog of 0. The first client takes that place
    // and the second makes sure that the queue is full.
    SilentPort full(0, 2);
    auto request = Run("http://127.0.0.1:" + std::to_string(full.Port()) + "/", limits);
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find("Timeout was reached"), std::string::npos) << request->Error();
}

// In a child process whose address space is capped just above what it uses: a buffer for an
// announced answer cannot be had, and the request fails rather than hangs or ends the process.
TEST_F(Limits, RunningOutOfMemoryFailsTheRequest) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any cap leaves";
#else
    if (StageTest::Emulated) GTEST_SKIP() << "a user-mode emulator takes an address-space cap without applying it";
    // The threadsafe style starts the test program afresh for the child, which runs this test
    // again up to the statement below. The child therefore has a server thread of its own; a plain
    // fork would copy only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit of 1 << 40 bytes lets the 2000000000 announced ones pass the length check, so the
    // request goes on to ask for memory. The first figure in statm is the address space in pages;
    // the cap is that size plus 256 MiB, far less than the answer needs. The child exits with 0
    // only if the request failed as a connection error and named the cause, and the parent also
    // looks for that text in the child's error output.
    EXPECT_EXIT(
        {
            TransferLimits roomy;
            roomy.maxAnswerBytes = std::size_t{1} << 40;
            // One request first, so that the network's own allocations are made.
            Run(Url("/announces-2GB"), TransferLimits{});
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlimit cap{};
            cap.rlim_cur = cap.rlim_max =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
            setrlimit(RLIMIT_AS, &cap);
            auto request = Run(Url("/announces-2GB"), roomy);
            bool told = request->Error().find("out of memory") != std::string::npos;
            std::fprintf(stderr, "verdict: %s\n", request->Error().c_str());
            std::exit(request->Result() == WebRequestResult::ConnectionError && told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "verdict: out of memory");
#endif
}

/*
 * Ties the state, the recording server and the route table together behind one class whose header
 * needs none of them. The constructor registers all routes, Start then opens the port, and the
 * remaining methods forward to the server or to the state that the handlers use.
 */
#include "Tools/varnelo-devserver/DevServer.h"

#include "Tools/varnelo-devserver/RecordingServer.h"
#include "Tools/varnelo-devserver/RouteTable.h"
#include "Tools/varnelo-devserver/ServiceState.h"

namespace VarneloDevServer {

// The order of the members matters: `routes` is built from references to the other two, and
// destruction in reverse ends the server before the state its handlers refer to.
struct DevServer::Impl {
    explicit Impl(Options options) : state(std::move(options)), routes(server, state) {
        AddControlRoutes(server, state);
        AddOAuthRoutes(routes);
        AddApiRoutes(routes);
        // Stays last, since httplib tries the patterns of a method in the order they were added.
        routes.AddFallbacks();
    }

    ServiceState state;
    RecordingServer server;
    RouteTable routes;
};

DevServer::DevServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
DevServer::~DevServer() { Stop(); }

void DevServer::Start(int port) { impl_->server.Start(port); }
void DevServer::Stop() { impl_->server.Stop(); }
std::string DevServer::BaseUrl() const { return impl_->server.BaseUrl(); }

void DevServer::SetRequestLog(std::function<void(const std::string&)> log) {
    // Called on the server's worker threads. `log` must not be empty, because it is called without
    // a check.
    impl_->server.set_logger([log = std::move(log)](const httplib::Request& req, const httplib::Response& res) {
        log(req.method + " " + req.path + " " + std::to_string(res.status));
    });
}

std::vector<RecordedRequest> DevServer::Requests() const { return impl_->server.Requests(); }
void DevServer::ClearRequests() { impl_->server.ClearRequests(); }

void DevServer::InjectFault(Fault fault) { impl_->state.AddFault(std::move(fault)); }
void DevServer::ClearFaults() { impl_->state.ClearFaults(); }

DevServer::Tokens DevServer::IssueTokens(int userId) {
    Session session = impl_->state.StartSession(userId);
    return {session.accessToken, session.refreshToken};
}

void DevServer::PutItemFile(const std::string& fileId, std::span<const std::uint8_t> plain) {
    impl_->state.PutFile(fileId, plain);
}

std::optional<std::vector<std::uint8_t>> DevServer::LastUpload(const std::string& itemId) const {
    return impl_->state.LastUpload(itemId);
}

std::vector<std::string> DevServer::ItemIdsOf(int userId) const {
    std::vector<std::string> ids;
    for (const auto& item : impl_->state.ItemsOf(userId)) ids.push_back(item["itemId"].get<std::string>());
    return ids;
}

} // namespace VarneloDevServer

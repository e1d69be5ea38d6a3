#pragma once

// Internal to the stand-in: recorded routes with the injected faults applied around them.

#include "Tools/varnelo-devserver/RecordingServer.h"
#include "Tools/varnelo-devserver/ServiceState.h"

namespace VarneloDevServer {

class RouteTable {
public:
    RouteTable(RecordingServer& server, ServiceState& state) : server_(server), state_(state) {}

    void Add(const std::string& method, const std::string& pattern, RecordingServer::Handler handler);
    // Every path no route took: 404 problem details.
    void AddFallbacks();

    ServiceState& State() const { return state_; }

private:
    RecordingServer& server_;
    ServiceState& state_;
};

void AddOAuthRoutes(RouteTable& routes);
void AddApiRoutes(RouteTable& routes);
void AddControlRoutes(RecordingServer& server, ServiceState& state);

} // namespace VarneloDevServer

/*
 * Starts one in-process server on the first request for its base URL and shares it with every
 * later caller, so the benchmarks download the same file from the same address.
 */
#include "StandIn.h"

#include "BenchFile.h"

#include "Tools/varnelo-devserver/DevServer.h"
#include "Tools/varnelo-devserver/SettingsFile.h"

#include <memory>

namespace ApiClientBench {

const std::string& StandInBase() {
    static std::unique_ptr<VarneloDevServer::DevServer> server;
    static std::string base;
    if (!server) {
        VarneloDevServer::DevServer::Options options;
        VarneloDevServer::ReadSettingsFile(STAGE_SOURCE_DIR "/Assets/Settings/VarneloSettings.json", options);
        server = std::make_unique<VarneloDevServer::DevServer>(options);
        // The file is stored before the server starts, so it is there for the first request.
        server->PutItemFile(FileId, PlainFile());
        server->Start();
        base = server->BaseUrl();
    }
    return base;
}

std::string FileUrl() { return StandInBase() + "/files/" + FileId + "?client_id=" + ClientId(); }

} // namespace ApiClientBench

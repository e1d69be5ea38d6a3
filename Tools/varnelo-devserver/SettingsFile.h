#pragma once

#include "Tools/varnelo-devserver/DevServer.h"

#include <filesystem>

namespace VarneloDevServer {

// Reads the client settings the stand-in accepts from a JSON object with the keys "ClientId",
// "ClientSecret", "RedirectUri" and "FileDecryptPassword" (the application's settings file).
void ReadSettingsFile(const std::filesystem::path& file, DevServer::Options& options);

} // namespace VarneloDevServer

/*
 * Parses the file with JSON exceptions turned off, so malformed text and valid JSON of another
 * kind fail at the same is_object check, then copies string members into the options. An absent
 * key leaves the option as the caller set it.
 */
#include "Tools/varnelo-devserver/SettingsFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace VarneloDevServer {

void ReadSettingsFile(const std::filesystem::path& file, DevServer::Options& options) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the settings file " + file.string());
    nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object()) throw std::runtime_error(file.string() + " is not a JSON object");
    auto text = [&](const char* key, std::string& out) {
        auto it = settings.find(key);
        if (it == settings.end()) return;
        // A null value counts as present and is refused here.
        if (!it->is_string()) throw std::runtime_error(file.string() + ": " + key + " must be a string");
        out = it->get<std::string>();
    };
    text("ClientId", options.clientId);
    text("ClientSecret", options.clientSecret);
    text("RedirectUri", options.redirectUri);
    text("FileDecryptPassword", options.fileDecryptPassword);
}

} // namespace VarneloDevServer

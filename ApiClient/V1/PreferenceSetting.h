#pragma once

#include "Engine/Json/JsonMapper.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The service settings shipped with the application as a settings resource (a JSON object with
// these four keys). ClientSecret and FileDecryptPassword are secrets: never log them.
struct PreferenceSetting {
    std::string ClientId;
    std::string ClientSecret;
    std::string RedirectUri;
    std::string FileDecryptPassword;

    // Reads a settings resource; throws Engine::JsonError when it is missing or malformed.
    static std::shared_ptr<const PreferenceSetting> Load(const std::filesystem::path& file);

    static constexpr auto JsonFields() {
        using P = PreferenceSetting;
        return std::make_tuple(Engine::JsonField("ClientId", &P::ClientId),
                               Engine::JsonField("ClientSecret", &P::ClientSecret),
                               Engine::JsonField("RedirectUri", &P::RedirectUri),
                               Engine::JsonField("FileDecryptPassword", &P::FileDecryptPassword));
    }
};

} // namespace Tessaly::Varnelo::ApiClient::V1

#pragma once

#include "ApiClient/V1/PreferenceSetting.h"

#include <filesystem>
#include <memory>
#include <string>

// Reads --settings: a JSON object with exactly the four setting keys, each a string. On failure
// returns nullptr and says why in `error`; no message quotes the file's text, which holds secrets.
std::shared_ptr<const Tessaly::Varnelo::ApiClient::V1::PreferenceSetting>
ReadServiceSettings(const std::filesystem::path& file, std::string& error);

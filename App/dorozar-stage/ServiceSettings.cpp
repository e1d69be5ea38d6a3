/*
 * Loads the service settings from a JSON file into a shared, read-only object. The file is read
 * whole, parsed, checked for unknown keys and then for missing or non-string ones; the first
 * failure sets `error` and returns nullptr, so a partly filled setting is never handed out.
 */
#include "ServiceSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

using Tessaly::Varnelo::ApiClient::V1::PreferenceSetting;

std::shared_ptr<const PreferenceSetting> ReadServiceSettings(const std::filesystem::path& file, std::string& error) {
    // Binary mode keeps line ends untranslated, so the byte position reported for a parse error
    // fits the file.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return nullptr;
    }
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own message quotes what it last read.
        error = file.string() + " is not valid JSON (at byte " + std::to_string(e.byte) + ")";
        return nullptr;
    }
    if (!json.is_object()) {
        error = file.string() + " must hold a JSON object";
        return nullptr;
    }

    auto setting = std::make_shared<PreferenceSetting>();
    // Pairs each key with the member it fills, so the same table serves the check for unknown keys
    // and the copying.
    const std::pair<const char*, std::string*> fields[] = {{"ClientId", &setting->ClientId},
                                                           {"ClientSecret", &setting->ClientSecret},
                                                           {"RedirectUri", &setting->RedirectUri},
                                                           {"FileDecryptPassword", &setting->FileDecryptPassword}};
    // Unknown keys are looked for first, so a misspelt key is named itself instead of showing up
    // as a missing one.
    for (const auto& [key, value] : json.items()) {
        const bool known =
            std::any_of(std::begin(fields), std::end(fields), [&](const auto& f) { return key == f.first; });
        if (!known) {
            error = file.string() + ": unknown key \"" + key +
                    "\" (the keys are ClientId, ClientSecret, RedirectUri, FileDecryptPassword)";
            return nullptr;
        }
    }
    for (const auto& [key, out] : fields) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) {
            error = file.string() + ": \"" + key + "\" must be there and be a string";
            return nullptr;
        }
        *out = it->get<std::string>();
    }
    return setting;
}

/*
 * Reads a whole settings file into memory and decodes it into one shared, read-only record, naming
 * the file in both errors it raises.
 */
#include "ApiClient/V1/PreferenceSetting.h"

#include <fstream>
#include <sstream>

namespace Tessaly::Varnelo::ApiClient::V1 {

std::shared_ptr<const PreferenceSetting> PreferenceSetting::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw Engine::JsonError("cannot read the settings resource " + file.string());
    std::stringstream text;
    // An empty file leaves the buffer empty, so the decoder, not this copy, decides what that
    // means.
    text << in.rdbuf();
    try {
        return std::make_shared<const PreferenceSetting>(Engine::JsonMapper::FromJson<PreferenceSetting>(text.str()));
    } catch (const Engine::JsonError& e) {
        throw Engine::JsonError(file.string() + ": " + e.what());
    }
}

} // namespace Tessaly::Varnelo::ApiClient::V1

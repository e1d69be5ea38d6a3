#include "Fuzz/QuietLog.h"
#include "Host/Stage.h"
#include "Host/StageApi.h"
#include "Host/StageHandle.h"
#include "Scripts/Varnelo/VarneloClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

stage_t* fuzzStage = nullptr;

} // namespace

// One stage for the whole run, as a host keeps one: the service goes to a closed loopback port
// and the sign-in page to no browser.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLog();
    stage_config config;
    stage_config_init(&config);
    config.assets_dir = STAGE_ASSETS_DIR;
    config.headless_graphics = 1;
    fuzzStage = stage_create(&config);
    if (!fuzzStage) std::abort();
    DorozarIvazStreaming::Varnelo::VarneloClient::OverrideApiBasePath(Host::StageOf(fuzzStage)->GetRuntime(),
                                                                      "http://127.0.0.1:9");
    stage_set_url_opener(
        fuzzStage, [](void*, const char*) {}, nullptr);
    return 0;
}

// Host messages, one a line: "OBJECT METHOD TEXT" (the text is the rest of the line), then a few
// frames for them to run in. The stage logs what it refuses; anything else going wrong is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t method = line.find(' ');
        if (method == std::string::npos) continue;
        const std::size_t text = line.find(' ', method + 1);
        const std::string object = line.substr(0, method);
        const std::string name =
            line.substr(method + 1, text == std::string::npos ? std::string::npos : text - method - 1);
        const std::string argument = text == std::string::npos ? std::string() : line.substr(text + 1);
        stage_send_message(fuzzStage, object.c_str(), name.c_str(), argument.c_str());
    }
    for (int frame = 0; frame < 3; ++frame) stage_run_frame(fuzzStage, 1.0f / 30);
    return 0;
}

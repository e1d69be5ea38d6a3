#include "App/dorozar-stage/Script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

// A runner script: it reads into messages in frame order, or names its first bad line; a message
// past the last frame or out of order is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const ScriptResult result = ReadScript(in, {{"BUILD", "/build"}, {"FILEID", "file-1"}});
    std::int64_t previous = 0;
    for (const ScriptMessage& message : result.messages) {
        if (message.frame < previous || message.frame < 1 || message.frame > LastFrame) std::abort();
        previous = message.frame;
    }
    if (result.errorLine && !result.messages.empty()) std::abort();
    return 0;
}

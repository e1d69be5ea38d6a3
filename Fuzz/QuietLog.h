#pragma once

#include "Engine/Core/Log.h"

#include <cstddef>

namespace Fuzz {

// Takes the log away from stderr for the run (a fuzzer writes millions of entries), still reading
// every entry to its end.
inline void QuietLog() {
    static const int sink = Engine::Log::AddSink([](Engine::LogLevel, std::string_view text) {
        volatile std::size_t length = text.size();
        (void)length;
    });
    (void)sink;
}

} // namespace Fuzz

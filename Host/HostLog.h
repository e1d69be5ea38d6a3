#pragma once

#include "Engine/Core/Log.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>

namespace Host {

// Where the engine's log goes for a host that embeds the stage. The log is one per process,
// so this is too. Until the host sets a handler, entries go to the default output (the system
// log on Android, standard error elsewhere; nowhere while another sink of the engine's log is
// attached, which then stands in for it) and are kept as well, the last `Backlog` of them,
// so a handler also receives what was written before it came (the making of the stage, say).
class HostLog {
public:
    using Handler = void (*)(void* user, int level, const char* text);
    static constexpr std::size_t Backlog = 1000;

    // Attached to the engine's log on first use.
    static HostLog& Instance();

    // nullptr: the default output again.
    void SetHandler(Handler handler, void* user);

    // The default output of one entry.
    static void WriteDefault(Engine::LogLevel level, std::string_view text);

private:
    HostLog();
    void Receive(Engine::LogLevel level, std::string_view text);

    struct Entry {
        Engine::LogLevel level;
        std::string text;
    };
    std::mutex mutex_;
    Handler handler_ = nullptr;
    void* user_ = nullptr;
    std::deque<Entry> backlog_;
    std::size_t dropped_ = 0;
};

} // namespace Host

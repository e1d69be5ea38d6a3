/*
 * Sends each engine log entry to the host's handler, or to the backlog while there is none. The
 * constructor registers Receive as a sink, and SetHandler replays the backlog to a new handler.
 * One mutex guards the handler, its user pointer, the backlog and the drop count; both methods
 * take what they need under it and call out after releasing it.
 */
#include "Host/HostLog.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace Host {

HostLog& HostLog::Instance() {
    // Never destroyed: threads may still log while the process exits.
    static HostLog* log = new HostLog();
    return *log;
}

HostLog::HostLog() {
    // The sink keeps this pointer for good, which holds because the one instance is never
    // destroyed.
    Engine::Log::AddSink([this](Engine::LogLevel level, std::string_view text) { Receive(level, text); });
}

void HostLog::WriteDefault(Engine::LogLevel level, std::string_view text) {
#ifdef __ANDROID__
    int priority = ANDROID_LOG_INFO;
    if (level == Engine::LogLevel::Warning) priority = ANDROID_LOG_WARN;
    else if (level != Engine::LogLevel::Information) priority = ANDROID_LOG_ERROR;
    __android_log_write(priority, "dorozarstage", std::string(text).c_str());
#else
    // The lengths are passed explicitly because a string_view need not end in a zero byte.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(Engine::ToString(level).size()),
                 Engine::ToString(level).data(), static_cast<int>(text.size()), text.data());
#endif
}

void HostLog::Receive(Engine::LogLevel level, std::string_view text) {
    Handler handler = nullptr;
    void* user = nullptr;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
        user = user_;
        if (!handler) {
            // At 1000 entries the oldest makes room: after 1003 without a handler, the first three
            // are gone and dropped_ is 3.
            if (backlog_.size() == Backlog) {
                backlog_.pop_front();
                ++dropped_;
            }
            backlog_.push_back({level, std::string(text)});
        }
    }
    // Outside the lock: a handler may log in turn.
    if (handler) handler(user, static_cast<int>(level), std::string(text).c_str());
    // Another sink (a program's own log, a test's capture) takes the place of the default.
    else if (Engine::Log::SinkCount() == 1) WriteDefault(level, text);
}

void HostLog::SetHandler(Handler handler, void* user) {
    std::deque<Entry> earlier;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        handler_ = handler;
        user_ = user;
        if (handler) {
            // The swap empties the backlog and the exchange zeroes the count, so no entry is
            // replayed to two handlers. Setting a null handler leaves both as they are.
            earlier.swap(backlog_);
            dropped = std::exchange(dropped_, 0);
        }
    }
    if (!handler) return;
    // The notice comes first because the lost entries are older than the ones replayed next.
    if (dropped > 0)
        handler(user, static_cast<int>(Engine::LogLevel::Warning),
                (std::to_string(dropped) + " earlier log entries were dropped before a handler was set").c_str());
    for (const Entry& entry : earlier) handler(user, static_cast<int>(entry.level), entry.text.c_str());
}

} // namespace Host

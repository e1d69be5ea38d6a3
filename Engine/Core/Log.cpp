/*
 * Delivers log entries to the registered sinks, or to stderr when there are none, and builds
 * LogCapture on top as a sink that stores what it receives. The sink table is shared by the whole
 * process and guarded by its own mutex, while each capture guards its entries with another.
 */
#include "Engine/Core/Log.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace Engine {

namespace {

struct Sinks {
    std::mutex mutex;
    // Ordered by id, and ids only count up, so sinks are called in the order they were added.
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
};

Sinks& AllSinks() {
    // Built on first use, so logging also works during the static initialization of other files.
    static Sinks sinks;
    return sinks;
}

} // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Information: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Exception: return "exception";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& all = AllSinks();
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(all.mutex);
        // Sinks are copied and then called without the lock, so a sink may itself log or add and
        // remove sinks. In return, a sink removed during a Write can still receive that entry.
        for (auto& [id, sink] : all.sinks) sinks.push_back(sink);
    }
    if (sinks.empty()) {
        // The explicit lengths are needed because a string_view need not end in a null character.
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(ToString(level).size()), ToString(level).data(),
                     static_cast<int>(text.size()), text.data());
        return;
    }
    for (auto& sink : sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
    auto& all = AllSinks();
    std::lock_guard lock(all.mutex);
    int id = all.nextId++;
    all.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& all = AllSinks();
    std::lock_guard lock(all.mutex);
    all.sinks.erase(id);
}

std::size_t Log::SinkCount() {
    auto& all = AllSinks();
    std::lock_guard lock(all.mutex);
    return all.sinks.size();
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    // The sink shares ownership of the state instead of capturing this, so a Write still running
    // on another thread after the capture is destroyed has a valid place to store its entry.
    sinkId_ = Log::AddSink([state = state_](LogLevel level, std::string_view text) {
        std::lock_guard lock(state->mutex);
        state->entries.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { Log::RemoveSink(sinkId_); }

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries;
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(state_->entries.begin(), state_->entries.end(),
                                                  [&](const LogEntry& e) { return e.level == level; }));
}

// Case-sensitive, and the text must lie within a single entry.
bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->entries.begin(), state_->entries.end(),
                       [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; });
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

} // namespace Engine

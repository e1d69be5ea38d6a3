#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Information, Warning, Error, Exception };

std::string_view ToString(LogLevel level);

// The engine's log. Sinks receive every entry; with no sink attached entries go to stderr.
// Secrets (tokens, codes, passwords, keys) must never be passed here.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Information, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Exception(std::string_view text) { Write(LogLevel::Exception, text); }
    static void Write(LogLevel level, std::string_view text);

    // Returns an id for RemoveSink. While any sink is attached, stderr is not written.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    static std::size_t SinkCount();
};

struct LogEntry {
    LogLevel level;
    std::string text;
};

// Collects log entries for tests for as long as it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::size_t Count(LogLevel level) const;
    bool Contains(std::string_view text) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    int sinkId_;
};

} // namespace Engine

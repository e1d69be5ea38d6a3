/*
 * Keeps one log sink registered from construction to destruction; the sink formats an entry into a
 * single line, and the destructor removes it by the id that AddSink gave.
 */
#include "StderrLog.h"

#include "Engine/Core/Log.h"

#include <cstdio>
#include <string>

StderrLog::StderrLog() {
    sinkId_ = Engine::Log::AddSink([](Engine::LogLevel level, std::string_view text) {
        std::string line;
        line.reserve(text.size() + 16);
        line.append(1, '[').append(Engine::ToString(level)).append("] ");
        // One entry, one line: a reader splits on newlines.
        for (char c : text) {
            if (c == '\n') line += "\\n";
            else if (c == '\r') line += "\\r";
            else line += c;
        }
        line += '\n';
        // Written by length rather than as a C string, so a NUL byte inside the text does not cut
        // the line short.
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    });
}

StderrLog::~StderrLog() { Engine::Log::RemoveSink(sinkId_); }

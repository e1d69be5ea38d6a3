#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the command line asks the runner for.
struct RunnerOptions {
    // "-" reads standard input.
    std::optional<std::string> script;
    // Absent: one second past the last script line.
    std::optional<std::int64_t> frames;
    // The fixed step is 1 / fps seconds.
    double fps = 30;
    // Pace frames by the wall clock and step the frame clock by the measured time.
    bool realtime = false;
    std::uint32_t seed = 1;
    std::optional<std::filesystem::path> scene;
    // Trace kinds in the order asked for, without repeats.
    std::vector<std::string> traces;
    bool help = false;
};

class TraceRegistry;

struct RunnerOptionsResult {
    std::optional<RunnerOptions> options;
    std::string error;
};

// Accepts "--flag value" and "--flag=value". Trace kinds are checked against the registry.
RunnerOptionsResult ParseRunnerOptions(const std::vector<std::string>& args, const TraceRegistry& traces);

std::string RunnerUsage();

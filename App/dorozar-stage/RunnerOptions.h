#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct PixelSize {
    int width = 0;
    int height = 0;
};

// How the service's sign-in page is shown.
enum class SignInBrowser {
    // The system browser; the redirect's query comes back as a host message.
    System,
    // The runner fetches the page itself and passes the redirect on (for a page that approves at once).
    Follow,
};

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
    // Sent to "Avatar" as LoadVRMFromPath before frame 1.
    std::optional<std::string> avatar;
    // Sent to "MainCamera" as InitScreenResolution before frame 1.
    PixelSize size{720, 1280};
    // The simulated display; absent: the same as `size`.
    std::optional<PixelSize> display;
    // Where the handed-over frames go as PNG, and which of them (frame numbers divisible by every).
    std::optional<std::filesystem::path> out;
    std::int64_t every = 1;
    // Adds the frame-rate readout to the scene.
    bool fpsLabel = false;
    // The service settings file, applied before the first frame.
    std::optional<std::filesystem::path> settings;
    // Replaces the build's service base path (no trailing slash).
    std::optional<std::string> serviceBase;
    SignInBrowser browser = SignInBrowser::System;
    // "${NAME}" in script args becomes the value.
    std::map<std::string, std::string> variables;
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

#include "RunnerOptions.h"

#include "Script.h"
#include "TraceRegistry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace {

// Larger than any texture a GLES 3 device is required to make, so a typo is caught here.
constexpr int maxSide = 16384;

template <class T> bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, out);
    return error == std::errc{} && ptr == end && !text.empty();
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(start, comma - start);
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        items.push_back(item);
        start = comma + 1;
    }
    return items;
}

// "720x1280".
bool ParseSize(const std::string& text, PixelSize& out) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    PixelSize size;
    if (!ParseNumber(text.substr(0, x), size.width) || !ParseNumber(text.substr(x + 1), size.height)) return false;
    if (size.width < 1 || size.height < 1 || size.width > maxSide || size.height > maxSide) return false;
    out = size;
    return true;
}

bool IsVariableName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); });
}

} // namespace

std::string RunnerUsage() {
    return "usage: dorozar-stage [--avatar PATH] [--script FILE|-] [--frames N] [--fps F] [--realtime]\n"
           "                     [--size WxH] [--display WxH] [--out DIR] [--every K] [--fps-label]\n"
           "                     [--trace LIST] [--seed N] [--scene FILE] [--var NAME=VALUE]...\n"
           "                     [--settings FILE] [--service-base URL] [--browser system|follow]\n"
           "  --avatar    sends LoadVRMFromPath to Avatar before frame 1\n"
           "  --script    host messages as JSON Lines: "
           "{\"frame\":12,\"object\":\"Avatar\",\"method\":\"M\",\"arg\":\"text\"}\n"
           "  --frames    frames to run (default: one second past the last script line)\n"
           "  --fps       the fixed frame step is 1/F seconds (default 30)\n"
           "  --realtime  pace frames by the wall clock (at the stage's target frame rate when it sets one)\n"
           "  --size      sends InitScreenResolution to MainCamera before frame 1 (default 720x1280)\n"
           "  --display   the simulated display's resolution (default: the --size)\n"
           "  --out       writes the handed-over frames to DIR as frame_000001.png\n"
           "  --every     with --out, only frames whose number K divides (default 1)\n"
           "  --fps-label adds the frame-rate readout to the SceneInitializer object\n"
           "  --trace     comma-separated trace kinds, or all\n"
           "  --seed      seed of the engine random generator (default 1)\n"
           "  --scene     the stage scene file (default Assets/Scenes/Stage.json)\n"
           "  --var       replaces ${NAME} in the script's args with VALUE\n"
           "  --settings  the service settings (ClientId, ClientSecret, RedirectUri, FileDecryptPassword)\n"
           "  --service-base  the service's base URL for this run instead of the build's\n"
           "  --browser   how the sign-in page is shown: system (default; the redirect's query then comes\n"
           "              as OnAuthorizationCodeCallback to VarneloClientManager), or follow (fetched by the\n"
           "              runner, which passes the redirect on, for a page that approves at once)\n";
}

RunnerOptionsResult ParseRunnerOptions(const std::vector<std::string>& args, const TraceRegistry& traceRegistry) {
    RunnerOptions options;
    auto fail = [](std::string error) { return RunnerOptionsResult{std::nullopt, std::move(error)}; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        if (auto eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }

        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        auto needValue = [&](std::string& out) {
            auto v = value();
            if (!v) return false;
            out = *v;
            return true;
        };

        std::string text;
        if (flag == "--help" || flag == "-h") {
            options.help = true;
        } else if (flag == "--realtime") {
            if (inlineValue) return fail("--realtime takes no value");
            options.realtime = true;
        } else if (flag == "--script") {
            if (!needValue(text) || text.empty()) return fail("--script needs a file name or -");
            options.script = text;
        } else if (flag == "--frames") {
            std::int64_t frames = 0;
            if (!needValue(text) || !ParseNumber(text, frames) || frames < 0 || frames > LastFrame)
                return fail("--frames needs a whole number from 0 to " + std::to_string(LastFrame));
            options.frames = frames;
        } else if (flag == "--fps") {
            double fps = 0;
            if (!needValue(text) || !ParseNumber(text, fps) || !std::isfinite(fps) || fps <= 0)
                return fail("--fps needs a number above 0");
            options.fps = fps;
        } else if (flag == "--seed") {
            std::uint32_t seed = 0;
            if (!needValue(text) || !ParseNumber(text, seed))
                return fail("--seed needs a whole number from 0 to 4294967295");
            options.seed = seed;
        } else if (flag == "--scene") {
            if (!needValue(text) || text.empty()) return fail("--scene needs a file name");
            options.scene = text;
        } else if (flag == "--avatar") {
            if (!needValue(text) || text.empty()) return fail("--avatar needs a file name");
            options.avatar = text;
        } else if (flag == "--size" || flag == "--display") {
            PixelSize size;
            if (!needValue(text) || !ParseSize(text, size))
                return fail(flag + " needs WIDTHxHEIGHT, each from 1 to " + std::to_string(maxSide));
            (flag == "--size" ? options.size : options.display.emplace()) = size;
        } else if (flag == "--out") {
            if (!needValue(text) || text.empty()) return fail("--out needs a directory");
            options.out = text;
        } else if (flag == "--every") {
            std::int64_t every = 0;
            if (!needValue(text) || !ParseNumber(text, every) || every < 1)
                return fail("--every needs a whole number of at least 1");
            options.every = every;
        } else if (flag == "--fps-label") {
            if (inlineValue) return fail("--fps-label takes no value");
            options.fpsLabel = true;
        } else if (flag == "--var") {
            const auto eq = needValue(text) ? text.find('=') : std::string::npos;
            if (eq == std::string::npos || !IsVariableName(text.substr(0, eq)))
                return fail("--var needs NAME=VALUE with a NAME of letters, digits and _");
            options.variables[text.substr(0, eq)] = text.substr(eq + 1);
        } else if (flag == "--settings") {
            if (!needValue(text) || text.empty()) return fail("--settings needs a file name");
            options.settings = text;
        } else if (flag == "--service-base") {
            if (!needValue(text) || !(text.starts_with("http://") || text.starts_with("https://")) ||
                text.find_first_of(" ?#") != std::string::npos)
                return fail("--service-base needs an http:// or https:// URL without query");
            while (text.ends_with('/')) text.pop_back();
            if (text.ends_with(':') || text.ends_with("://")) return fail("--service-base needs a host");
            options.serviceBase = text;
        } else if (flag == "--browser") {
            if (!needValue(text) || (text != "system" && text != "follow"))
                return fail("--browser needs system or follow");
            options.browser = text == "follow" ? SignInBrowser::Follow : SignInBrowser::System;
        } else if (flag == "--trace") {
            if (!needValue(text)) return fail("--trace needs a list of trace kinds");
            for (const auto& kind : SplitList(text)) {
                std::vector<std::string> kinds;
                if (kind == "all") {
                    kinds = traceRegistry.Available();
                } else if (traceRegistry.IsAvailable(kind)) {
                    kinds = {kind};
                } else if (traceRegistry.IsPlanned(kind)) {
                    return fail("--trace " + kind + " is not available in this build yet");
                } else {
                    return fail("--trace: unknown kind \"" + kind + "\" (known: " + traceRegistry.Describe() + ")");
                }
                for (auto& k : kinds)
                    if (std::find(options.traces.begin(), options.traces.end(), k) == options.traces.end())
                        options.traces.push_back(k);
            }
        } else {
            return fail("unknown argument " + args[i]);
        }
    }
    return {options, {}};
}

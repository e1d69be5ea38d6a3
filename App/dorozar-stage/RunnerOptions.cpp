#include "RunnerOptions.h"

#include "TraceRegistry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace {

// Flags of the full runner that need parts of the stage this build does not have yet.
const std::set<std::string, std::less<>> notYetAvailable{
    "--avatar", "--size", "--display", "--out", "--every", "--fps-label", "--settings", "--service-base", "--browser",
};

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

} // namespace

std::string RunnerUsage() {
    return "usage: dorozar-stage [--script FILE|-] [--frames N] [--fps F] [--realtime]\n"
           "                     [--trace LIST] [--seed N] [--scene FILE]\n"
           "  --script   host messages as JSON Lines: {\"frame\":12,\"object\":\"Avatar\",\"method\":\"M\",\"arg\":\"text\"}\n"
           "  --frames   frames to run (default: one second past the last script line)\n"
           "  --fps      the fixed frame step is 1/F seconds (default 30)\n"
           "  --realtime pace frames by the wall clock\n"
           "  --trace    comma-separated trace kinds, or all\n"
           "  --seed     seed of the engine random generator (default 1)\n"
           "  --scene    the stage scene file (default Assets/Scenes/Stage.json)\n";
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
        if (notYetAvailable.contains(flag)) return fail(flag + " is not available in this build yet");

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
            if (!needValue(text) || !ParseNumber(text, frames) || frames < 0)
                return fail("--frames needs a whole number of at least 0");
            options.frames = frames;
        } else if (flag == "--fps") {
            double fps = 0;
            if (!needValue(text) || !ParseNumber(text, fps) || !std::isfinite(fps) || fps <= 0)
                return fail("--fps needs a number above 0");
            options.fps = fps;
        } else if (flag == "--seed") {
            std::uint32_t seed = 0;
            if (!needValue(text) || !ParseNumber(text, seed)) return fail("--seed needs a whole number from 0 to 4294967295");
            options.seed = seed;
        } else if (flag == "--scene") {
            if (!needValue(text) || text.empty()) return fail("--scene needs a file name");
            options.scene = text;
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

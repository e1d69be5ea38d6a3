/*
 * Turns the command-line arguments into a filled RunnerOptions, or into the text of the first
 * error met. ParseRunnerOptions builds a table from flag text to Flag, splits each argument at its
 * "=", fetches a separate value where the flag takes one, and lets the flag's apply function check
 * and store it. The small factories (Switch, NonEmptyText, WholeNumber, SizeFlag) make the regular
 * flags, while the Parse functions handle those with rules of their own. An apply function returns
 * nullopt on success, and the first text it returns instead ends the parse, so half-filled options
 * never reach the caller.
 */
#include "RunnerOptions.h"

#include "Script.h"
#include "TraceRegistry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <utility>

namespace {

// Larger than any texture a GLES 3 device is required to make, so a typo is caught here.
constexpr int maxSide = 16384;

// The number must fill the whole text: for "12x" from_chars stops at the x, ptr differs from end
// and the result is false. Leading spaces and a leading "+" are refused as well, a minus sign is
// refused for unsigned types, and a value too large for T comes back as an error instead of
// wrapping.
template <class T> bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, out);
    return error == std::errc{} && ptr == end && !text.empty();
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // With <= rather than <, the empty piece after a last comma counts too: "a, b," gives "a", "b"
    // and "", and an empty text gives one empty item. ParseTraces looks such an item up like any
    // other name.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(start, comma - start);
        // An item of spaces alone ends up empty: the first search yields npos, and erasing from 0
        // for npos characters clears it. In the next line npos + 1 wraps to 0, which is valid on
        // an empty string.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        items.push_back(item);
        start = comma + 1;
    }
    return items;
}

// "720x1280".
bool ParseSize(const std::string& text, PixelSize& out) {
    // Splitting at the first x is enough to refuse "720x1280x2", because its second part "1280x2"
    // is no whole number.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    PixelSize size;
    if (!ParseNumber(text.substr(0, x), size.width) || !ParseNumber(text.substr(x + 1), size.height)) return false;
    if (size.width < 1 || size.height < 1 || size.width > maxSide || size.height > maxSide) return false;
    // Written only after both sides passed, so a refused text leaves the caller's size as it was.
    out = size;
    return true;
}

// Must agree with what Substitute in Script.cpp accepts between "${" and "}", or a variable could
// be set that no script can refer to. The casts matter because the cctype functions are undefined
// for negative char values.
bool IsVariableName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); });
}

// One flag's handling: checks its value (absent when none was given) and stores it in the
// options; the error text when the value will not do.
using FlagError = std::optional<std::string>;
// With takesValue false the parser never consumes the following argument, but a value given inline
// with "=" still reaches apply, which decides what to do with it.
struct Flag {
    bool takesValue = true;
    std::function<FlagError(const std::optional<std::string>& value, RunnerOptions& options)> apply;
};

// "--flag=value" as its flag and value.
std::pair<std::string, std::optional<std::string>> SplitInlineValue(const std::string& arg) {
    // Only the first "=" splits, so "--var=NAME=VALUE" becomes "--var" and "NAME=VALUE". An
    // argument with a single dash stays whole.
    const auto eq = arg.find('=');
    if (!arg.starts_with("--") || eq == std::string::npos) return {arg, std::nullopt};
    // "--out=" yields a value that is present but empty. It therefore does not pull in the next
    // argument, and NonEmptyText refuses it.
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

// The member pointer picks the bool to set, so one function serves each plain switch. The flag's
// own name is captured for the error text.
Flag Switch(bool RunnerOptions::*member, std::string flag) {
    return {false, [member, flag](const std::optional<std::string>& value, RunnerOptions& o) -> FlagError {
                if (value) return flag + " takes no value";
                o.*member = true;
                return std::nullopt;
            }};
}

// T is the type inside the optional, a string or a filesystem path here; both can be assigned from
// the text. Whether the file exists is not checked at this point.
template <class T> Flag NonEmptyText(std::optional<T> RunnerOptions::*member, std::string error) {
    return {true, [member, error](const std::optional<std::string>& value, RunnerOptions& o) -> FlagError {
                if (!value || value->empty()) return error;
                o.*member = *value;
                return std::nullopt;
            }};
}

// Whole numbers from `lo` to `hi`.
template <class T, class Member> Flag WholeNumber(Member RunnerOptions::*member, T lo, T hi, std::string error) {
    // T is the type parsed and compared, Member the type of the field, so the same code fills the
    // optional `frames` and the plain `every`. Both bounds are inclusive.
    return {true, [member, lo, hi, error](const std::optional<std::string>& value, RunnerOptions& o) -> FlagError {
                T number{};
                if (!value || !ParseNumber(*value, number) || number < lo || number > hi) return error;
                o.*member = number;
                return std::nullopt;
            }};
}

Flag SizeFlag(std::string flag, PixelSize& (*target)(RunnerOptions&)) {
    return {true, [flag, target](const std::optional<std::string>& value, RunnerOptions& o) -> FlagError {
                PixelSize size;
                if (!value || !ParseSize(*value, size))
                    return flag + " needs WIDTHxHEIGHT, each from 1 to " + std::to_string(maxSide);
                // The target is asked for only once the size is valid. For --display that call
                // also creates the optional, so a refused value leaves `display` absent.
                target(o) = size;
                return std::nullopt;
            }};
}

FlagError ParseFps(const std::optional<std::string>& value, RunnerOptions& o) {
    double fps = 0;
    // from_chars also reads "inf" and "nan" as doubles, hence the isfinite test. Zero must go
    // because the frame step is 1 / fps.
    if (!value || !ParseNumber(*value, fps) || !std::isfinite(fps) || fps <= 0) return "--fps needs a number above 0";
    o.fps = fps;
    return std::nullopt;
}

FlagError ParseVariable(const std::optional<std::string>& value, RunnerOptions& o) {
    // A missing value and a value without "=" both end as npos and share one error. The first "="
    // separates, so "A=b=c" sets A to "b=c", and "A=" sets it to an empty text.
    const auto eq = value ? value->find('=') : std::string::npos;
    if (eq == std::string::npos || !IsVariableName(value->substr(0, eq)))
        return "--var needs NAME=VALUE with a NAME of letters, digits and _";
    // Giving the same NAME again replaces the earlier value.
    o.variables[value->substr(0, eq)] = value->substr(eq + 1);
    return std::nullopt;
}

FlagError ParseServiceBase(const std::optional<std::string>& value, RunnerOptions& o) {
    if (!value || !(value->starts_with("http://") || value->starts_with("https://")) ||
        value->find_first_of(" ?#") != std::string::npos)
        return "--service-base needs an http:// or https:// URL without query";
    std::string base = *value;
    while (base.ends_with('/')) base.pop_back();
    if (base.ends_with(':') || base.ends_with("://")) return "--service-base needs a host";
    o.serviceBase = base;
    return std::nullopt;
}

FlagError ParseBrowser(const std::optional<std::string>& value, RunnerOptions& o) {
    if (!value || (*value != "system" && *value != "follow")) return "--browser needs system or follow";
    o.browser = *value == "follow" ? SignInBrowser::Follow : SignInBrowser::System;
    return std::nullopt;
}

// Adds the listed kinds ("all": every available one) to those already asked for.
FlagError ParseTraces(const std::optional<std::string>& value, RunnerOptions& o, const TraceRegistry& registry) {
    if (!value) return "--trace needs a list of trace kinds";
    // Kinds before a bad one are already in `o.traces` when the error returns; that does no harm,
    // since ParseRunnerOptions then hands back no options at all.
    for (const auto& kind : SplitList(*value)) {
        std::vector<std::string> kinds;
        if (kind == "all") {
            kinds = registry.Available();
        } else if (registry.IsAvailable(kind)) {
            kinds = {kind};
        } else if (registry.IsPlanned(kind)) {
            return "--trace " + kind + " is not available in this build yet";
        } else {
            return "--trace: unknown kind \"" + kind + "\" (known: " + registry.Describe() + ")";
        }
        // A kind already present is skipped and keeps its first place, so "all" after a single
        // kind, or a second --trace, adds just the new ones.
        for (auto& k : kinds)
            if (std::find(o.traces.begin(), o.traces.end(), k) == o.traces.end()) o.traces.push_back(k);
    }
    return std::nullopt;
}

// The --trace entry holds a reference to the registry, so the table must not outlive it;
// ParseRunnerOptions keeps the table as a local.
std::map<std::string, Flag> Flags(const TraceRegistry& traceRegistry) {
    // Help merely sets a field and parsing goes on, so a bad argument after --help still produces
    // an error.
    const Flag help{false, [](const std::optional<std::string>&, RunnerOptions& o) -> FlagError {
                        o.help = true;
                        return std::nullopt;
                    }};
    return {
        {"--help", help},
        {"-h", help},
        {"--realtime", Switch(&RunnerOptions::realtime, "--realtime")},
        {"--fps-label", Switch(&RunnerOptions::fpsLabel, "--fps-label")},
        {"--script", NonEmptyText(&RunnerOptions::script, "--script needs a file name or -")},
        {"--scene", NonEmptyText(&RunnerOptions::scene, "--scene needs a file name")},
        {"--avatar", NonEmptyText(&RunnerOptions::avatar, "--avatar needs a file name")},
        {"--out", NonEmptyText(&RunnerOptions::out, "--out needs a directory")},
        {"--settings", NonEmptyText(&RunnerOptions::settings, "--settings needs a file name")},
        {"--frames", WholeNumber<std::int64_t>(&RunnerOptions::frames, 0, LastFrame,
                                               "--frames needs a whole number from 0 to " + std::to_string(LastFrame))},
        {"--every", WholeNumber<std::int64_t>(&RunnerOptions::every, 1, std::numeric_limits<std::int64_t>::max(),
                                              "--every needs a whole number of at least 1")},
        {"--seed", WholeNumber<std::uint32_t>(&RunnerOptions::seed, 0, std::numeric_limits<std::uint32_t>::max(),
                                              "--seed needs a whole number from 0 to 4294967295")},
        {"--fps", {true, ParseFps}},
        {"--size", SizeFlag("--size", [](RunnerOptions& o) -> PixelSize& { return o.size; })},
        {"--display", SizeFlag("--display", [](RunnerOptions& o) -> PixelSize& { return o.display.emplace(); })},
        {"--var", {true, ParseVariable}},
        {"--service-base", {true, ParseServiceBase}},
        {"--browser", {true, ParseBrowser}},
        {"--trace",
         {true, [&traceRegistry](const std::optional<std::string>& value,
                                 RunnerOptions& o) { return ParseTraces(value, o, traceRegistry); }}},
    };
}

} // namespace

RunnerOptionsResult ParseRunnerOptions(const std::vector<std::string>& args, const TraceRegistry& traceRegistry) {
    const std::map<std::string, Flag> flags = Flags(traceRegistry);
    RunnerOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto [name, value] = SplitInlineValue(args[i]);
        const auto flag = flags.find(name);
        if (flag == flags.end()) return {std::nullopt, "unknown argument " + args[i]};
        // The next argument is taken whatever it looks like: "--script -" works, and "--script
        // --realtime" names a file "--realtime". When nothing follows, the value stays absent and
        // apply reports the error.
        if (flag->second.takesValue && !value && i + 1 < args.size()) value = args[++i];
        if (FlagError error = flag->second.apply(value, options)) return {std::nullopt, std::move(*error)};
    }
    return {options, {}};
}

// The defaults quoted here are plain text, so they have to be kept in step with the initialisers
// in RunnerOptions. A new flag needs both an entry in Flags and a line here.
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

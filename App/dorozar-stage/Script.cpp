/*
 * Reads a runner script line by line into messages whose frames never decrease. ReadScript numbers
 * the lines, skips blank ones and passes the previous message's frame to ReadLine, which parses
 * and checks one JSON object and fills in a missing frame. Substitute replaces variable references
 * in the arg on the way. Anything wrong is thrown as a LineError, and ReadScript turns that into
 * an error with its line number and no messages.
 */
#include "Script.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <string_view>

namespace {

// Carries just the reason; ReadScript catches it and adds the line number, which the throwing
// functions do not know.
struct LineError {
    std::string reason;
};

// The calls the stage makes on the host; a line can wait for any of them.
constexpr std::array<std::string_view, 16> bridgeMethods{"onStart",
                                                         "onChangedFullscreen",
                                                         "onUpdateFrame",
                                                         "onVrmLoadedFromPath",
                                                         "onFailedToLoadVrmFromPath",
                                                         "onEncryptedVrmLoadedFromPath",
                                                         "onFailedToLoadEncryptedVrmFromPath",
                                                         "onStartAnimation",
                                                         "onRequestLoadRefreshToken",
                                                         "onRequestStoreRefreshToken",
                                                         "onRequestDeleteRefreshToken",
                                                         "onFailedToCoordinateWithVarnelo",
                                                         "onReceiveUserProfileFromOmbra",
                                                         "onReceivedItems",
                                                         "onVrmLoaded",
                                                         "onFailedToLoadVrm"};

bool IsNameChar(char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); }

// Copies the arg piece by piece. For "a${N}b" with N=1, open is 1 and end stops at the brace at 4,
// so "a" and "1" are appended and the search resumes at 5. Inserted values are not searched again,
// so a "${" inside a value stays as it is.
std::string Substitute(const std::string& arg, const ScriptVariables& variables) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = arg.find("${", at);
        if (open == std::string::npos) break;
        std::size_t end = open + 2;
        while (end < arg.size() && IsNameChar(arg[end])) ++end;
        // Only "${NAME}" is a reference; any other "${" stays as written.
        if (end == open + 2 || end >= arg.size() || arg[end] != '}' ||
            std::isdigit(static_cast<unsigned char>(arg[open + 2]))) {
            // Just the "${" is stepped over, not the characters after it, so in "${${A}" the
            // second "${" is still found as a reference.
            out.append(arg, at, open + 2 - at);
            at = open + 2;
            continue;
        }
        const std::string name = arg.substr(open + 2, end - open - 2);
        auto it = variables.find(name);
        if (it == variables.end())
            throw LineError{"${" + name + "} has no value (give it with --var " + name + "=VALUE)"};
        out.append(arg, at, open - at).append(it->second);
        at = end + 1;
    }
    return out.append(arg, at);
}

// previousFrame is 0 for the first message, so one without "frame" runs in frame 1.
ScriptMessage ReadLine(const std::string& text, std::int64_t previousFrame, const ScriptVariables& variables) {
    nlohmann::json line;
    try {
        line = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw LineError{std::string("not valid JSON (") + e.what() + ")"};
    }
    if (!line.is_object()) throw LineError{"a line must be a JSON object"};
    for (const auto& [key, value] : line.items())
        if (key != "frame" && key != "object" && key != "method" && key != "arg" && key != "after")
            throw LineError{"unknown key \"" + key + "\" (a line has frame, object, method, arg and after)"};

    ScriptMessage message;
    // An absent optional key reads as an empty text, but a key that is there with another type is
    // an error even when optional.
    auto text_of = [&](const char* key, bool required) -> std::string {
        auto it = line.find(key);
        if (it == line.end()) {
            if (required) throw LineError{std::string("\"") + key + "\" is missing"};
            return {};
        }
        if (!it->is_string()) throw LineError{std::string("\"") + key + "\" must be a string"};
        return it->get<std::string>();
    };
    if (line.contains("after")) {
        message.after = text_of("after", true);
        if (std::find(bridgeMethods.begin(), bridgeMethods.end(), *message.after) == bridgeMethods.end())
            throw LineError{"\"after\" must name a bridge method such as onReceivedItems, not \"" + *message.after +
                            "\""};
    }
    // A line that only waits sends nothing.
    const bool waitOnly =
        message.after && !line.contains("object") && !line.contains("method") && !line.contains("arg");
    // A single one of object, method or arg beside "after" makes the line a sending one, which
    // then needs both object and method. Variables are replaced in the arg alone.
    if (!waitOnly) {
        message.object = text_of("object", true);
        message.method = text_of("method", true);
        message.arg = Substitute(text_of("arg", false), variables);
        if (message.object.empty()) throw LineError{"\"object\" must name a scene object"};
        if (message.method.empty()) throw LineError{"\"method\" must name a method"};
    }

    if (auto it = line.find("frame"); it != line.end()) {
        // JSON integers above the int64 maximum are held as unsigned and would turn negative in
        // the conversion below, so they are ruled out first. A number written as 12.0 is a float
        // and is refused too.
        const bool integer =
            it->is_number_integer() &&
            (!it->is_number_unsigned() ||
             it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        if (!integer || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > LastFrame)
            throw LineError{"\"frame\" must be a whole number from 1 to " + std::to_string(LastFrame)};
        message.frame = it->get<std::int64_t>();
        // An equal frame passes, so several messages can share one frame and keep their script
        // order.
        if (message.frame < previousFrame)
            throw LineError{"frame " + std::to_string(message.frame) + " comes before frame " +
                            std::to_string(previousFrame) + " of an earlier line"};
    } else {
        // After a line in frame 2147483647 there is no next frame to give, so such a line needs
        // its own "frame".
        if (previousFrame >= LastFrame)
            throw LineError{"the line would run after frame " + std::to_string(LastFrame) + ", the last a run has"};
        message.frame = previousFrame + 1;
    }
    return message;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r") == std::string::npos; }

} // namespace

ScriptResult ReadScript(std::istream& in, const ScriptVariables& variables) {
    ScriptResult result;
    std::string text;
    std::size_t number = 0;
    std::int64_t previousFrame = 0;
    while (std::getline(in, text)) {
        // Counted before the blank test, so the reported numbers match the lines of the file.
        ++number;
        if (IsBlank(text)) continue;
        try {
            result.messages.push_back(ReadLine(text, previousFrame, variables));
            result.messages.back().line = number;
            previousFrame = result.messages.back().frame;
        } catch (const LineError& e) {
            // Messages read before the bad line are dropped, so a caller gets either the whole
            // script or none of it.
            result.messages.clear();
            result.errorLine = number;
            result.error = e.reason;
            return result;
        }
    }
    return result;
}

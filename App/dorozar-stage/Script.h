#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The last frame a run can reach: a whole 32-bit count, years of frames at any rate, so frame
// arithmetic never nears the ends of its 64-bit type.
inline constexpr std::int64_t LastFrame = 2147483647;

// One host message of a runner script, with the frame at whose start it runs (from 1).
struct ScriptMessage {
    std::int64_t frame = 1;
    // Empty for a line that only waits.
    std::string object;
    std::string method;
    std::string arg;
    // A bridge method the line waits for: it runs at the start of the frame after that call, made
    // since the previous line ran, and every later line moves back by the frames it waited.
    std::optional<std::string> after;
    // Where it is in the script (from 1), for messages about it.
    std::size_t line = 0;
};

struct ScriptResult {
    std::vector<ScriptMessage> messages;
    // Set for the first malformed line: its number (from 1) and what is wrong with it.
    std::optional<std::size_t> errorLine;
    std::string error;
};

// JSON Lines, one message a line: {"frame": 12, "object": "Avatar", "method": "M", "arg": "x"},
// optionally with "after": "onReceivedItems" (a line with only "after" and "frame" just waits).
// Without "frame" a line runs one frame after the previous line; blank lines are skipped.
// Frames never go backwards, and other keys or bridge method names are refused, so a typo cannot
// silently change a run. "${NAME}" in an arg becomes the variable's value (a script need not
// know where the build put its files); a name without a value is an error of its line.
using ScriptVariables = std::map<std::string, std::string>;
ScriptResult ReadScript(std::istream& in, const ScriptVariables& variables = {});

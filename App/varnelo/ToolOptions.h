#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The command line: global options, the command and its words and options.
struct ToolOptions {
    std::optional<std::string> base;
    std::optional<std::string> token;
    std::optional<std::string> settings;
    std::string command;
    std::vector<std::string> arguments; // words after the command
    std::optional<std::string> output;  // -o
    std::optional<std::string> type;    // --type
    bool raw = false;
    bool fromStdin = false; // login --stdin
    bool noBrowser = false; // login --no-browser

    // Throws UsageError for anything it does not understand.
    static ToolOptions Parse(int argc, char** argv);
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const ToolUsage;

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
    bool help = false;      // --help: usage on stdout
    bool version = false;   // --version

    // Throws UsageError for anything it does not understand. The access token comes from
    // --token, or its first line of standard input with --token -, or the environment variable
    // VARNELO_ACCESS_TOKEN, so that it need not show in the process list.
    static ToolOptions Parse(int argc, char** argv);
};

// A token from the first line of standard input (for "-"); UsageError when there is none.
std::string TokenFromStandardInput(const char* what);

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const ToolUsage;
extern const char* const ToolVersion;

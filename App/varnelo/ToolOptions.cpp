/*
 * Turns the command line into a ToolOptions in a single pass and then settles where the access
 * token comes from. Every refusal is a UsageError, which main prints above the usage text before
 * exiting with the bad-usage status. Whether the command exists and its arguments fit is not
 * checked here, so a misspelt command passes Parse. Standard input is read for a token only after
 * the whole command line has been accepted.
 */
#include "ToolOptions.h"

#include <cstdlib>
#include <iostream>

// The pieces are joined at compile time, so VARNELO_TOOL_VERSION has to be defined as a string
// literal.
const char* const ToolVersion = "varnelo " VARNELO_TOOL_VERSION "\n";

// Goes to stdout for --help and to stderr after a usage error. Parse does not read it, so a new
// option has to be added in both places.
const char* const ToolUsage = "usage: varnelo [--base URL] [--token ACCESS_TOKEN|-] [--settings FILE] COMMAND [ARGS]\n"
                              "       varnelo --help | --version\n"
                              "  me [--raw]                 own profile (record as JSON, or the body as received)\n"
                              "  items [--raw]              own items\n"
                              "  profiles ID...             profiles by id\n"
                              "  item ID...                 item metadata by id\n"
                              "  capacity                   item box capacity\n"
                              "  download FILE_ID -o OUT    download and decrypt (progress on a terminal's stderr)\n"
                              "  upload PATH --type KIND    post an item (character, environment or prop)\n"
                              "  update ITEM_ID PATH        replace an item's file\n"
                              "  icon ITEM_ID PATH          replace an item's icon\n"
                              "  delete ITEM_ID             delete an item\n"
                              "  login [--stdin] [--no-browser]  browser sign-in; prints the tokens as JSON\n"
                              "  refresh [REFRESH_TOKEN|-]  refresh; prints the tokens as JSON\n"
                              "  revoke                     revoke the tokens of --token\n"
                              "  decrypt PATH -o OUT        decrypt an item file with the settings' password\n"
                              "--token - reads the access token from standard input; without --token it is\n"
                              "VARNELO_ACCESS_TOKEN. refresh without a token reads VARNELO_REFRESH_TOKEN.\n"
                              "After -- every word is an argument (a token or id that starts with a dash).\n";

ToolOptions ToolOptions::Parse(int argc, char** argv) {
    ToolOptions options;
    // Set by the first "--"; a second one is then an ordinary word.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            // The next word is taken whatever it looks like, and i moves past it: "--token -abc"
            // gives the token "-abc", and "-o --raw" names an output "--raw".
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        // Tokens and ids may start with a dash: after "--" every word is an argument.
        if (optionsEnded) {
            // The command itself may follow "--": "-- item -x" gives the command "item" with the
            // argument "-x".
            if (options.command.empty()) options.command = arg;
            else options.arguments.push_back(arg);
        } else if (arg == "--") optionsEnded = true;
        else if (arg == "--help" || arg == "-h") options.help = true;
        else if (arg == "--version") options.version = true;
        else if (arg == "--base") options.base = value();
        else if (arg == "--token") options.token = value();
        else if (arg == "--settings") options.settings = value();
        else if (arg == "-o") options.output = value();
        else if (arg == "--type") options.type = value();
        else if (arg == "--raw") options.raw = true;
        else if (arg == "--stdin") options.fromStdin = true;
        else if (arg == "--no-browser") options.noBrowser = true;
        else if (arg.size() > 1 && arg[0] == '-' && arg != "-") throw UsageError("unknown option " + arg);
        else if (options.command.empty()) options.command = arg;
        else options.arguments.push_back(arg);
    }
    // Returning here lets --help work without a command and without touching standard input. The
    // loop has already run, so "--help --bogus" is still a usage error.
    if (options.help || options.version) return options;
    if (options.command.empty()) throw UsageError("no command");
    // A --token on the command line wins over the environment, even when it is empty: the variable
    // is looked up only if the option was not given at all.
    if (options.token && *options.token == "-") options.token = TokenFromStandardInput("--token -");
    else if (!options.token)
        if (const char* token = std::getenv("VARNELO_ACCESS_TOKEN"); token && *token) options.token = token;
    return options;
}

std::string TokenFromStandardInput(const char* what) {
    std::string line;
    // At the end of input the line stays empty and is refused below just like a blank one.
    // Trailing blanks and a carriage return are cut, so "abc \r\n" gives "abc", but leading blanks
    // are kept.
    std::getline(std::cin, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) throw UsageError(std::string(what) + " found no token on standard input");
    return line;
}

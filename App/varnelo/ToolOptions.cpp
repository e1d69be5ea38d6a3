#include "ToolOptions.h"

const char* const ToolUsage = "usage: varnelo [--base URL] [--token ACCESS_TOKEN] [--settings FILE] COMMAND [ARGS]\n"
                              "  me [--raw]                 own profile (record as JSON, or the body as received)\n"
                              "  items [--raw]              own items\n"
                              "  profiles ID...             profiles by id\n"
                              "  item ID...                 item metadata by id\n"
                              "  capacity                   item box capacity\n"
                              "  download FILE_ID -o OUT    download and decrypt (progress bar on stderr)\n"
                              "  upload PATH --type KIND    post an item (character, environment or prop)\n"
                              "  update ITEM_ID PATH        replace an item's file\n"
                              "  icon ITEM_ID PATH          replace an item's icon\n"
                              "  delete ITEM_ID             delete an item\n"
                              "  login [--stdin] [--no-browser]  browser sign-in; prints the tokens as JSON\n"
                              "  refresh REFRESH_TOKEN      refresh; prints the tokens as JSON\n"
                              "  revoke                     revoke the tokens of --token\n"
                              "  decrypt PATH -o OUT        decrypt an item file with the settings' password\n";

ToolOptions ToolOptions::Parse(int argc, char** argv) {
    ToolOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--base") options.base = value();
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
    if (options.command.empty()) throw UsageError("no command");
    return options;
}

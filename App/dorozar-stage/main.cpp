// dorozar-stage: the stage headless, frame by frame, driven by a script of host messages.
// Standard output carries JSON Lines only; the log goes to standard error.

#include "Runner.h"
#include "RunnerOptions.h"
#include "Script.h"
#include "StderrLog.h"
#include "TraceRegistry.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    // Declared first and so destroyed last: entries logged while options are parsed, the script is
    // read or the runner works still reach stderr.
    StderrLog log;
    const TraceRegistry traces = TraceRegistry::Standard();
    auto parsed = ParseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc), traces);
    if (!parsed.options) {
        std::fprintf(stderr, "dorozar-stage: %s\n%s", parsed.error.c_str(), RunnerUsage().c_str());
        // Status 2 covers bad options as well as an unreadable or faulty script. Asking for help
        // ends with 0, and its text goes to stderr too.
        return 2;
    }
    RunnerOptions options = std::move(*parsed.options);
    if (options.help) {
        std::fputs(RunnerUsage().c_str(), stderr);
        return 0;
    }

    ScriptResult script;
    if (options.script) {
        // Stays unopened when the script is "-", because std::cin is read in its place.
        std::ifstream file;
        if (*options.script != "-") {
            file.open(*options.script);
            if (!file) {
                std::fprintf(stderr, "dorozar-stage: cannot read the script %s\n", options.script->c_str());
                return 2;
            }
        }
        script = ReadScript(*options.script == "-" ? std::cin : file, options.variables);
        if (script.errorLine) {
            std::fprintf(stderr, "dorozar-stage: script line %zu: %s\n", *script.errorLine, script.error.c_str());
            return 2;
        }
    }
    // Options and messages are moved into the runner, so neither local may be used after this.
    return Runner(std::move(options), std::move(script.messages), traces).Run();
}

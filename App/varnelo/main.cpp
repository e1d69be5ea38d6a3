// varnelo: the service library on the command line. Exit status: 0 success, 1 a service failure
// (stderr says what, in words), 2 bad usage, 3 any other failure.

#include "Commands.h"
#include "ExitCode.h"
#include "ToolOptions.h"
#include "ToolSession.h"

#include <cstdio>

int main(int argc, char** argv) {
    ToolOptions options;
    try {
        options = ToolOptions::Parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "varnelo: %s\n%s", e.what(), ToolUsage);
        return ExitCode::BadUsage;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? ToolUsage : ToolVersion, stdout);
        return ExitCode::Success;
    }
    try {
        ToolSession session(options);
        return RunCommand(session);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "varnelo: %s\n%s", e.what(), ToolUsage);
        return ExitCode::BadUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnelo: %s\n", e.what());
        return ExitCode::OtherFailure;
    }
}

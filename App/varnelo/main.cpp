// varnelo: the service library on the command line. Exit status: 0 success, 1 a service failure
// (stderr: the failure's text form), 2 bad usage, 3 any other failure.

#include "Commands.h"
#include "ExitCode.h"
#include "ToolOptions.h"
#include "ToolSession.h"

#include "ApiClient/V1/Result/ExceptionText.h"

#include <cstdio>

int main(int argc, char** argv) {
    ToolOptions options;
    try {
        options = ToolOptions::Parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "varnelo: %s\n%s", e.what(), ToolUsage);
        return ExitCode::BadUsage;
    }
    try {
        ToolSession session(options);
        return RunCommand(session);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "varnelo: %s\n%s", e.what(), ToolUsage);
        return ExitCode::BadUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnelo: %s\n", Tessaly::Varnelo::ApiClient::V1::DescribeException(e).c_str());
        return ExitCode::OtherFailure;
    }
}

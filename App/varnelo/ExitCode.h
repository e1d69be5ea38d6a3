#pragma once

// The tool's exit statuses.
enum ExitCode : int {
    Success = 0,
    ServiceFailure = 1, // stderr: the failure's text form
    BadUsage = 2,
    OtherFailure = 3, // stderr says what
};

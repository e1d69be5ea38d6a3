#pragma once

#include "RunnerOptions.h"
#include "Script.h"

class TraceRegistry;

// Runs the stage frame by frame: each script message is sent before the frame it belongs to,
// bridge calls and trace lines go to standard output as JSON Lines.
class Runner {
public:
    Runner(RunnerOptions options, std::vector<ScriptMessage> script, const TraceRegistry& traces);
    // The exit status: 0 after the last frame, 2 when the stage cannot be made from the options,
    // 1 when a script line waited in vain for a bridge call.
    int Run();

private:
    RunnerOptions options_;
    std::vector<ScriptMessage> script_;
    const TraceRegistry& traces_;
};

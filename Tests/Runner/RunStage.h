#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// One run of the built dorozar-stage binary.
struct StageRun {
    int exitStatus = -1;
    std::vector<nlohmann::json> lines;  // trace lines of standard output
    std::vector<nlohmann::json> bridge; // bridge-call lines of standard output
    std::string stdoutText;
    std::string stderrText;
};

// Runs the runner with `args`; `script` (when not empty) is written to a file and passed with
// --script, or fed to standard input when `scriptOnStdin`. Killed and reported as failed after
// a generous upper bound, so a hang fails the test instead of stalling the suite.
// The run's locale is `locale` (LC_ALL), so the host culture is known whatever the caller's is.
StageRun RunStage(const std::vector<std::string>& args, const std::string& script = {}, bool scriptOnStdin = false,
                  const std::string& locale = "C");

// A script line addressed to the input provider.
std::string ProviderLine(const std::string& method, const std::string& arg, int frame = 0);

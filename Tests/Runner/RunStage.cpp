/*
 * Runs the stage binary once as a child process and turns what it leaves behind into a StageRun.
 * The script, standard output and standard error are files in a directory made for the run; the
 * child is polled until it ends or the deadline passes, and only then are the files read and the
 * output split line by line into trace and bridge values. Trouble is reported through ADD_FAILURE,
 * so the function needs a running test around it.
 */
#include "RunStage.h"

#include "Tests/Support/Emulation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::filesystem::path MakeRunDirectory() {
    static int counter = 0;
    // The process id keeps parallel test processes apart, the counter the runs within one process.
    auto dir = std::filesystem::temp_directory_path() /
               ("dorozar-runner-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

StageRun RunStage(const std::vector<std::string>& args, const std::string& script, bool scriptOnStdin,
                  const std::string& locale) {
    // Its exit status stays -1 on the early returns below, which no finished process yields.
    StageRun run;
    const auto dir = MakeRunDirectory();
    const auto scriptFile = dir / "script.jsonl";
    const auto outFile = dir / "stdout";
    const auto errFile = dir / "stderr";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the child opens it.
    std::ofstream(scriptFile, std::ios::binary) << script;

    std::vector<std::string> argv{STAGE_BINARY_DIR "/App/dorozar-stage/dorozar-stage"};
    if (!script.empty()) {
        argv.push_back("--script");
        argv.push_back(scriptOnStdin ? "-" : scriptFile.string());
    }
    argv.insert(argv.end(), args.begin(), args.end());
    argv = StageTest::WithEmulator(std::move(argv));
    std::vector<char*> raw;
    // Pointers into the strings of `argv`, which must not change from here until the spawn.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // "LANG=" is matched with its equals sign, so LANGUAGE stays while LANG and LC_CTYPE go.
        if (!entry.starts_with("LC_") && !entry.starts_with("LANG=")) environment.push_back(entry);
    }
    environment.push_back("LC_ALL=" + locale);
    std::vector<char*> rawEnvironment;
    for (auto& e : environment) rawEnvironment.push_back(e.data());
    rawEnvironment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, scriptOnStdin ? scriptFile.c_str() : "/dev/null", O_RDONLY, 0);
    // Files rather than pipes: nothing reads while the child runs, and a full pipe would block it.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), rawEnvironment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << raw[0];
        return run;
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + StageTest::Scaled(std::chrono::seconds(120));
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "dorozar-stage did not finish in time";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal follows the shell's convention: signal 11 gives 139.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.stdoutText = ReadFile(outFile);
    run.stderrText = ReadFile(errFile);
    std::istringstream lines(run.stdoutText);
    for (std::string line; std::getline(lines, line);) {
        try {
            // Sorted by the "bridge" key alone; any other valid JSON counts as a trace line.
            auto value = nlohmann::json::parse(line);
            (value.contains("bridge") ? run.bridge : run.lines).push_back(std::move(value));
        } catch (const nlohmann::json::exception&) {
            ADD_FAILURE() << "standard output carries a line that is not JSON: " << line;
        }
    }
    std::filesystem::remove_all(dir);
    return run;
}

std::string ProviderLine(const std::string& method, const std::string& arg, int frame) {
    nlohmann::json line;
    // Without the key the line has no frame of its own; the runner tests expect it to run one
    // frame after the line before it.
    if (frame > 0) line["frame"] = frame;
    line["object"] = "NativeMessageEventProvider";
    line["method"] = method;
    line["arg"] = arg;
    return line.dump() + "\n";
}

/*
 * Spawns the server with its standard output on a pipe and takes the first line it prints as the
 * base URL. The constructor blocks until that line arrives, the pipe ends or the time limit
 * passes. The destructor goes by `pid_` and `output_`, which stay at -1 for whatever was not
 * obtained, and asks the child to end before killing it.
 */
#include "DevServerProcess.h"

#include "Tests/Support/Emulation.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The first line of `fd`, or "" when none arrives in time.
std::string FirstLine(int fd, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check above decides.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char c = 0;
        // Read byte by byte, so nothing past the newline is consumed; a pipe that ends before it
        // gives "", not the partial line.
        if (::read(fd, &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
}

// Whether the child ended within `limit`.
bool Reap(int pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

DevServerProcess::DevServerProcess(const std::vector<std::string>& args) {
    std::vector<std::string> argv{DEVSERVER, "--port", "0", "--quiet"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv = StageTest::WithEmulator(std::move(argv));
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        // posix_spawn leaves the pid unspecified on failure, and the destructor would signal it.
        pid_ = -1;
        ::close(out[0]);
        return;
    }
    // Kept open until the destructor, so later writes by the child do not meet a closed pipe.
    output_ = out[0];
    baseUrl_ = FirstLine(output_, StageTest::Scaled(std::chrono::seconds(20)));
}

DevServerProcess::~DevServerProcess() {
    if (output_ >= 0) ::close(output_);
    // kill() with 0 or -1 would signal a whole process group or every process it may reach.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!Reap(pid_, StageTest::Scaled(std::chrono::seconds(10)))) {
        ::kill(pid_, SIGKILL);
        Reap(pid_, std::chrono::seconds(10));
    }
}

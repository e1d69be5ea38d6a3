/*
 * Starts a program with posix_spawn and keeps this process's ends of its three pipes. Pump is the
 * one place that reads them: it appends whatever has arrived to out_ and err_, and the line
 * readers and Wait call it in a loop. Both streams are therefore drained whichever one is asked
 * for, and the program does not stall on a full pipe meanwhile. status_ stays -2 until Wait has
 * collected the program, which tells the destructor whether it must still end it.
 */
#include "ChildProcess.h"

#include "Tests/Support/Emulation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void Pipe(int fds[2]) {
    // Close-on-exec keeps this side's ends out of the program. If it inherited the write end of
    // its own standard input, it would never see the end of that input. The copies made by dup2
    // onto 0, 1 and 2 do stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& environment) {
    argv = StageTest::WithEmulator(std::move(argv));
    std::vector<char*> envp;
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view own(*entry);
        const auto replaced = [&](const std::string& given) {
            // The '=' is part of the compared name, so a given HOME=/x replaces HOME=/y but leaves
            // HOMEPAGE=z alone.
            const auto name = given.substr(0, given.find('=') + 1);
            return own.starts_with(name);
        };
        if (std::none_of(environment.begin(), environment.end(), replaced)) envp.push_back(*entry);
    }
    envp.push_back(nullptr);
    int in[2], out[2], err[2];
    Pipe(in);
    Pipe(out);
    Pipe(err);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int error = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a copy of out[1] or err[1], reading the other end would never report
    // the end of the stream.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    inFd_ = in[1];
    outFd_ = out[0];
    errFd_ = err[0];
    // Writing to a program that has already ended then fails in WriteInput instead of killing this
    // process. The setting is process-wide.
    signal(SIGPIPE, SIG_IGN);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() {
    if (status_ == -2) {
        Terminate();
        Wait(std::chrono::milliseconds(5000));
    }
    for (int fd : {inFd_, outFd_, errFd_})
        if (fd >= 0) close(fd);
}

void ChildProcess::WriteInput(const std::string& text) {
    if (inFd_ >= 0 && write(inFd_, text.data(), text.size()) < 0) CloseInput();
}

void ChildProcess::CloseInput() {
    if (inFd_ >= 0) close(inFd_);
    inFd_ = -1;
}

bool ChildProcess::Pump(std::chrono::milliseconds wait) {
    // poll skips negative descriptors, so a stream that is already closed can keep its slot.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) return false;
    if (poll(fds, 2, static_cast<int>(wait.count())) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
        // A hang-up is read too: read first returns what is left in the pipe and then 0, which
        // closes the stream here.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        int& fd = i == 0 ? outFd_ : errFd_;
        if (n <= 0) {
            close(fd);
            fd = -1;
        } else {
            (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
        }
    }
    return true;
}

std::string ChildProcess::TakeLine(std::string& stream, std::size_t& taken, bool (ChildProcess::*open)() const,
                                   std::chrono::milliseconds deadline) {
    auto end = Clock::now() + StageTest::Scaled(deadline);
    while (true) {
        // The buffer is searched before the deadline is checked, so lines already received are
        // still handed out late. With "a\nb\n" and taken at 0 this returns "a" and moves taken to
        // 2; the stream itself stays whole for Output() and Errors().
        std::size_t newline = stream.find('\n', taken);
        if (newline != std::string::npos) {
            std::string line = stream.substr(taken, newline - taken);
            taken = newline + 1;
            return line;
        }
        if (!(this->*open)() || Clock::now() >= end) return "";
        Pump(std::chrono::milliseconds(20));
    }
}

std::string ChildProcess::ReadOutputLine(std::chrono::milliseconds deadline) {
    return TakeLine(out_, outTaken_, &ChildProcess::OutOpen, deadline);
}

std::string ChildProcess::ReadErrorLine(std::chrono::milliseconds deadline) {
    return TakeLine(err_, errTaken_, &ChildProcess::ErrOpen, deadline);
}

int ChildProcess::Wait(std::chrono::milliseconds deadline) {
    if (status_ != -2) return status_;
    auto end = Clock::now() + StageTest::Scaled(deadline);
    while (true) {
        Pump(std::chrono::milliseconds(20));
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The program is gone, but its last output may still be in the pipes.
            while (Pump(std::chrono::milliseconds(0)) && (outFd_ >= 0 || errFd_ >= 0)) {}
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        if (Clock::now() >= end) {
            kill(pid_, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie.
            waitpid(pid_, &status, 0);
            status_ = -1;
            return status_;
        }
    }
}

void ChildProcess::Terminate() {
    if (status_ == -2 && pid_ > 0) kill(pid_, SIGTERM);
}

#pragma once

#include <chrono>
#include <string>
#include <vector>

// A program run with its standard streams on pipes, killed if it outlives its deadline.
class ChildProcess {
public:
    // `environment` entries (NAME=VALUE) are added to this process's own for the program.
    explicit ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void WriteInput(const std::string& text);
    void CloseInput();
    // The next line of stdout / stderr (without the newline); "" at the end or after the deadline.
    std::string ReadOutputLine(std::chrono::milliseconds deadline);
    std::string ReadErrorLine(std::chrono::milliseconds deadline);
    // Waits for the end, collecting the rest of both streams; -1 when killed at the deadline.
    int Wait(std::chrono::milliseconds deadline);
    void Terminate();

    const std::string& Output() const { return out_; }
    const std::string& Errors() const { return err_; }

private:
    bool Pump(std::chrono::milliseconds wait);
    std::string TakeLine(std::string& stream, std::size_t& taken, bool (ChildProcess::*open)() const,
                         std::chrono::milliseconds deadline);
    bool OutOpen() const { return outFd_ >= 0; }
    bool ErrOpen() const { return errFd_ >= 0; }

    int pid_ = -1;
    int inFd_ = -1, outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    std::size_t outTaken_ = 0, errTaken_ = 0;
    int status_ = -2;
};

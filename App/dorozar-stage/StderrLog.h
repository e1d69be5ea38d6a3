#pragma once

// For as long as it lives, every log entry goes to standard error as one line: "[warning] text".
class StderrLog {
public:
    StderrLog();
    ~StderrLog();
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

private:
    int sinkId_;
};

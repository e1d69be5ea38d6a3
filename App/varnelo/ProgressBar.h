#pragma once

#include <cstdio>

// A one-line bar on stderr, redrawn only when the percentage changes.
class ProgressBar {
public:
    explicit ProgressBar(const char* label) : label_(label) {}
    ~ProgressBar() { Finish(); }

    void Show(float fraction);
    // Ends the line (once).
    void Finish();

private:
    const char* label_;
    int shown_ = -1;
    bool finished_ = false;
};

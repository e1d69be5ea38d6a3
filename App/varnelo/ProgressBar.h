#pragma once

#include <cstdio>

// A one-line bar on stderr, redrawn only when the percentage changes; nothing at all when stderr
// is not a terminal, so redirected output carries no carriage-return frames.
class ProgressBar {
public:
    explicit ProgressBar(const char* label);
    ~ProgressBar() { Finish(); }

    void Show(float fraction);
    // Ends the line (once).
    void Finish();

private:
    const char* label_;
    int shown_ = -1;
    bool finished_ = false;
    bool terminal_ = false;
};

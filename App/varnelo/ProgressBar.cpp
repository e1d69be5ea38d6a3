/*
 * Draws a percentage bar over itself on one stderr line, using the last percentage shown both to
 * skip repeats and to know whether a line needs ending.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <string>

#include <unistd.h>

ProgressBar::ProgressBar(const char* label) : label_(label), terminal_(isatty(fileno(stderr)) == 1) {}

void ProgressBar::Show(float fraction) {
    int percent = static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 100.0f);
    if (!terminal_ || percent == shown_ || finished_) return;
    shown_ = percent;
    constexpr int width = 30;
    // Integer division rounds down: 50 percent fills 15 of 30 cells, 99 percent fills 29.
    int filled = percent * width / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(width, ' ');
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_, bar.c_str(), percent);
    std::fflush(stderr);
}

void ProgressBar::Finish() {
    // shown_ is still -1 if nothing was drawn, and then no stray newline is written.
    if (finished_ || shown_ < 0) return;
    finished_ = true;
    std::fputc('\n', stderr);
}

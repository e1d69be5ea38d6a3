// contact-sheet: a grid of downscaled frames, each captioned with its frame number (and time).
// Usage: contact-sheet [--columns N] [--width W] [--fps F] OUT.png FRAME.png...
// Frame numbers come from the file names (frame_000120.png); frames go in the order given.

#include "Picture.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Options {
    int columns = 6;
    // Width of one cell in pixels, not of the whole sheet.
    int width = 180;
    double fps = 0; // 0: no times in the captions
    std::string out;
    std::vector<std::string> frames;
};

// Succeeds only if the whole text is a number: "12px" and "" fail. `out` may already have changed
// on failure (12 for "12px"), so callers must not use it then.
template <class T> bool ParseNumber(const std::string& text, T& out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the following argument by moving `i`, so the loop does not see the value again
        // as a file name. An option at the very end has no value and fails.
        auto next = [&](auto& out) { return i + 1 < argc && ParseNumber(argv[++i], out); };
        if (arg == "--columns") {
            if (!next(o.columns) || o.columns < 1) return false;
        } else if (arg == "--width") {
            if (!next(o.width) || o.width < 16 || o.width > 4096) return false;
        } else if (arg == "--fps") {
            // Written as a negation so that NaN, which from_chars accepts, is refused as well.
            if (!next(o.fps) || !(o.fps > 0)) return false;
        } else if (arg.starts_with("--")) {
            return false;
        } else if (o.out.empty()) {
            o.out = arg;
        } else {
            o.frames.push_back(arg);
        }
    }
    return !o.out.empty() && !o.frames.empty();
}

// "120  4.00s" from ".../frame_000120.png"; the file's own name when it has no number.
std::string Caption(const std::string& path, double fps) {
    const std::string stem = std::filesystem::path(path).stem().string();
    // Start of the trailing digits: 6 for "frame_000120". For a name made of digits alone, npos +
    // 1 wraps to 0, so the whole stem is the number.
    const auto digits = stem.find_last_not_of("0123456789") + 1;
    long long frame = 0;
    // The second test also catches a number too large for long long, which then falls back to the
    // stem.
    if (digits >= stem.size() || !ParseNumber(stem.substr(digits), frame)) return stem;
    std::string caption = std::to_string(frame);
    if (fps > 0) {
        char time[32];
        std::snprintf(time, sizeof time, "  %.2fs", static_cast<double>(frame) / fps);
        caption += time;
    }
    return caption;
}

} // namespace

// Returns 2 for a bad command line, 1 for a failure while working and 0 on success. The sheet is
// written last, so an unreadable frame ends the run before any output.
int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: contact-sheet [--columns N] [--width W] [--fps F] OUT.png FRAME.png...\n");
        return 2;
    }
    try {
        constexpr std::uint8_t background[3] = {24, 24, 28}, ink[3] = {235, 235, 235};
        constexpr int gap = 6, scale = 2;
        // One gap above the text and one below it: 16 + 12 = 28 pixels.
        const int captionHeight = ContactSheet::Picture::TextHeight(scale) + 2 * gap;
        const ContactSheet::Picture first = ContactSheet::Picture::Read(o.frames.front());
        const int cellW = o.width;
        // The first frame's aspect ratio sets the height for the whole grid, and frames of another
        // shape are stretched to it. A 1920x1080 frame at width 180 gives 101. The minimum of 1
        // covers very wide frames, whose height would round down to 0.
        const int cellH = std::max(1, first.Height() * o.width / first.Width());
        const int count = static_cast<int>(o.frames.size());
        const int columns = std::min(o.columns, count);
        // Division rounded up: 7 frames in 3 columns take 3 rows. Parse guarantees at least one
        // frame and one column, so the divisor is not 0.
        const int rows = (count + columns - 1) / columns;
        ContactSheet::Picture sheet(gap + columns * (cellW + gap), gap + rows * (cellH + captionHeight), background);
        for (int i = 0; i < count; ++i) {
            const int x = gap + (i % columns) * (cellW + gap);
            const int y = gap + (i / columns) * (cellH + captionHeight);
            // The first frame was decoded for its size and is reused; later ones are read one at a
            // time, so the decoded frames do not pile up in memory.
            sheet.Paste(i == 0 ? first : ContactSheet::Picture::Read(o.frames[static_cast<std::size_t>(i)]), x, y,
                        cellW, cellH);
            sheet.Text(x, y + cellH + gap, Caption(o.frames[static_cast<std::size_t>(i)], o.fps), scale, ink);
        }
        sheet.Write(o.out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "contact-sheet: %s\n", e.what());
        return 1;
    }
    return 0;
}

#pragma once

#include "HandOverTap.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace Host {
class Stage;
}

// Writes handed-over frames as PNG files, frame_000001.png by frame number, for the frame
// numbers that `every` divides. The picture is read back from the stage camera's target after
// the hand-over; the stage itself never reads pixels.
class FrameWriter {
public:
    FrameWriter(std::filesystem::path directory, std::int64_t every);

    // Makes the directory. False, with the reason, when it cannot be made.
    bool Prepare(std::string& error);
    // A failure to read or write one frame is logged; the run goes on.
    void Write(Host::Stage& stage, std::int64_t frame, const HandOverTap::HandOver& handOver);

    static std::string FileName(std::int64_t frame);

private:
    std::filesystem::path directory_;
    std::int64_t every_;
};

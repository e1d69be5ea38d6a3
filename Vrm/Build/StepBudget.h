#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace Vrm::Build {

// About a millisecond of copying on the software rasteriser: the part of an upload a step writes.
inline constexpr std::size_t UploadBytesPerStep = std::size_t(1) << 20;
// Storage larger than that is made only this early in a step; so is a first draw's piece, which
// may leave the driver a program to compile.
inline constexpr std::chrono::microseconds LargeAllocationLead(500);

// "what index (name)", for the build's warnings.
inline std::string Describe(const char* what, std::size_t index, const std::string& name) {
    return std::string(what) + " " + std::to_string(index) + (name.empty() ? "" : " (" + name + ")");
}

} // namespace Vrm::Build

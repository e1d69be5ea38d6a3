#pragma once

#include <string>

namespace ApiClientBench {

// The in-process stand-in serving the 50 MB file (encrypted with the shipped password), started
// on first use. Returns its base URL.
const std::string& StandInBase();
// The file's id and its download address.
const char* const FileId = "bench-50mb";
std::string FileUrl();

} // namespace ApiClientBench

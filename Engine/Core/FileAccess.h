#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {

// A file that cannot be opened or read; the message names the file.
class FileAccessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file, read in one piece. Throw FileAccessError.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);

} // namespace Engine

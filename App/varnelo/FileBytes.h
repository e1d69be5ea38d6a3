#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// Whole files in and out; std::runtime_error naming the file on failure.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

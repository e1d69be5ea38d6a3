#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// Whole files in and out; std::runtime_error naming the file on failure.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Throws the error WriteFileBytes would, before any work is spent on the bytes: the folder is
// missing or not writable, or the path is a folder.
void CheckWritable(const std::filesystem::path& path);

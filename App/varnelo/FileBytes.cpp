/*
 * Reads and writes whole files as bytes and turns failures into exceptions that carry the path.
 * CheckWritable is a separate early test that opens nothing, so WriteFileBytes still does its own
 * checks later.
 */
#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // An existing file is emptied as soon as it is opened, before the new bytes go in.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void CheckWritable(const std::filesystem::path& path) {
    // A bare "out.bin" has no parent, so "." is tested; for "a/out.bin" it is "a".
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // With an error_code, a path that cannot be examined counts as no folder instead of raising a
    // filesystem_error.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw std::runtime_error("cannot write " + path.string() + ": there is no folder " + folder.string());
    if (std::filesystem::is_directory(path, error))
        throw std::runtime_error("cannot write " + path.string() + ": it is a folder");
    if (access(folder.c_str(), W_OK) != 0)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
}

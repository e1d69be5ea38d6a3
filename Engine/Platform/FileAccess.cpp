/*
 * Reads a whole file into memory, as bytes or as text, through one template that differs only in
 * its container.
 */
#include "Engine/Platform/FileAccess.h"

#include <fstream>
#include <iterator>

namespace Engine {

namespace {

template <class Container> Container ReadWhole(const std::filesystem::path& path) {
    // A device or a pipe named by a host message could be read without end.
    std::error_code error;
    // A missing path passes this test and fails at the open below. The error_code overloads report
    // through their argument instead of throwing.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        throw FileAccessError("cannot read " + path.string() + ": not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileAccessError("cannot open " + path.string());
    // The extra parentheses keep this from being parsed as a function declaration.
    Container content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FileAccessError("cannot read " + path.string());
    return content;
}

} // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    return ReadWhole<std::vector<std::uint8_t>>(path);
}

std::string ReadFileText(const std::filesystem::path& path) { return ReadWhole<std::string>(path); }

} // namespace Engine

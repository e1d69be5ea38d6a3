#include "Engine/Core/FileAccess.h"

#include <fstream>
#include <iterator>

namespace Engine {

namespace {

template <class Container> Container ReadWhole(const std::filesystem::path& path) {
    // A device or a pipe named by a host message could be read without end.
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        throw FileAccessError("cannot read " + path.string() + ": not a regular file");
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw FileAccessError("cannot open " + path.string());
    // One read of the whole file (a stream iterator copies it a character at a time).
    const std::streamoff size = in.tellg();
    if (size < 0 || !in.seekg(0)) throw FileAccessError("cannot read " + path.string());
    Container content(static_cast<std::size_t>(size), {});
    if (!in.read(reinterpret_cast<char*>(content.data()), size) && !in.eof())
        throw FileAccessError("cannot read " + path.string());
    content.resize(static_cast<std::size_t>(in.gcount()));
    return content;
}

} // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    return ReadWhole<std::vector<std::uint8_t>>(path);
}

std::string ReadFileText(const std::filesystem::path& path) { return ReadWhole<std::string>(path); }

} // namespace Engine

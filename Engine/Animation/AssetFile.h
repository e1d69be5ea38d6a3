#pragma once

#include <filesystem>
#include <string>

namespace Engine {

// The whole file as text; throws AnimationAssetError when it cannot be read.
std::string ReadAssetFile(const std::filesystem::path& file);

} // namespace Engine

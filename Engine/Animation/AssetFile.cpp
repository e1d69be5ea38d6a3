#include "Engine/Animation/AssetFile.h"

#include "Engine/Animation/AnimationAssetError.h"

#include <fstream>
#include <sstream>

namespace Engine {

std::string ReadAssetFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AnimationAssetError(file.string() + ": cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw AnimationAssetError(file.string() + ": cannot be read");
    return text.str();
}

} // namespace Engine

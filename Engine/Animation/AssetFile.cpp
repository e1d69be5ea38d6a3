/*
 * Reads an asset's text and turns a FileAccessError into AnimationAssetError, keeping the message,
 * so loaders handle one error type.
 */
#include "Engine/Animation/AssetFile.h"

#include "Engine/Animation/AnimationAssetError.h"
#include "Engine/Core/FileAccess.h"

namespace Engine {

std::string ReadAssetFile(const std::filesystem::path& file) {
    try {
        return ReadFileText(file);
    } catch (const FileAccessError& e) {
        throw AnimationAssetError(e.what());
    }
}

} // namespace Engine

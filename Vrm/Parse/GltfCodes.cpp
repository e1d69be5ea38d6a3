/*
 * Maps the GL enumerants that glTF stores as numbers to the importer's enums, and tells image
 * types from their first bytes. An unknown component type yields nullopt, so the caller has to
 * refuse it, whereas unknown filter and wrap codes settle on a usable value.
 */
#include "Vrm/Parse/GltfCodes.h"

namespace Vrm {

std::optional<ComponentType> ComponentTypeFromCode(int code) {
    switch (code) {
    case 5120: return ComponentType::Int8;
    case 5121: return ComponentType::UInt8;
    case 5122: return ComponentType::Int16;
    case 5123: return ComponentType::UInt16;
    case 5125: return ComponentType::UInt32;
    case 5126: return ComponentType::Float;
    default: return std::nullopt;
    }
}

// The caller picks the fallback because the two filters differ: GltfSource passes Linear for
// magnification and LinearMipmapLinear for minification.
TextureFilter TextureFilterFromCode(int code, TextureFilter fallback) {
    switch (code) {
    case 9728: return TextureFilter::Nearest;
    case 9729: return TextureFilter::Linear;
    case 9984: return TextureFilter::NearestMipmapNearest;
    case 9985: return TextureFilter::LinearMipmapNearest;
    case 9986: return TextureFilter::NearestMipmapLinear;
    case 9987: return TextureFilter::LinearMipmapLinear;
    default: return fallback;
    }
}

TextureWrap TextureWrapFromCode(int code) {
    switch (code) {
    case 33071: return TextureWrap::ClampToEdge;
    case 33648: return TextureWrap::MirroredRepeat;
    default: return TextureWrap::Repeat; // 10497, and glTF's default
    }
}

std::string ImageMimeTypeOf(const std::vector<std::uint8_t>& bytes) {
    // The size test comes first, so short or empty input reaches no missing byte.
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return "image/png";
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
    return {};
}

} // namespace Vrm

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Vrm/Parse/AccessorView.h"
#include "Vrm/Parse/VrmTexture.h"

namespace Vrm {

// glTF's numeric codes (the GL enumerants) in the importer's own terms.
std::optional<ComponentType> ComponentTypeFromCode(int code);
TextureFilter TextureFilterFromCode(int code, TextureFilter fallback);
TextureWrap TextureWrapFromCode(int code);

// "image/png" or "image/jpeg" from the signature; empty for anything else.
std::string ImageMimeTypeOf(const std::vector<std::uint8_t>& bytes);

} // namespace Vrm

#pragma once

#include <map>
#include <string>

#include <glm/glm.hpp>

namespace Vrm {

// The file's own material record (extensions.VRM.materialProperties), values as stored:
// colours gamma-encoded, _MainTex's transform in bottom-left UVs.
struct VrmMaterialProperties {
    std::string name;
    std::string shader;
    int renderQueue = -1; // -1: the shader's default
    std::map<std::string, float> floatProperties;
    std::map<std::string, glm::vec4> vectorProperties;
    std::map<std::string, int> textureProperties; // glTF texture indices, validated
    std::map<std::string, bool> keywordMap;
    std::map<std::string, std::string> tagMap;
};

} // namespace Vrm

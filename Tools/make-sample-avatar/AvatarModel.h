#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Image.h"
#include "Primitive.h"
#include "Skeleton.h"

namespace SampleAvatar {

struct MaterialLook {
    std::string name;
    std::string shader; // "VRM/MToon", "VRM/UnlitTexture" or "VRM/UnlitCutout"
    glm::vec4 color{1.0f};
    glm::vec4 shadeColor{1.0f};
    bool cutout = false;
    float shadeShift = 0.0f;
    float shadeToony = 0.9f;
    float outlineWidth = 0.0f; // centimetres, world mode; 0 turns the outline off
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 rimColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool clampTexture = false;
};

struct MeshData {
    std::string name;
    std::vector<Primitive> primitives;
    std::vector<std::string> targetNames;
    std::string firstPersonFlag;
};

struct BlendBind {
    int mesh;
    int index;
    float weight; // 0..100
};

struct MaterialValueBind {
    std::string material;
    std::string property;
    glm::vec4 target;
};

struct BlendGroup {
    std::string name;
    std::string preset;
    std::vector<BlendBind> binds;
    std::vector<MaterialValueBind> materialValues;
};

// Offsets are in glTF axes here; the writer converts them to the format's left-handed axes.
struct SphereCollider {
    glm::vec3 offset;
    float radius;
};

struct ColliderGroup {
    int bone;
    std::vector<SphereCollider> spheres;
};

struct SpringGroup {
    std::string comment;
    float stiffness;
    float gravityPower;
    float dragForce;
    float hitRadius;
    std::vector<int> roots; // bones
    std::vector<int> colliderGroups;
};

// Everything the writer needs, independent of the file format. Material i uses textures[i].
struct AvatarModel {
    Skeleton skeleton;
    std::vector<MeshData> meshes;
    std::vector<MaterialLook> materials;
    std::vector<Image> textures;
    std::vector<BlendGroup> blendGroups;
    std::vector<ColliderGroup> colliders;
    std::vector<SpringGroup> springs;
};

struct AvatarOptions {
    int detail = 1;       // tessellation multiplier
    int textureScale = 1; // texture size multiplier
    int extraTargets = 0; // generated face morphs beyond the presets
};

} // namespace SampleAvatar

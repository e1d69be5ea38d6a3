#pragma once

#include <glm/vec3.hpp>

// Rest-pose layout of the sample character, in glTF model space: metres, +Y up, the character
// faces -Z and its left side is at -X (the VRM 0.x orientation). Everything that has to line
// up (bones, body, face, hair) reads its anchor points from here.
namespace SampleAvatar::Proportions {

constexpr float hipsY = 0.84f;
constexpr float spineY = 0.92f;
constexpr float chestY = 1.00f;
constexpr float upperChestY = 1.07f;
constexpr float neckY = 1.16f;
constexpr float headY = 1.23f;

constexpr float armY = 1.13f;
constexpr float shoulderX = 0.035f;
constexpr float upperArmX = 0.115f;
constexpr float lowerArmX = 0.34f;
constexpr float handX = 0.545f;
constexpr float knuckleX = 0.622f;

constexpr float legX = 0.085f;
constexpr float upperLegY = 0.80f;
constexpr float lowerLegY = 0.44f;
constexpr float footY = 0.085f;
constexpr float footZ = 0.01f;
constexpr float toesY = 0.025f;
constexpr float toesZ = -0.075f;
constexpr float toeTipZ = -0.125f;

constexpr glm::vec3 headCenter{0.0f, 1.38f, 0.0f};
constexpr glm::vec3 headRadii{0.165f, 0.16f, 0.155f};

constexpr float eyeX = 0.062f;
constexpr float eyeY = 1.352f;
constexpr float mouthY = 1.272f;

} // namespace SampleAvatar::Proportions

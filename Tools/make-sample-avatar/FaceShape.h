#pragma once

#include <array>
#include <string>
#include <vector>

namespace SampleAvatar {

// Lid and brow offsets are in metres; close/happy blend the lids onto a closed or ^-shaped line.
struct EyeShape {
    float close = 0.0f;
    float happy = 0.0f;
    float open = 0.0f; // raises the upper lid
    float upperDrop = 0.0f;
    float innerDrop = 0.0f;
    float outerDrop = 0.0f;
    float lowerRaise = 0.0f;
};

struct BrowShape {
    float dy = 0.0f;
    float innerDy = 0.0f;
    float outerDy = 0.0f;
    float innerDx = 0.0f; // towards the nose
};

// The mouth outline: half width, opening above and below the lip line, and how far the corners
// rise (negative: fall).
struct MouthShape {
    float halfWidth = 0.014f;
    float top = 0.0012f;
    float bottom = 0.0022f;
    float curve = 0.004f;
    float dy = 0.0f;
};

// Index 0 is the character's left (-X), 1 its right.
struct FaceShape {
    std::array<EyeShape, 2> eyes;
    std::array<BrowShape, 2> brows;
    MouthShape mouth;
};

struct FaceTarget {
    std::string name;
    FaceShape shape;
};

// The face's morph targets in their fixed order: A, I, U, E, O, Blink, Blink_L, Blink_R, Joy,
// Angry, Sorrow, Fun, Surprised, then `extra` generated ones named Custom_NN.
std::vector<FaceTarget> FaceTargets(int extra);

} // namespace SampleAvatar

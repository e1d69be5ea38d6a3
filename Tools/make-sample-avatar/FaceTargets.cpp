/*
 * Produces the list of face shapes that FaceBuilder turns into morphs: mouth shapes, closed eyes,
 * expressions, then generated extras. Each entry is a complete FaceShape rather than an offset, so
 * a feature that is not set keeps its neutral default. The position in the list is the morph
 * index, so reordering entries changes which morph an index selects.
 */
#include <cstdint>
#include <cstdio>

#include "FaceShape.h"

namespace SampleAvatar {

namespace {

FaceShape Mouth(float halfWidth, float top, float bottom, float curve) {
    FaceShape f;
    f.mouth = {halfWidth, top, bottom, curve, 0.0f};
    return f;
}

// Replaces the eyes and brows of f and keeps its mouth. The same values suit both sides because
// inner and outer are measured from the nose.
FaceShape Both(FaceShape f, EyeShape eye, BrowShape brow) {
    f.eyes = {eye, eye};
    f.brows = {brow, brow};
    return f;
}

// Fixed-seed generator so the extra targets are the same on every run.
class Lcg {
public:
    float Next(float lo, float hi) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 24 bits, which a float holds exactly, and scales them to a fraction below
        // 1. The low bits of such a generator repeat quickly.
        const auto bits = static_cast<uint32_t>(state_ >> 40);
        return lo + (hi - lo) * static_cast<float>(bits) / static_cast<float>(1u << 24);
    }

private:
    uint64_t state_ = 0x5eed5a3b1e5ull;
};

} // namespace

std::vector<FaceTarget> FaceTargets(int extra) {
    const FaceShape neutral;
    std::vector<FaceTarget> t;
    t.push_back({"Mouth_A", Mouth(0.019f, 0.005f, 0.026f, 0.003f)});
    t.push_back({"Mouth_I", Mouth(0.024f, 0.0025f, 0.008f, 0.006f)});
    t.push_back({"Mouth_U", Mouth(0.009f, 0.004f, 0.009f, 0.0f)});
    t.push_back({"Mouth_E", Mouth(0.021f, 0.004f, 0.015f, 0.002f)});
    t.push_back({"Mouth_O", Mouth(0.013f, 0.007f, 0.02f, -0.001f)});

    // Each wink changes one side only; the other eye and brow stay neutral.
    FaceShape blinkL = neutral, blinkR = neutral;
    blinkL.eyes[0].close = 1.0f;
    blinkL.brows[0].dy = -0.002f;
    blinkR.eyes[1].close = 1.0f;
    blinkR.brows[1].dy = -0.002f;
    t.push_back({"Eyes_Closed", Both(neutral, {.close = 1.0f}, {.dy = -0.002f})});
    t.push_back({"Eye_Closed_L", blinkL});
    t.push_back({"Eye_Closed_R", blinkR});

    t.push_back({"Face_Joy", Both(Mouth(0.02f, 0.003f, 0.016f, 0.008f), {.happy = 1.0f}, {.dy = 0.003f})});
    // Inner lids and inner brow ends go down for this one; the next entry lowers the outer lids
    // and raises the inner brow ends instead.
    t.push_back(
        {"Face_Angry", Both(Mouth(0.013f, 0.0015f, 0.004f, -0.006f), {.innerDrop = 0.017f, .lowerRaise = 0.004f},
                            {.innerDy = -0.015f, .outerDy = 0.004f, .innerDx = 0.004f})});
    t.push_back(
        {"Face_Sorrow", Both(Mouth(0.011f, 0.0015f, 0.004f, -0.005f), {.upperDrop = 0.004f, .outerDrop = 0.013f},
                             {.innerDy = 0.011f, .outerDy = -0.005f})});
    t.push_back({"Face_Fun", Both(Mouth(0.022f, 0.001f, 0.007f, 0.01f), {.upperDrop = 0.003f, .lowerRaise = 0.012f},
                                  {.dy = 0.002f})});
    t.push_back({"Face_Surprised", Both(Mouth(0.011f, 0.008f, 0.016f, 0.0f), {.open = 0.006f}, {.dy = 0.008f})});

    Lcg rng;
    for (int i = 0; i < extra; ++i) {
        FaceShape f;
        // Braced lists evaluate left to right, so the draw order is fixed. Adding or moving a draw
        // changes the values that follow, in later targets too.
        f.mouth = {rng.Next(0.01f, 0.024f), rng.Next(0.001f, 0.006f), rng.Next(0.002f, 0.02f), rng.Next(-0.006f, 0.01f),
                   rng.Next(-0.003f, 0.003f)};
        for (int side = 0; side < 2; ++side) {
            // close stays at or below 0.5, so close alone never shuts these eyes.
            f.eyes[static_cast<std::size_t>(side)] = {.close = rng.Next(0.0f, 0.5f),
                                                      .upperDrop = rng.Next(0.0f, 0.004f),
                                                      .innerDrop = rng.Next(0.0f, 0.006f),
                                                      .outerDrop = rng.Next(0.0f, 0.006f),
                                                      .lowerRaise = rng.Next(0.0f, 0.006f)};
            f.brows[static_cast<std::size_t>(side)] = {rng.Next(-0.003f, 0.006f), rng.Next(-0.008f, 0.008f),
                                                       rng.Next(-0.004f, 0.004f), rng.Next(0.0f, 0.003f)};
        }
        char name[32];
        // Numbers start at 01 and simply grow wider after 99; even the largest int fits the
        // buffer.
        std::snprintf(name, sizeof name, "Custom_%02d", i + 1);
        t.push_back({name, f});
    }
    return t;
}

} // namespace SampleAvatar

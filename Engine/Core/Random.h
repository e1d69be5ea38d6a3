#pragma once

#include <cstdint>
#include <random>

namespace Engine {

// The engine's one seeded generator for everything random in the stage (not for cryptography).
class Random {
public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }
    // Uniform in [min, max].
    float Range(float min, float max) { return std::uniform_real_distribution<float>(min, max)(engine_); }
    int RangeInt(int minInclusive, int maxExclusive) {
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine_);
    }

private:
    std::mt19937 engine_;
};

} // namespace Engine

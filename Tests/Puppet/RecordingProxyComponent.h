#pragma once

#include "Engine/Core/Component.h"
#include "Vrm/IBlendShapeProxy.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

// A blend shape proxy on the avatar root that remembers what was written to it, in order.
// With the log off only the current values are kept (long runs).
class RecordingProxyComponent : public Engine::Component, public Vrm::IBlendShapeProxy {
public:
    using Write = std::pair<Vrm::BlendShapePreset, float>;
    using Component::Component;

    void ImmediatelySetValue(Vrm::BlendShapePreset preset, float value) override {
        if (keepLog) writes.emplace_back(preset, value);
        values[Index(preset)] = value;
        ++writeCount;
    }
    float GetValue(Vrm::BlendShapePreset preset) const override { return values[Index(preset)]; }

    // Writes of one preset, in order.
    std::vector<float> WritesOf(Vrm::BlendShapePreset preset) const {
        std::vector<float> result;
        for (const auto& [p, v] : writes)
            if (p == preset) result.push_back(v);
        return result;
    }
    void ClearLog() { writes.clear(); }

    bool keepLog = true;
    std::vector<Write> writes;
    std::size_t writeCount = 0;

private:
    static std::size_t Index(Vrm::BlendShapePreset preset) { return static_cast<std::size_t>(preset); }
    std::array<float, static_cast<std::size_t>(Vrm::BlendShapePreset::LookRight) + 1> values{};
};

/*
 * Records blend shape writes for tests, both as an ordered list and as the latest value per
 * preset, which is what reads return.
 */
#pragma once

#include "Vrm/IBlendShapeProxy.h"

#include <map>
#include <utility>
#include <vector>

// A blend shape proxy that records every write in order.
class RecordingProxy : public Vrm::IBlendShapeProxy {
public:
    using Write = std::pair<Vrm::BlendShapePreset, float>;

    void ImmediatelySetValue(Vrm::BlendShapePreset preset, float value) override {
        writes.emplace_back(preset, value);
        values[preset] = value;
    }
    float GetValue(Vrm::BlendShapePreset preset) const override {
        auto it = values.find(preset);
        // A preset that was never written reads as 0.
        return it == values.end() ? 0.0f : it->second;
    }

    std::vector<Write> writes;
    std::map<Vrm::BlendShapePreset, float> values;
};

#pragma once

#include "Vrm/IBlendShapeProxy.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Runtime.h"

#include <map>
#include <vector>

namespace BlinkerTests {

struct ProxyWrite {
    std::int64_t frame;
    Vrm::BlendShapePreset preset;
    float value;
};

// A blend shape proxy that notes every write, and the frame it came in, in a journal the test
// owns (so it can be read after the proxy is destroyed).
class RecordingProxy : public Engine::Component, public Vrm::IBlendShapeProxy {
public:
    RecordingProxy(Engine::SceneObject& owner, std::vector<ProxyWrite>& journal)
        : Component(owner), journal_(journal) {}

    void ImmediatelySetValue(Vrm::BlendShapePreset preset, float value) override {
        journal_.push_back({GetRuntime().GetTime().FrameCount(), preset, value});
        values[preset] = value;
    }
    float GetValue(Vrm::BlendShapePreset preset) const override {
        auto it = values.find(preset);
        return it == values.end() ? 0.0f : it->second;
    }

    std::map<Vrm::BlendShapePreset, float> values;

private:
    std::vector<ProxyWrite>& journal_;
};

} // namespace BlinkerTests

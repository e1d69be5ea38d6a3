#pragma once

#include "Vrm/IBlendShapeProxy.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"

namespace Vrm {

// Blinks the avatar's eyes on its own. While enabled it repeats, on the frame clock:
//  1. wait a random time in 0..MaxWaitSeconds (the engine's seeded generator);
//  2. close: from 0, add frame time x 10 each frame, writing Blink while below 1; then Blink = 1;
//  3. stay closed for ClosedSeconds;
//  4. open: from 1, subtract frame time x (1 / 0.03) each frame, writing Blink while not
//     negative; then Blink = 0, and again from 1.
// Enabling starts a fresh cycle at 1; disabling stops at once and leaves Blink at the last value
// written. Without a live proxy it writes nothing (the cycle keeps its time).
class Blinker : public Engine::Component {
public:
    static constexpr float MaxWaitSeconds = 5.0f;
    static constexpr float CloseRate = 10.0f; // per second: shut in 0.1 s
    static constexpr float ClosedSeconds = 0.06f;
    static constexpr float OpenRate = 1.0f / 0.03f; // per second: open in 0.03 s

    explicit Blinker(Engine::SceneObject& owner);

    // The proxy is a component implementing IBlendShapeProxy; absent once its object is destroyed.
    void Bind(Engine::Ref<Engine::Component> proxy);
    // For callers holding the interface. A proxy that is not a component is refused (logged).
    void Bind(IBlendShapeProxy* proxy);
    // The bound proxy, or nullptr when absent.
    IBlendShapeProxy* Proxy() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::Routine Cycle();
    void Write(float blink);

    Engine::Ref<Engine::Component> proxy_;
};

} // namespace Vrm

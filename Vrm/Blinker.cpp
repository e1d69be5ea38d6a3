/*
 * Drives the Blink preset from a routine that OnEnable starts and OnDisable stops, resuming once a
 * frame. Each write looks the proxy up again, so it may be bound or destroyed mid-blink.
 */
#include "Vrm/Blinker.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"

namespace Vrm {

Blinker::Blinker(Engine::SceneObject& owner) : Component(owner) {}

void Blinker::Bind(Engine::Ref<Engine::Component> proxy) { proxy_ = std::move(proxy); }

// A null or refused proxy also clears the earlier binding.
void Blinker::Bind(IBlendShapeProxy* proxy) {
    auto* component = dynamic_cast<Engine::Component*>(proxy);
    if (proxy && !component) Engine::Log::Error("Blinker: the blend shape proxy is not a component; not bound");
    proxy_ = Engine::Ref<Engine::Component>(component);
}

IBlendShapeProxy* Blinker::Proxy() const { return dynamic_cast<IBlendShapeProxy*>(proxy_.Get()); }

void Blinker::OnEnable() { StartRoutine(Cycle()); }

void Blinker::OnDisable() { StopAllRoutines(); }

void Blinker::Write(float blink) {
    if (IBlendShapeProxy* proxy = Proxy()) proxy->ImmediatelySetValue(BlendShapePreset::Blink, blink);
}

Engine::Routine Blinker::Cycle() {
    Engine::Runtime& runtime = GetRuntime();
    const Engine::Time& time = runtime.GetTime();
    for (;;) {
        double closeAt = time.TimeSinceStart() + runtime.GetRandom().Range(0.0f, MaxWaitSeconds);
        while (closeAt > time.TimeSinceStart()) co_await Engine::NextFrame{};

        float value = 0.0f;
        for (;;) {
            // At 0.016 s a frame the steps are 0.16, 0.32 and so on to 0.96; the seventh passes 1
            // and the full 1 is written in that frame.
            value += time.DeltaTime() * CloseRate;
            if (value >= 1.0f) break;
            Write(value);
            co_await Engine::NextFrame{};
        }
        Write(1.0f);

        double openAt = time.TimeSinceStart() + ClosedSeconds;
        // Waits at least one frame, so the shut eye is not reopened in the frame that closed it,
        // however long frames are.
        do co_await Engine::NextFrame{};
        while (openAt > time.TimeSinceStart());

        value = 1.0f;
        for (;;) {
            value -= time.DeltaTime() * OpenRate;
            if (value < 0.0f) break;
            Write(value);
            co_await Engine::NextFrame{};
        }
        Write(0.0f);
    }
}

} // namespace Vrm

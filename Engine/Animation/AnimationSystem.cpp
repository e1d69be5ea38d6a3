/*
 * Registers a per-frame callback that caches the scene's animators and steps the active ones. The
 * cache lives inside the callback and is rebuilt when the runtime's structure version changes.
 * Each frame picks the animators first and steps them afterwards, so one that a hook enables
 * during the pass waits for the next frame.
 */
#include "Engine/Animation/AnimationSystem.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Runtime.h"

namespace Engine {

void AnimationSystem::Install(Runtime& runtime) {
    // Every animator of the scene, found again only when its structure changes.
    struct Animators {
        std::uint64_t version = 0;
        // Forces the first scan, because a runtime whose version is still 0 would match the
        // initial value above.
        bool found = false;
        std::vector<Ref<Animator>> all;
        std::vector<std::size_t> stepping;
    };
    runtime.AddSystem(FramePhase::Animation, [&runtime, animators = Animators()]() mutable {
        float deltaTime = runtime.GetTime().DeltaTime();
        if (!animators.found || animators.version != runtime.StructureVersion()) {
            animators.all.clear();
            for (SceneObject* object : runtime.Objects())
                for (const auto& component : object->Components())
                    if (auto* animator = dynamic_cast<Animator*>(component.get())) animators.all.emplace_back(animator);
            animators.version = runtime.StructureVersion();
            animators.found = true;
        }
        animators.stepping.clear();
        for (std::size_t i = 0; i < animators.all.size(); ++i) {
            Animator* a = animators.all[i].Get();
            if (a && a->Enabled() && !a->Owner().IsDestroyRequested() && a->Owner().ActiveInHierarchy())
                animators.stepping.push_back(i);
        }
        // A hook may destroy an animator that has not stepped yet.
        for (std::size_t i : animators.stepping)
            if (Animator* a = animators.all[i].Get()) a->Step(deltaTime);
    });
}

} // namespace Engine

#include "Engine/Animation/AnimationSystem.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Runtime.h"

namespace Engine {

void AnimationSystem::Install(Runtime& runtime) {
    // The list is kept between frames for its capacity.
    runtime.AddSystem(FramePhase::Animation, [&runtime, animators = std::vector<Ref<Animator>>()]() mutable {
        float deltaTime = runtime.GetTime().DeltaTime();
        animators.clear();
        for (SceneObject* object : runtime.Objects()) {
            if (object->IsDestroyRequested() || !object->ActiveInHierarchy()) continue;
            for (const auto& component : object->Components())
                if (auto* animator = dynamic_cast<Animator*>(component.get()); animator && animator->Enabled())
                    animators.emplace_back(animator);
        }
        // A hook may destroy an animator that has not stepped yet.
        for (const auto& animator : animators)
            if (Animator* a = animator.Get()) a->Step(deltaTime);
    });
}

} // namespace Engine

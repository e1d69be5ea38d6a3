#include "Engine/Animation/AnimationSystem.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Runtime.h"

namespace Engine {

void AnimationSystem::Install(Runtime& runtime) {
    runtime.AddSystem(FramePhase::Animation, [&runtime] {
        float deltaTime = runtime.GetTime().DeltaTime();
        std::vector<Ref<Animator>> animators;
        for (SceneObject* object : runtime.Objects()) {
            if (object->IsDestroyRequested() || !object->ActiveInHierarchy()) continue;
            for (Animator* animator : object->GetComponents<Animator>())
                if (animator->Enabled()) animators.emplace_back(animator);
        }
        // A hook may destroy an animator that has not stepped yet.
        for (const auto& animator : animators)
            if (Animator* a = animator.Get()) a->Step(deltaTime);
    });
}

} // namespace Engine

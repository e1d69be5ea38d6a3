#pragma once

#include "Engine/Animation/HumanBodyBones.h"
#include "Engine/Animation/HumanoidRig.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Types.h"

#include <map>

// A hand-built humanoid in T-pose (engine axes: faces +Z, its left arm along -X), with the
// proportions of a 1.4 m figure. With `twistedRest` every bone gets an arbitrary rest
// orientation while the joints stay where they are, as in rigs exported without normalisation.
struct TestRig {
    Engine::SceneObject* root = nullptr;
    Engine::HumanoidBoneMap bones;
    std::map<Engine::HumanBodyBones, Engine::Vector3> restPositions; // world

    static TestRig Build(Engine::Runtime& runtime, bool twistedRest = false, const char* name = "Avatar");

    Engine::Transform& Bone(Engine::HumanBodyBones bone) const {
        return bones[static_cast<std::size_t>(bone)]->GetTransform();
    }
    Engine::Vector3 Position(Engine::HumanBodyBones bone) const { return Bone(bone).Position(); }
};

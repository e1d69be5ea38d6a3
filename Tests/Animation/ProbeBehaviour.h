/*
 * A state machine behaviour for tests that appends one entry per OnStateEnter call, so a test can
 * check which states were entered and in what order.
 */
#pragma once

#include "Engine/Animation/Animator.h"
#include "Engine/Animation/AnimatorStateInfo.h"
#include "Engine/Animation/StateMachineBehaviour.h"

#include <string>
#include <vector>

// Records every state entry it is told about.
struct ProbeBehaviour : Engine::StateMachineBehaviour {
    struct Entry {
        // Not owned; it must not be followed once the animator is gone.
        Engine::Animator* animator;
        std::string shortName, fullPath;
        int layer;
        // IsName is asked during the callback, because the state info is not kept.
        bool matchesShort, matchesFull;
    };
    std::vector<Entry> entries;
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.shortName);
        return names;
    }
    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorStateInfo& info, int layer) override {
        entries.push_back({&animator, info.ShortName(), info.FullPath(), layer, info.IsName(info.ShortName()),
                           info.IsName(info.FullPath())});
    }
};

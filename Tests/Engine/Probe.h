/*
 * Journal entries go through one Note call that prefixes the tag, so several probes can share a
 * journal and still be told apart. Where a callback has a hook, the entry is written first, so
 * anything the hook causes is recorded after it. Messages arrive by name through the table, and
 * RunFrames advances a runtime by several equal steps.
 */
#pragma once

// A component that writes every lifecycle call and host message it receives into a journal,
// with hooks so a test can act at a chosen step.

#include "Engine/Core/Component.h"
#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"

#include <functional>
#include <string>
#include <vector>

namespace EngineTests {

using Journal = std::vector<std::string>;

class Probe : public Engine::Component {
public:
    Probe(Engine::SceneObject& owner, Journal& journal, std::string tag)
        : Component(owner), journal_(journal), tag_(std::move(tag)) {}

    // An empty hook is skipped, so tests can set or clear these between frames. The probe passes
    // itself in.
    std::function<void(Probe&)> onStart, onUpdate, onLateUpdate, onDestroy;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override {
        Note("LateUpdate");
        if (onLateUpdate) onLateUpdate(*this);
    }
    void OnPostRender() override { Note("OnPostRender"); }
    void OnGUI(const Engine::GuiEvent& e) override {
        // Any event type other than Layout is recorded as Repaint.
        Note(e.type == Engine::GuiEventType::Layout ? "OnGUI(Layout)" : "OnGUI(Repaint)");
    }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }

    void Ping(const std::string& text) { Note("Ping(" + text + ")"); }
    void Poke() { Note("Poke"); }
    // Throws before noting anything, so a failed delivery leaves no journal entry.
    void Fail(const std::string& text) { throw std::runtime_error("refused " + text); }

    const Engine::MessageTable* Messages() const override {
        // Built once and shared by all probes; the strings are the names that senders must use.
        static const Engine::MessageTable table{
            Engine::MessageTable::Method<Probe>("Ping", &Probe::Ping),
            Engine::MessageTable::Method<Probe>("Poke", &Probe::Poke),
            Engine::MessageTable::Method<Probe>("Fail", &Probe::Fail),
        };
        return &table;
    }

    void Note(const std::string& what) { journal_.push_back(tag_ + "." + what); }

private:
    // The journal must outlive the probe, since OnDestroy still writes to it.
    Journal& journal_;
    std::string tag_;
};

inline void RunFrames(Engine::Runtime& runtime, int frames, float step = 1.0f / 30) {
    for (int i = 0; i < frames; ++i) runtime.RunFrame(step);
}

} // namespace EngineTests

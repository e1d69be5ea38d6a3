/*
 * Keeps an object's cached activity and its components in step. SetActive changes the object's own
 * flag, RefreshActiveInHierarchy recomputes the cache down the tree, and only then does
 * NotifyActivation tell the components. Attach stores a new component and hands it to the runtime,
 * which decides when it wakes.
 */
#include "Engine/Core/SceneObject.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"

namespace Engine {

SceneObject::SceneObject(Runtime& runtime, std::string name) : runtime_(runtime), transform_(*this) {
    SetName(std::move(name));
}

SceneObject::~SceneObject() = default;

void SceneObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_.Parent();
    const bool now = active_ && (!parent || parent->Owner().activeInHierarchy_);
    // Children depend on this object only through the cached value, so when it stays the same the
    // whole subtree can be left alone.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (Transform* child : transform_.Children()) child->Owner().RefreshActiveInHierarchy();
}

void SceneObject::SetActive(bool active) {
    if (active == active_) return;
    const bool before = ActiveInHierarchy();
    active_ = active;
    RefreshActiveInHierarchy();
    // Under an inactive parent both values are false, so only the flag changes and no handler
    // runs.
    if (ActiveInHierarchy() != before) NotifyActivation(!before);
}

void SceneObject::NotifyActivation(bool active) {
    std::vector<Ref<Component>> components;
    for (auto& c : components_) components.emplace_back(c.get());
    for (auto& ref : components) {
        Component* c = ref.Get();
        if (!c || !c->awoken_ || !c->Enabled()) continue;
        try {
            active ? c->OnEnable() : c->OnDisable();
        } catch (const std::exception& e) {
            Log::Exception(std::string(active ? "OnEnable" : "OnDisable") + ": " + e.what());
        }
    }
    // Children that are inactive themselves do not change.
    std::vector<Ref<SceneObject>> children;
    for (Transform* child : transform_.Children()) children.emplace_back(&child->Owner());
    for (auto& ref : children)
        if (SceneObject* child = ref.Get(); child && child->active_) child->NotifyActivation(active);
}

void SceneObject::DontDestroyOnLoad() {
    // Only roots survive on their own; a child goes with its root.
    Transform* t = &transform_;
    while (t->Parent()) t = t->Parent();
    t->Owner().persistent_ = true;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    // Taken before the move, which leaves the pointer empty; the component itself stays where it
    // is.
    Component& c = *component;
    components_.push_back(std::move(component));
    runtime_.OnComponentAttached(c);
}

} // namespace Engine

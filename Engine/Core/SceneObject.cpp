#include "Engine/Core/SceneObject.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Runtime.h"

namespace Engine {

SceneObject::SceneObject(Runtime& runtime, std::string name) : runtime_(runtime), transform_(*this) {
    SetName(std::move(name));
}

SceneObject::~SceneObject() = default;

bool SceneObject::ActiveInHierarchy() const {
    if (!active_) return false;
    const Transform* parent = transform_.Parent();
    return parent ? parent->Owner().ActiveInHierarchy() : true;
}

void SceneObject::SetActive(bool active) { active_ = active; }

void SceneObject::DontDestroyOnLoad() {
    // Only roots survive on their own; a child goes with its root.
    Transform* t = &transform_;
    while (t->Parent()) t = t->Parent();
    t->Owner().persistent_ = true;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    components_.push_back(std::move(component));
    runtime_.OnComponentAttached(c);
}

} // namespace Engine

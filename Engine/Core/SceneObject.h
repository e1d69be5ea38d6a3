#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Object.h"
#include "Engine/Core/Transform.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Runtime;

// A named object of the scene: a transform and the components on it. Owned by the Runtime.
class SceneObject : public Object {
public:
    SceneObject(Runtime& runtime, std::string name);
    ~SceneObject() override;

    Runtime& GetRuntime() const { return runtime_; }
    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Runs OnEnable / OnDisable of the woken, enabled components whose activity changes.
    void SetActive(bool active);

    // Survives scene loads.
    bool Persistent() const { return persistent_; }
    void DontDestroyOnLoad();

    // Creates the component and runs its Awake (unless the scene loader defers it).
    template <class T, class... Args> T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    template <class T> T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> result;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) result.push_back(t);
        return result;
    }
    // This object and its descendants, depth first.
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive) const {
        std::vector<T*> result;
        CollectInChildren<T>(result, includeInactive);
        return result;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class Runtime;
    friend class Transform;
    // Recomputes the cached activity of this object and its descendants after a change of
    // activity or parent.
    void RefreshActiveInHierarchy();
    void Attach(std::unique_ptr<Component> component);
    void NotifyActivation(bool active);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (T* c : GetComponents<T>()) out.push_back(c);
        for (Transform* child : transform_.Children()) child->Owner().CollectInChildren<T>(out, includeInactive);
    }

    Runtime& runtime_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
};

} // namespace Engine

template <class T> T* Engine::Component::GetComponent() const { return owner_.GetComponent<T>(); }

#pragma once

#include "Engine/Core/Object.h"
#include "Engine/Core/Ref.h"

namespace Engine {

class MessageTable;
class Routine;
class Runtime;
class SceneObject;
class SceneSettings;
class Transform;

enum class GuiEventType { Layout, Repaint };
struct GuiEvent {
    GuiEventType type;
};

// A behaviour on a scene object. Every lifecycle step is optional. Frame order (see Runtime):
// Start (once, before the object's first Update), Update, LateUpdate, OnPostRender, OnGUI.
class Component : public Object {
public:
    explicit Component(SceneObject& owner);
    ~Component() override;

    SceneObject& Owner() const { return owner_; }
    Transform& GetTransform() const;
    Runtime& GetRuntime() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    template <class T> T* GetComponent() const;

    // Runs the routine's first step now, then one step per frame after Update; it ends with
    // this component.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

    // Scene settings, applied before Awake.
    virtual void Deserialize(const SceneSettings&) {}
    // Host messages this class accepts; nullptr for none.
    virtual const MessageTable* Messages() const { return nullptr; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnPostRender() {}
    virtual void OnGUI(const GuiEvent&) {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Runtime;
    SceneObject& owner_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
};

} // namespace Engine

#include "Engine/Core/SceneObject.h" // defines GetComponent

#pragma once

#include <memory>
#include <string>

namespace Engine {

// Base of everything a Ref can point at. The life token outlives the object, so a Ref can
// tell that its target is gone ("destroyed counts as absent").
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // True once destruction has been requested (at once or at the end of the frame).
    bool IsDestroyRequested() const { return destroyRequested_; }

    struct LifeToken {
        Object* target;
    };
    const std::shared_ptr<LifeToken>& Life() const { return life_; }

protected:
    void MarkDestroyRequested() { destroyRequested_ = true; }

private:
    friend class Runtime;
    friend class SceneObject;
    std::string name_;
    std::shared_ptr<LifeToken> life_;
    bool destroyRequested_ = false;
};

} // namespace Engine

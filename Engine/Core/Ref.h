#pragma once

#include "Engine/Core/Object.h"

#include <cassert>
#include <memory>
#include <type_traits>

namespace Engine {

// Weak reference to an engine object. Tests false once the target is destroyed or destruction
// has been requested, so "destroyed counts as absent" is one check.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            life_ = static_cast<const Object*>(target)->Life();
            target_ = target;
        }
    }
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        if (!life_ || !life_->target || life_->target->IsDestroyRequested()) return nullptr;
        return target_;
    }
    // The target even while its destruction is pending (the end-of-frame sweep needs it).
    T* GetEvenIfDestroyRequested() const { return life_ && life_->target ? target_ : nullptr; }

    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing an absent Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }

    void Reset() {
        life_.reset();
        target_ = nullptr;
    }

    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

private:
    std::shared_ptr<Object::LifeToken> life_;
    T* target_ = nullptr;
};

} // namespace Engine

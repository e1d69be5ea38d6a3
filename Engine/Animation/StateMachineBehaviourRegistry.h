#pragma once

#include "Engine/Animation/StateMachineBehaviour.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

// Makes state-machine behaviours by the type names that controller assets use.
class StateMachineBehaviourRegistry {
public:
    using Factory = std::function<std::shared_ptr<StateMachineBehaviour>()>;

    template <class T> void Register(std::string name) {
        Register(std::move(name), [] { return std::make_shared<T>(); });
    }
    void Register(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }
    bool Has(std::string_view name) const { return factories_.find(name) != factories_.end(); }
    // nullptr for an unknown name.
    std::shared_ptr<StateMachineBehaviour> Create(std::string_view name) const;

    // The registry controllers are loaded with unless told otherwise. Applications register
    // their behaviours here at start-up, before loading controllers; main thread only.
    static StateMachineBehaviourRegistry& Shared();

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

} // namespace Engine

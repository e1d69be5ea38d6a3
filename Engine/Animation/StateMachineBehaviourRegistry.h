#pragma once

#include "Engine/Animation/StateMachineBehaviour.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class Runtime;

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

    // The registry a runtime's controllers are loaded with. The application registers its
    // behaviours here before the runtime loads a scene; main thread only.
    static StateMachineBehaviourRegistry& Of(Runtime& runtime);

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

} // namespace Engine

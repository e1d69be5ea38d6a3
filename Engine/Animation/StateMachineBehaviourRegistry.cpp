#include "Engine/Animation/StateMachineBehaviourRegistry.h"

namespace Engine {

std::shared_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}

StateMachineBehaviourRegistry& StateMachineBehaviourRegistry::Shared() {
    static StateMachineBehaviourRegistry registry;
    return registry;
}

} // namespace Engine

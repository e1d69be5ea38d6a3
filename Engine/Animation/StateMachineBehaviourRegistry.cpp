/*
 * Looks factories up by name and runs the stored one on each Create call; Of fetches the registry
 * from the runtime's services.
 */
#include "Engine/Animation/StateMachineBehaviourRegistry.h"

#include "Engine/Core/Runtime.h"

namespace Engine {

std::shared_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}

StateMachineBehaviourRegistry& StateMachineBehaviourRegistry::Of(Runtime& runtime) {
    return runtime.Service<StateMachineBehaviourRegistry>();
}

} // namespace Engine

#include "Scripts/StageComponents.h"

#include "Engine/Core/ComponentRegistry.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

void RegisterStageComponents(Engine::ComponentRegistry& registry) {
    registry.Register<Inputs::AvatarNativeMessageEventProvider>("AvatarNativeMessageEventProvider");
}

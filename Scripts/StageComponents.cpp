/*
 * Fills two registries of a runtime with the classes that stage files can ask for by name.
 * Components go into the runtime's own registry and the state-machine behaviour into a separate
 * one. No component is created here, and the call has to come before anything looks up one of
 * these names on that runtime.
 */
#include "Scripts/StageComponents.h"

#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Animation/StateMachineBehaviourRegistry.h"
#include "Engine/Core/ComponentRegistry.h"
#include "Engine/Core/Runtime.h"
#include "Scripts/CameraPositionController.h"
#include "Scripts/Canvas/DorozarIvazCanvasManager.h"
#include "Scripts/Canvas/ImageController.h"
#include "Scripts/Debug/FrameRateChecker.h"
#include "Scripts/DorozarIvazAvatar/AvatarAnimationSetter.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/AvatarHeadRotator.h"
#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"
#include "Scripts/DorozarIvazAvatar/AvatarSpineRotator.h"
#include "Scripts/DorozarIvazAvatar/AvatarStateMachineBehaviour.h"
#include "Scripts/DorozarIvazAvatar/VRMBlendShapeController.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"
#include "Scripts/MainCameraScript.h"
#include "Scripts/MaterialReferer.h"
#include "Scripts/Performance/PerformanceManager.h"
#include "Scripts/SceneInitializer.h"
#include "Scripts/Varnelo/VarneloClient.h"

void RegisterStageComponents(Engine::Runtime& runtime) {
    Engine::ComponentRegistry& registry = runtime.Registry();
    // The strings carry no namespace, so classes from different namespaces share one flat set of
    // names. They are also independent of the C++ names: a class can be renamed freely, but a
    // changed string no longer matches the files that use it.
    registry.Register<Inputs::AvatarNativeMessageEventProvider>("AvatarNativeMessageEventProvider");
    registry.Register<DorozarIvazAvatar::AvatarComponentProvider>("AvatarComponentProvider");
    registry.Register<DorozarIvazAvatar::AvatarLoader>("AvatarLoader");
    registry.Register<DorozarIvazAvatar::VRMBlendShapeController>("VRMBlendShapeController");
    registry.Register<DorozarIvazAvatar::AvatarHeadRotator>("AvatarHeadRotator");
    registry.Register<DorozarIvazAvatar::AvatarSpineRotator>("AvatarSpineRotator");
    registry.Register<DorozarIvazAvatar::AvatarAnimationSetter>("AvatarAnimationSetter");
    registry.Register<CameraPositionController>("CameraPositionController");
    registry.Register<MainCameraScript>("MainCameraScript");
    registry.Register<Performance::PerformanceManager>("PerformanceManager");
    registry.Register<DorozarIvazCanvas::DorozarIvazCanvasManager>("DorozarIvazCanvasManager");
    registry.Register<DorozarIvazCanvas::ImageController>("ImageController");
    registry.Register<SceneInitializer>("SceneInitializer");
    registry.Register<FrameRateChecker>("FrameRateChecker");
    registry.Register<DorozarIvazStreaming::Varnelo::VarneloClient>("VarneloClient");
    // The client library adds its own components to the same registry, so its names share the flat
    // set with those listed here.
    Tessaly::Varnelo::ApiClient::V1::VarneloClientManager::RegisterComponents(registry);
    registry.Register<MaterialReferer>("MaterialReferer");

    // Controller files name behaviours, while scene files name components, which is why this entry
    // goes into the other registry. It is looked up per runtime, so each runtime needs its own
    // registration.
    Engine::StateMachineBehaviourRegistry::Of(runtime).Register<DorozarIvazAvatar::AvatarStateMachineBehaviour>(
        "AvatarStateMachineBehaviour");
}

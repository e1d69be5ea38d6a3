/*
 * Forwards the component's Start to the host bridge and keeps no state.
 */
#include "Scripts/SceneInitializer.h"

#include "Scripts/HostBridge.h"

void SceneInitializer::Start() { HostBridge::onStart(); }

/*
 * Passes the request to the current device's shaders, or reports 0 when no device is current.
 */
#include "Engine/Rendering/ShaderWarmUp.h"

#include "Engine/Rendering/Detail/DeviceCore.h"

namespace Engine {

int WarmUpShaders(const Material& material, bool skinned, bool hasTangents) {
    Detail::DeviceCore* core = Detail::DeviceCore::Current();
    return core ? core->shaders->WarmUp(material, skinned, hasTangents) : 0;
}

} // namespace Engine

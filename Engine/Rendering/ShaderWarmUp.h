#pragma once

namespace Engine {

class Material;

// Compiles now, on the current device, the programs that drawing `material` needs (skinned or
// rigid, with or without tangents), so the first frame that draws it does not. Returns how many
// were compiled; 0 without a device.
int WarmUpShaders(const Material& material, bool skinned, bool hasTangents);

} // namespace Engine

#pragma once

namespace Engine {
class Renderer;
}

namespace Engine::Detail {

struct DeviceCore;
struct DrawData;

// Brings one renderer's GL data up to date for the frame (mesh upload, morphs, skin matrices)
// and fills what the camera pass draws; false when nothing draws.
bool PrepareDraw(DeviceCore& core, Renderer& renderer, DrawData& out);

} // namespace Engine::Detail

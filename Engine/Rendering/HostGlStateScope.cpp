#include "Engine/Rendering/HostGlStateScope.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/Detail/SavedGlState.h"
#include "Engine/Rendering/GraphicsDevice.h"

#include <string>

namespace Engine {

HostGlStateScope::HostGlStateScope(GraphicsDevice* device) {
    if (!device || device->IsHeadless()) return;
    device_ = device;
    device_->MakeCurrent();
    saved_ = std::make_unique<Detail::SavedGlState>(Detail::SavedGlState::Capture());
}

HostGlStateScope::HostGlStateScope(bool shared) {
    if (shared) saved_ = std::make_unique<Detail::SavedGlState>(Detail::SavedGlState::Capture());
}

HostGlStateScope::~HostGlStateScope() {
    if (!saved_) return;
    // The stage's own errors first: the host should find none it did not make.
    if (const int errors = Detail::DrainGlErrors(); errors > 0)
        Log::Warning("the stage's GL work left " + std::to_string(errors) + " GL error(s); cleared");
    saved_->Restore();
    Detail::DrainGlErrors();
    // The renderer's cache no longer matches the context.
    if (device_) device_->DiscardCachedState();
}

} // namespace Engine

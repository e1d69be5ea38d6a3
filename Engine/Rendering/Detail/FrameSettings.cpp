/*
 * Turns a texture and the frame's quality caps into one texture and one cached sampler on a unit,
 * both set through the state cache so that a repeated pair costs no bind.
 */
#include "Engine/Rendering/Detail/FrameSettings.h"

#include "Engine/Rendering/Detail/DeviceCore.h"

#include <algorithm>

namespace Engine::Detail {

void BindTexture(DeviceCore& core, int unit, const Texture* texture, const FrameSettings& settings) {
    GLuint name = texture ? texture->GlName() : 0;
    if (name == 0) {
        core.state.BindTexture(unit, core.WhiteTexture());
        core.state.BindSampler(unit, core.samplers->Get({FilterMode::Point}));
        return;
    }
    SamplerKey key;
    // The smaller enum value wins: the frame's cap can lower a texture's own filter but not raise
    // it.
    key.filter = static_cast<FilterMode>(
        std::min(static_cast<int>(texture->GetFilterMode()), static_cast<int>(settings.maxFilter)));
    key.wrapU = texture->WrapU();
    key.wrapV = texture->WrapV();
    key.mipmaps = texture->HasMipmaps();
    key.anisotropy = settings.anisotropic && texture->HasMipmaps() ? texture->AnisoLevel() : 0;
    core.state.BindTexture(unit, name);
    core.state.BindSampler(unit, core.samplers->Get(key));
}

} // namespace Engine::Detail

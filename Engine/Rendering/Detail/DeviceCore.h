#pragma once

#include "Engine/Rendering/Detail/GlObject.h"
#include "Engine/Rendering/Detail/GlState.h"
#include "Engine/Rendering/Detail/SamplerCache.h"
#include "Engine/Rendering/Detail/ShaderLibrary.h"
#include "Engine/Rendering/Detail/UploadQueue.h"
#include "Engine/Rendering/GraphicsDevice.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Engine::Detail {

// Everything the renderer keeps per context. Resources hold it weakly, so that a resource
// outliving its device skips its GL calls.
struct DeviceCore : std::enable_shared_from_this<DeviceCore> {
    GraphicsDevice* device = nullptr;
    std::function<void()> makeCurrent;
    float maxAnisotropy = 0;
    int maxSamples = 1;

    GlState state;
    std::unique_ptr<ShaderLibrary> shaders;
    std::unique_ptr<SamplerCache> samplers;

    std::array<std::size_t, GlObjectKindCount> live{};
    std::array<std::size_t, GlObjectKindCount> owned{};

    // The device current on this thread.
    static DeviceCore* Current();
    static void SetCurrent(DeviceCore* core);
    // Makes this context current when another one is.
    void EnsureCurrent();

    void Count(GlObjectKind kind, bool deviceOwned, int delta);

    // 1x1 white, bound where a texture is absent or destroyed.
    GLuint WhiteTexture();
    // A VAO with one quad (corners 0..1 at location 0) for UI images and blits.
    GLuint UnitQuadVertexArray();

    // Starts the upload threads, once; they make their contexts in the background.
    void StartUploads();
    // The upload threads, started here if they were not; nullptr when the device has none or one
    // could not make its context.
    UploadQueue* Uploads();
    // How the upload threads' contexts share the device's (unset: no upload threads).
    std::optional<UploadQueue::Share> uploadShare;

    // Frees the device's own objects (shutdown).
    void ReleaseOwned();

private:
    std::unique_ptr<UploadQueue> uploads_;
    GlObject white_;
    GlObject quadBuffer_;
    GlObject quadVao_;
};

} // namespace Engine::Detail

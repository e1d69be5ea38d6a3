#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Engine {

namespace Detail {
struct DeviceCore;
}

class GraphicsDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Kinds of GL object the device counts.
enum class GlObjectKind { Texture, Buffer, VertexArray, Framebuffer, Renderbuffer, Sampler, Program, Shader };
inline constexpr std::size_t GlObjectKindCount = 8;
std::string_view ToString(GlObjectKind kind);

// Owns (or adopts) the GLES 3.0 context and everything the renderer keeps per context: the
// count of live GL objects, the cached GL state, compiled shader programs and samplers.
//
// Resources (textures, meshes, render textures) are made on the device current on the calling
// thread, like GL objects themselves are made in the current context. A resource that outlives
// its device frees nothing: the context took its objects with it.
class GraphicsDevice {
public:
    // A context of its own with no window: surfaceless EGL, or a 1x1 pbuffer where that platform
    // is missing; the software rasteriser serves when there is no GPU. Throws GraphicsDeviceError.
    static std::unique_ptr<GraphicsDevice> CreateHeadless();
    // The context current on the calling thread (the host's). Throws GraphicsDeviceError when none is.
    static std::unique_ptr<GraphicsDevice> AdoptCurrentContext();

    // Frees the device's own objects and logs a warning listing resource objects still alive.
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // The device last made current on this thread (nullptr when none).
    static GraphicsDevice* Current();
    // Makes this device's context current on the calling thread (a no-op for an adopted one).
    void MakeCurrent();

    // True for a context of its own: there is no window, so the screen is an off-screen target.
    bool IsHeadless() const;
    const std::string& RendererName() const;

    // Forgets every cached binding and switch; the next draw sets each again. Call after code
    // outside the engine used the context.
    void DiscardCachedState();

    // Starts the upload threads ahead of their first use, which starts them otherwise: they make
    // their contexts in the background, and one sets up the driver's shader compiler.
    void StartUploadThreads();

    // Live GL objects made for resources (the device's own caches are not counted).
    std::size_t LiveObjects(GlObjectKind kind) const;
    std::size_t LiveObjects() const;
    // "texture=2 buffer=1" for the kinds that are non-zero; empty when none is alive.
    std::string LiveObjectsReport() const;

    // Largest MSAA sample count for colour renderbuffers (1 without MSAA).
    int MaxSamples() const;
    // Largest anisotropy level (0 when the extension is missing).
    float MaxAnisotropy() const;

    // The renderer's view of the device (private to Engine/Rendering and Engine/Gui).
    Detail::DeviceCore& Core() const { return *core_; }

private:
    struct Egl;
    GraphicsDevice(std::unique_ptr<Egl> egl);
    std::unique_ptr<Egl> egl_;
    std::shared_ptr<Detail::DeviceCore> core_;
    std::weak_ptr<Detail::DeviceCore> previous_;
};

} // namespace Engine

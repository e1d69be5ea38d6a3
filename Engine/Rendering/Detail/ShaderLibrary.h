#pragma once

#include "Engine/Rendering/Detail/ProgramVariant.h"
#include "Engine/Rendering/Detail/ShaderProgram.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Engine {
class Material;
}

namespace Engine::Detail {

struct DeviceCore;
class UploadQueue;

// Compiles each variant once per device, on first use, or ahead of it: on this thread
// (WarmUp) or on the upload threads (LinkInBackground).
class ShaderLibrary {
public:
    explicit ShaderLibrary(DeviceCore& core) : core_(core) {}
    // Throws GraphicsDeviceError with the compiler's log when a variant does not build. A
    // variant linking in the background is waited for (or built here if its job has not begun),
    // so nothing draws with a half-made program.
    ShaderProgram& Get(ProgramVariant variant);
    bool Has(ProgramVariant variant) const { return programs_.count(variant.Key()) != 0; }
    // True while the variant links in the background and Get would wait for it.
    bool Linking(ProgramVariant variant) const;
    // True while any program a draw of `material` can use links in the background.
    bool Linking(const Material& material, bool skinned, bool hasTangents) const;
    // Compiles every program a draw of `material` can use (its outline pass too, whatever the
    // quality level), so that no draw compiles one. Returns how many were new.
    int WarmUp(const Material& material, bool skinned, bool hasTangents);
    // The same programs, those not made yet, each compiled and linked by a job of its own on
    // `uploads`. Returns how many were submitted.
    int LinkInBackground(UploadQueue& uploads, const Material& material, bool skinned, bool hasTangents);
    // A number no camera pass on this device had before, for ShaderProgram::cameraStamp.
    std::uint64_t NewCameraStamp() { return ++cameraStamps_; }

private:
    DeviceCore& core_;
    std::uint64_t cameraStamps_ = 0;
    std::unordered_map<std::uint32_t, std::unique_ptr<ShaderProgram>> programs_;
};

} // namespace Engine::Detail

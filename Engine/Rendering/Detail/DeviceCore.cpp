#include "Engine/Rendering/Detail/DeviceCore.h"

namespace Engine::Detail {

namespace {
thread_local DeviceCore* currentCore = nullptr;
}

DeviceCore* DeviceCore::Current() { return currentCore; }
void DeviceCore::SetCurrent(DeviceCore* core) { currentCore = core; }

void DeviceCore::EnsureCurrent() {
    if (currentCore == this) return;
    if (makeCurrent) makeCurrent();
    currentCore = this;
}

void DeviceCore::Count(GlObjectKind kind, bool deviceOwned, int delta) {
    auto& counts = deviceOwned ? owned : live;
    counts[static_cast<std::size_t>(kind)] += static_cast<std::size_t>(delta);
}

GLuint DeviceCore::WhiteTexture() {
    if (!white_) {
        white_ = GlObject::Make(*this, GlObjectKind::Texture, true);
        state.EnsureBaseline();
        state.BindTexture(UnitUpload, white_.Name());
        const unsigned char pixel[4] = {255, 255, 255, 255};
        GL_CALL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel));
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    }
    return white_.Name();
}

GLuint DeviceCore::UnitQuadVertexArray() {
    if (!quadVao_) {
        quadBuffer_ = GlObject::Make(*this, GlObjectKind::Buffer, true);
        quadVao_ = GlObject::Make(*this, GlObjectKind::VertexArray, true);
        const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1}; // a triangle strip
        state.BindVertexArray(quadVao_.Name());
        state.BindArrayBuffer(quadBuffer_.Name());
        GL_CALL(glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW));
        GL_CALL(glEnableVertexAttribArray(0));
        GL_CALL(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr));
        state.BindVertexArray(0);
    }
    return quadVao_.Name();
}

UploadQueue* DeviceCore::Uploads() {
    if (!uploadsTried_ && uploadShare) uploads_ = std::make_unique<UploadQueue>(uploadShare());
    uploadsTried_ = true;
    return uploads_ && !uploads_->Failed() ? uploads_.get() : nullptr;
}

void DeviceCore::ReleaseOwned() {
    // The upload thread's context goes before the device's.
    uploads_.reset();
    uploadsTried_ = true;
    shaders.reset();
    samplers.reset();
    white_.Reset();
    quadVao_.Reset();
    quadBuffer_.Reset();
}

} // namespace Engine::Detail

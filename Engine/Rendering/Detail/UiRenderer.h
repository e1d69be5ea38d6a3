#pragma once

#include "Engine/Rendering/Detail/FrameSettings.h"
#include "Engine/Rendering/Rect.h"

namespace Engine {
class SceneObject;
class UiCanvas;
} // namespace Engine

namespace Engine::Detail {

struct DeviceCore;

// Draws a canvas's images into the bound framebuffer of the given size.
class UiRenderer {
public:
    explicit UiRenderer(DeviceCore& core) : core_(core) {}
    void Draw(const UiCanvas& canvas, int width, int height, const FrameSettings& settings);

private:
    void Visit(const SceneObject& object, const Rect& parent, bool isRoot);
    DeviceCore& core_;
    const FrameSettings* settings_ = nullptr;
    bool begun_ = false;
    int width_ = 0;
    int height_ = 0;
};

} // namespace Engine::Detail

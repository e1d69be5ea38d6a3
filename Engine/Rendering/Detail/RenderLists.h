#pragma once

#include <algorithm>
#include <vector>

namespace Engine {
class Camera;
class Light;
class Renderer;
class Runtime;
class UiCanvas;
} // namespace Engine

namespace Engine::Detail {

// The runtime's rendering components, registered by their constructors and removed by their
// destructors, so the render pass never walks the whole scene.
struct RenderLists {
    std::vector<Camera*> cameras;
    std::vector<Renderer*> renderers;
    std::vector<Light*> lights;
    std::vector<UiCanvas*> canvases;
    bool renderInstalled = false;
    bool guiInstalled = false;

    static RenderLists& Of(Runtime& runtime);

    template <class T> static void Remove(std::vector<T*>& list, T* item) {
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    }
};

} // namespace Engine::Detail

#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace Engine {
class Runtime;
class SceneObject;
} // namespace Engine

namespace Vrm {

// Elapsed time of the named import stages ("ParseGlb", ...).
class SpeedLog {
public:
    void Add(const std::string& label, std::chrono::nanoseconds elapsed) { entries_[label] += elapsed; }
    std::chrono::nanoseconds Get(const std::string& label) const {
        auto it = entries_.find(label);
        return it == entries_.end() ? std::chrono::nanoseconds(0) : it->second;
    }
    const std::map<std::string, std::chrono::nanoseconds>& Entries() const { return entries_; }

private:
    std::map<std::string, std::chrono::nanoseconds> entries_;
};

// One avatar import. It owns everything it creates (meshes, materials, textures, GL objects
// and the root object) until it is disposed.
class ImporterContext {
public:
    explicit ImporterContext(Engine::Runtime& runtime);
    ~ImporterContext(); // disposes
    ImporterContext(const ImporterContext&) = delete;
    ImporterContext& operator=(const ImporterContext&) = delete;

    // Parses the GLB container and its VRM data inside the "ParseGlb" timing scope.
    // Throws Vrm::ImportError saying what is wrong.
    void ParseGlb(std::span<const std::uint8_t> bytes);

    // Builds the avatar: images decode on worker threads, engine and GL objects are made on the
    // main thread over the next frames. Exactly one handler runs later, on the main thread.
    // Disposing the context before the build ends makes the build fail with an error.
    void LoadAsync(std::function<void()> onLoaded, std::function<void(std::exception_ptr)> onError);

    // Enables the built renderers.
    void ShowMeshes();
    // The built root (nullptr before the build completes or after dispose).
    Engine::SceneObject* Root() const;

    // Frees every mesh, material, texture and GL object at once; destroys the root at the end
    // of the frame.
    void Dispose();
    bool Disposed() const;

    const SpeedLog& Speed() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace Vrm

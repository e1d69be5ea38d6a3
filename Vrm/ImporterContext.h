#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace Engine {
class Runtime;
class SceneObject;
} // namespace Engine

namespace Vrm {

class ParsedGlb;

// Elapsed time of the named import stages: "ParseGlb"; for a finished build "Build" (from
// LoadAsync to completion), "BuildMainThread" (the main thread's share of it),
// "BuildLongestStep" (its longest single step) and "BuildWorkers" (summed over the workers).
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

// What a build in progress reports when its context is disposed before it finishes.
class ImportDisposedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One avatar import. It owns everything it creates (meshes, materials, textures, GL objects
// and the root object) until it is disposed.
class ImporterContext {
public:
    explicit ImporterContext(Engine::Runtime& runtime);
    ~ImporterContext(); // disposes; a build in progress still gets its onError
    ImporterContext(const ImporterContext&) = delete;
    ImporterContext& operator=(const ImporterContext&) = delete;

    // Parses the GLB container and its VRM data inside the "ParseGlb" timing scope (timed also
    // when it fails). Throws Vrm::ImportError saying what is wrong, std::logic_error when the
    // context has parsed already or was disposed.
    void ParseGlb(std::span<const std::uint8_t> bytes);
    // The same with a file parsed elsewhere (its parse time goes to the "ParseGlb" scope):
    // throws the parse failure it holds.
    void ParseGlb(const ParsedGlb& parsed);

    // Builds the avatar: images decode on worker threads (the runtime's pool, one per core),
    // engine and GL objects are made on the main thread over the next frames, a few
    // milliseconds of work a frame. Exactly one handler
    // runs later, on the main thread, from a posted continuation: onLoaded once the root is
    // complete (and active, its renderers still disabled), or onError with the failure, after
    // everything made so far has been freed. Disposing (or destroying) the context before the
    // build ends makes it fail with ImportDisposedError. Without a successful ParseGlb the build
    // fails with ImportError. Throws std::logic_error when called a second time.
    void LoadAsync(std::function<void()> onLoaded, std::function<void(std::exception_ptr)> onError);

    // Enables the built renderers.
    void ShowMeshes();
    // The built root (nullptr before the build completes or after dispose).
    Engine::SceneObject* Root() const;

    // Frees every mesh, material, texture and GL object at once (the renderers, which hold GL
    // buffers of their own, are removed at once too); destroys the root at the end of the frame.
    void Dispose();
    bool Disposed() const;

    const SpeedLog& Speed() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace Vrm

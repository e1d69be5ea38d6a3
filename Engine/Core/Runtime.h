#pragma once

#include "Engine/Core/ComponentRegistry.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {

class Component;
class HostInterop;
class JsonValue;
class Object;
class RoutineScheduler;
class SceneObject;
class Timers;

// Engine systems hook into the frame at fixed places.
enum class FramePhase {
    BeforeRoutines,  // after Update, before routine steps (pumping network transfers)
    Animation,       // after routines and task continuations, before LateUpdate
    AfterLateUpdate, // after every LateUpdate: secondary motion sees the final pose of the frame
    Render,          // cameras render into their targets
    Gui,             // immediate-mode GUI pass; the system calls Runtime::DispatchGui
    Present,         // the frame is complete
};

// The real-time runtime: owns the scene objects and runs frames in this order:
//  1. queued host messages       2. Start of new components     3. Update
//  4. BeforeRoutines systems     5. routine steps, expired timers 6. posted task continuations
//  7. Animation systems          8. LateUpdate                  9. AfterLateUpdate systems
// 10. Render systems            11. OnPostRender               12. Gui systems (OnGUI)
// 13. end-of-frame destruction  14. Present systems
class Runtime {
public:
    struct Options {
        std::filesystem::path assetsDir = STAGE_ASSETS_DIR;
        std::uint32_t seed = 1;
    };

    explicit Runtime(Options options);
    Runtime() : Runtime(Options{}) {}
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime whose frame is running on this thread, or the last one created on it.
    static Runtime* Current();

    const std::filesystem::path& AssetsDir() const { return options_.assetsDir; }
    Time& GetTime() { return time_; }
    Random& GetRandom() { return random_; }
    Timers& GetTimers() { return *timers_; }
    RoutineScheduler& Routines() { return *routines_; }
    ComponentRegistry& Registry() { return registry_; }
    // The way calls reach the host; not owned. nullptr until the host layer sets one.
    HostInterop* GetHostInterop() const { return hostInterop_; }
    void SetHostInterop(HostInterop* interop) { hostInterop_ = interop; }

    // --- objects ---
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // First active object with that name.
    SceneObject* Find(std::string_view name) const;
    std::vector<SceneObject*> Objects() const;
    template <class T> T* FindComponent() const;
    // Takes effect at the end of the frame (components and objects alike).
    void Destroy(Object& object);
    // At once: OnDestroy runs now and the object is freed.
    void DestroyImmediate(Object& object);

    // Destroys every object not marked to survive, then builds the scene file's objects.
    void LoadScene(const std::filesystem::path& sceneFile);
    // Instantiates a resource template (Assets/Resources/<name>.json); nullptr when absent.
    SceneObject* InstantiateResource(std::string_view name);

    // --- host messages ---
    // Calls `method` on each component of the active object `objectName` that declares it.
    // A throwing handler is caught and logged as an error; unknown object or method is a warning.
    void SendMessage(std::string_view objectName, std::string_view method, const std::string& text);
    // Thread-safe: queued and delivered at the start of the next frame.
    void QueueMessage(std::string objectName, std::string method, std::string text);

    // Thread-safe: runs on the main thread in the next frame (task continuations).
    void Post(std::function<void()> action);

    // --- frame ---
    void AddSystem(FramePhase phase, std::function<void()> system);
    // A system that ends with its owner: it no longer runs once the owner's destruction is
    // requested, and is dropped afterwards.
    void AddSystem(FramePhase phase, std::function<void()> system, Ref<Object> owner);
    void RunFrame(float step);
    // Runs every enabled component's OnGUI for one event (used by the GUI system).
    void DispatchGui(const struct GuiEvent& event);

    // Per-runtime state of engine parts outside the core (screen, quality settings, render
    // lists, worker threads): made on first use, destroyed with the runtime after its objects.
    // T is built from Runtime& when it has such a constructor, else default-constructed.
    // Main thread only.
    template <class T> T& Service();

    bool InFrame() const { return inFrame_; }
    // Changes whenever an object or a component is added or removed, so a system can keep a
    // list of components between frames.
    std::uint64_t StructureVersion() const { return structureVersion_; }

    // Called by SceneObject when a component is added: runs Awake and OnEnable unless a scene
    // load is applying settings first.
    void OnComponentAttached(Component& component);

private:
    void Awaken(Component& component);
    std::vector<SceneObject*> Instantiate(const JsonValue& document);
    void DeliverQueuedMessages();
    void StartNewComponents();
    template <class Fn> void ForEachActiveComponent(Fn&& fn);
    // Every component in object order, made anew after a change of structure. A walk holds the
    // list it started with.
    std::shared_ptr<const std::vector<Ref<Component>>> AllComponents();
    // Component snapshots reuse their buffers; one taken while another is out is a fresh one.
    std::vector<Ref<Component>> TakeSnapshotBuffer();
    void ReturnSnapshotBuffer(std::vector<Ref<Component>>&& buffer);
    std::vector<std::size_t> TakeIndexBuffer();
    void ReturnIndexBuffer(std::vector<std::size_t>&& buffer);
    void RunPosted();
    void RunSystems(FramePhase phase);
    void SweepDestroyed();
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& component);

    Options options_;
    Time time_;
    Random random_;
    ComponentRegistry registry_;
    std::unique_ptr<Timers> timers_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    struct System {
        FramePhase phase;
        std::function<void()> run;
        bool bound = false; // ends with `owner`
        Ref<Object> owner;
    };
    // A deque, so a system that adds another one does not move the one running.
    std::deque<System> systems_;
    std::vector<Object*> pendingDestroy_;

    struct QueuedMessage {
        std::string object, method, text;
    };
    std::mutex queueMutex_;
    std::vector<QueuedMessage> queuedMessages_;
    std::vector<std::function<void()>> posted_;
    bool inFrame_ = false;
    HostInterop* hostInterop_ = nullptr;
    int deferAwake_ = 0;
    std::vector<Ref<Component>> deferred_;
    // Emptied component snapshots of earlier passes, kept for their capacity.
    std::vector<std::vector<Ref<Component>>> spareSnapshots_;
    std::vector<std::vector<std::size_t>> spareIndexBuffers_;
    std::uint64_t structureVersion_ = 0;
    std::shared_ptr<const std::vector<Ref<Component>>> allComponents_;
    std::uint64_t allComponentsVersion_ = 0;
    // Last member: services go before the queues their worker threads post to.
    std::vector<std::pair<const void*, std::shared_ptr<void>>> services_;
};

namespace Detail {
template <class T> inline constexpr char serviceKey = 0;
} // namespace Detail

template <class T> T& Runtime::Service() {
    const void* key = &Detail::serviceKey<T>;
    for (auto& [k, service] : services_)
        if (k == key) return *static_cast<T*>(service.get());
    std::shared_ptr<T> made;
    if constexpr (std::is_constructible_v<T, Runtime&>) made = std::make_shared<T>(*this);
    else made = std::make_shared<T>();
    T& result = *made;
    services_.emplace_back(key, std::move(made));
    return result;
}

template <class T> T* Runtime::FindComponent() const {
    for (auto* o : Objects())
        if (auto* c = o->template GetComponent<T>()) return c;
    return nullptr;
}

} // namespace Engine

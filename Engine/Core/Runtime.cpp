/*
 * Owns the scene objects and runs them frame by frame. A component enters through
 * OnComponentAttached, which wakes it at once or, while Instantiate builds a file, parks it in
 * deferred_; StartNewComponents starts it later, and the walks of ForEachActiveComponent call its
 * frame handlers. Destroy only marks and queues, and SweepDestroyed frees late in the frame, while
 * DestroyImmediate and LoadScene free at once. Creating, attaching and freeing raise
 * structureVersion_, which makes AllComponents rebuild its list. QueueMessage and Post fill two
 * queues under one mutex, and RunFrame empties them.
 */
#include "Engine/Core/Runtime.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Detail/SceneBuilder.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/MessageTable.h"
#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Timers.h"
#include "Engine/Json/JsonValue.h"

#include <algorithm>

namespace Engine {

namespace {
thread_local Runtime* current = nullptr;
// Runtimes alive on this thread, oldest first: Current() falls back to the newest.
thread_local std::vector<Runtime*> alive;

// Callbacks run through here so that a throwing one is logged under its label, as in "Update: bad
// index", and the walk or teardown around it goes on.
template <class Fn> void Guarded(std::string_view what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(std::string(what) + ": " + e.what());
    } catch (...) {
        Log::Exception(std::string(what) + ": unknown error");
    }
}
} // namespace

Runtime::Runtime(Options options)
    : options_(std::move(options)), random_(options_.seed), timers_(std::make_unique<Timers>()),
      routines_(std::make_unique<RoutineScheduler>()) {
    alive.push_back(this);
    current = this;
}

Runtime::~Runtime() {
    routines_->Clear();
    // OnDestroy of every woken component first; handlers may still reach any object.
    std::vector<Ref<Component>> all;
    for (auto& o : objects_)
        for (auto& c : o->components_) all.emplace_back(c.get());
    // A component that an earlier handler freed comes back null and is skipped; one merely queued
    // for destruction still gets its OnDestroy.
    for (auto& ref : all)
        if (Component* c = ref.GetEvenIfDestroyRequested(); c && c->awoken_)
            Guarded("OnDestroy", [&] { c->OnDestroy(); });
    // Cleared again before the objects go, since an OnDestroy handler may have started new
    // routines.
    routines_->Clear();
    objects_.clear();
    std::erase(alive, this);
    if (current == this) current = alive.empty() ? nullptr : alive.back();
}

Runtime* Runtime::Current() { return current; }

SceneObject& Runtime::CreateObject(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    ++structureVersion_;
    SceneObject& o = *objects_.back();
    if (parent) o.GetTransform().SetParent(&parent->GetTransform());
    return o;
}

SceneObject* Runtime::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->Name() == name && !o->IsDestroyRequested() && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Runtime::Objects() const {
    std::vector<SceneObject*> result;
    result.reserve(objects_.size());
    for (const auto& o : objects_)
        if (!o->IsDestroyRequested()) result.push_back(o.get());
    return result;
}

void Runtime::OnComponentAttached(Component& component) {
    ++structureVersion_;
    if (deferAwake_ > 0) {
        deferred_.push_back(Ref<Component>(component));
        return;
    }
    Awaken(component);
}

void Runtime::Awaken(Component& component) {
    if (component.awoken_) return;
    // Set before the call, so Awake does not run twice if it leads back here or throws; OnDestroy
    // still follows later even after a failed Awake.
    component.awoken_ = true;
    Guarded("Awake", [&] { component.Awake(); });
    if (component.IsActiveAndEnabled()) Guarded("OnEnable", [&] { component.OnEnable(); });
}

// Children are queued before their parent: for P with child C the queue becomes C, P. A second
// call returns at the mark, so nothing is queued twice. An object's components are marked but not
// queued here, because DestroyNow takes them along with the object.
void Runtime::Destroy(Object& object) {
    if (object.IsDestroyRequested()) return;
    object.MarkDestroyRequested();
    if (auto* so = dynamic_cast<SceneObject*>(&object)) {
        // Children go with their parent.
        for (Transform* child : so->GetTransform().Children()) Destroy(child->Owner());
        for (auto& c : so->components_) c->MarkDestroyRequested();
    }
    pendingDestroy_.push_back(&object);
}

void Runtime::DestroyImmediate(Object& object) {
    if (auto* so = dynamic_cast<SceneObject*>(&object)) DestroyNow(*so);
    else if (auto* c = dynamic_cast<Component*>(&object)) DestroyComponentNow(*c);
}

void Runtime::DestroyComponentNow(Component& component) {
    component.MarkDestroyRequested();
    routines_->StopAll(component);
    if (component.awoken_) Guarded("OnDestroy", [&] { component.OnDestroy(); });
    auto& list = component.Owner().components_;
    // pendingDestroy_ holds raw pointers, so the entry has to go before the component is freed, or
    // SweepDestroyed would follow a dangling one.
    pendingDestroy_.erase(std::remove(pendingDestroy_.begin(), pendingDestroy_.end(), &component),
                          pendingDestroy_.end());
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &component; }),
               list.end());
    ++structureVersion_;
}

// Frees the subtree from the leaves up: each child, last one first, goes through this whole method
// before the object's own components get OnDestroy. The loop ends because a child unlinks itself
// with SetParent(nullptr).
void Runtime::DestroyNow(SceneObject& object) {
    object.MarkDestroyRequested();
    while (!object.GetTransform().Children().empty()) DestroyNow(object.GetTransform().Children().back()->Owner());
    for (auto& c : object.components_) c->MarkDestroyRequested();
    // By index: OnDestroy may add components.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        // Refers to the component itself, so it holds even when a handler's new component makes
        // the vector reallocate. A component added and woken that way is reached by the loop too.
        Component& c = *object.components_[i];
        routines_->StopAll(c);
        if (c.awoken_) Guarded("OnDestroy", [&] { c.OnDestroy(); });
    }
    object.GetTransform().SetParent(nullptr);
    // Destroy may have queued the object as well as single components of it; those pointers are
    // dropped before the erase below frees them.
    pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(),
                                         [&](Object* p) {
                                             if (p == &object) return true;
                                             for (auto& c : object.components_)
                                                 if (p == c.get()) return true;
                                             return false;
                                         }),
                          pendingDestroy_.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == &object; }),
                   objects_.end());
    ++structureVersion_;
}

// Takes one entry at a time from the front, because each destruction can remove further entries
// or, through OnDestroy, add some. Those added meanwhile are swept in the same call.
void Runtime::SweepDestroyed() {
    while (!pendingDestroy_.empty()) {
        Object* o = pendingDestroy_.front();
        pendingDestroy_.erase(pendingDestroy_.begin());
        if (auto* so = dynamic_cast<SceneObject*>(o)) DestroyNow(*so);
        else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(*c);
    }
}

void Runtime::SendMessage(std::string_view objectName, std::string_view method, const std::string& text) {
    SceneObject* target = Find(objectName);
    if (!target) {
        Log::Warning("SendMessage: no active object named " + std::string(objectName));
        return;
    }
    bool handled = false;
    // A snapshot: a handler may add or destroy components, or send further messages.
    std::vector<Ref<Component>> components = TakeSnapshotBuffer();
    for (auto& c : target->components_) components.emplace_back(c.get());
    for (auto& ref : components) {
        Component* c = ref.Get();
        if (!c) continue;
        const MessageTable* table = c->Messages();
        const MessageTable::Handler* handler = table ? table->Find(method) : nullptr;
        if (!handler) continue;
        // Set before the call, so a handler that throws gives the error alone and not the "has no
        // method" warning as well.
        handled = true;
        try {
            (*handler)(*c, text);
        } catch (const std::exception& e) {
            Log::Error(std::string(objectName) + "." + std::string(method) + " failed: " + e.what());
        } catch (...) {
            Log::Error(std::string(objectName) + "." + std::string(method) + " failed");
        }
    }
    ReturnSnapshotBuffer(std::move(components));
    if (!handled) Log::Warning("SendMessage: " + std::string(objectName) + " has no method " + std::string(method));
}

void Runtime::QueueMessage(std::string objectName, std::string method, std::string text) {
    std::lock_guard lock(queueMutex_);
    queuedMessages_.push_back({std::move(objectName), std::move(method), std::move(text)});
}

void Runtime::Post(std::function<void()> action) {
    std::lock_guard lock(queueMutex_);
    posted_.push_back(std::move(action));
}

void Runtime::AddSystem(FramePhase phase, std::function<void()> system) {
    systems_.push_back({phase, std::move(system), false, {}});
}

// The bound flag tells the two kinds apart: without it, a system that never had an owner would
// look like one whose owner is gone.
void Runtime::AddSystem(FramePhase phase, std::function<void()> system, Ref<Object> owner) {
    systems_.push_back({phase, std::move(system), true, std::move(owner)});
}

void Runtime::RunSystems(FramePhase phase) {
    std::erase_if(systems_, [](const System& s) { return s.bound && !s.owner.GetEvenIfDestroyRequested(); });
    // By index: a system may add systems while it runs.
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        System& s = systems_[i];
        if (s.phase != phase || (s.bound && !s.owner)) continue;
        Guarded("engine system", s.run);
    }
}

void Runtime::DeliverQueuedMessages() {
    std::vector<QueuedMessage> messages;
    {
        // The swap empties the queue under the lock and delivery happens outside it, because a
        // handler that calls QueueMessage would otherwise block on a mutex its own thread holds.
        // Such a message waits for the next frame.
        std::lock_guard lock(queueMutex_);
        messages.swap(queuedMessages_);
    }
    for (auto& m : messages) SendMessage(m.object, m.method, m.text);
}

void Runtime::RunPosted() {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(queueMutex_);
        // As with the messages, an action posted by another action runs in the next frame.
        actions.swap(posted_);
    }
    for (auto& a : actions) Guarded("posted continuation", a);
}

std::vector<Ref<Component>> Runtime::TakeSnapshotBuffer() {
    if (spareSnapshots_.empty()) return {};
    std::vector<Ref<Component>> buffer = std::move(spareSnapshots_.back());
    spareSnapshots_.pop_back();
    return buffer;
}

void Runtime::ReturnSnapshotBuffer(std::vector<Ref<Component>>&& buffer) {
    buffer.clear();
    spareSnapshots_.push_back(std::move(buffer));
}

std::vector<std::size_t> Runtime::TakeIndexBuffer() {
    if (spareIndexBuffers_.empty()) return {};
    std::vector<std::size_t> buffer = std::move(spareIndexBuffers_.back());
    spareIndexBuffers_.pop_back();
    return buffer;
}

void Runtime::ReturnIndexBuffer(std::vector<std::size_t>&& buffer) {
    buffer.clear();
    spareIndexBuffers_.push_back(std::move(buffer));
}

std::shared_ptr<const std::vector<Ref<Component>>> Runtime::AllComponents() {
    if (!allComponents_ || allComponentsVersion_ != structureVersion_) {
        // A new vector rather than a refill: a walk further up the stack may still hold the old
        // list and index into it.
        auto all = std::make_shared<std::vector<Ref<Component>>>();
        for (auto& o : objects_)
            for (auto& c : o->components_) all->emplace_back(c.get());
        allComponents_ = std::move(all);
        allComponentsVersion_ = structureVersion_;
    }
    return allComponents_;
}

template <class Fn> void Runtime::ForEachActiveComponent(Fn&& fn) {
    // Those on objects active when the walk starts: what fn adds or activates waits for the
    // next walk, what it destroys is skipped.
    const auto all = AllComponents();
    // Two passes, first picking indices and then visiting them. With A, B and C, where B's object
    // is inactive, walk is 0, 2. If A activates B, B still waits; if A destroys C, index 2 gives
    // null and is skipped.
    std::vector<std::size_t> walk = TakeIndexBuffer();
    for (std::size_t i = 0; i < all->size(); ++i) {
        const Component* c = (*all)[i].GetEvenIfDestroyRequested();
        if (c && !c->Owner().IsDestroyRequested() && c->Owner().ActiveInHierarchy()) walk.push_back(i);
    }
    for (std::size_t i : walk) {
        Component* c = (*all)[i].Get();
        if (c && c->IsActiveAndEnabled() && c->awoken_) fn(*c);
    }
    ReturnIndexBuffer(std::move(walk));
}

void Runtime::StartNewComponents() {
    ForEachActiveComponent([](Component& c) {
        if (c.started_) return;
        // Set before the call, so a Start that throws is not tried again next frame.
        c.started_ = true;
        Guarded("Start", [&] { c.Start(); });
    });
}

void Runtime::DispatchGui(const GuiEvent& event) {
    ForEachActiveComponent([&](Component& c) {
        if (c.started_) Guarded("OnGUI", [&] { c.OnGUI(event); });
    });
}

void Runtime::RunFrame(float step) {
    // Put back at the end, so a frame run from inside another runtime's frame does not leave
    // Current() pointing at the inner one.
    Runtime* outer = current;
    current = this;
    inFrame_ = true;
    time_.BeginFrame(step);
    timers_->SetNow(time_.TimeSinceStart());
    routines_->BeginFrame();

    DeliverQueuedMessages();
    // A component attached by a Start or an Update is missed by this walk and starts next frame;
    // the started_ tests below keep it out of the other passes until then.
    StartNewComponents();
    ForEachActiveComponent([](Component& c) {
        if (c.started_) Guarded("Update", [&] { c.Update(); });
    });
    RunSystems(FramePhase::BeforeRoutines);
    routines_->StepAll();
    timers_->Fire(time_.TimeSinceStart());
    RunPosted();
    RunSystems(FramePhase::Animation);
    ForEachActiveComponent([](Component& c) {
        if (c.started_) Guarded("LateUpdate", [&] { c.LateUpdate(); });
    });
    RunSystems(FramePhase::AfterLateUpdate);
    RunSystems(FramePhase::Render);
    ForEachActiveComponent([](Component& c) {
        if (c.started_) Guarded("OnPostRender", [&] { c.OnPostRender(); });
    });
    RunSystems(FramePhase::Gui);
    // Comes after the handler passes, so objects given to Destroy stay allocated while those run;
    // Present systems then see the scene without them.
    SweepDestroyed();
    RunSystems(FramePhase::Present);

    inFrame_ = false;
    current = outer ? outer : this;
}

std::vector<SceneObject*> Runtime::Instantiate(const JsonValue& document) {
    ++deferAwake_;
    std::vector<SceneObject*> made;
    Detail::SceneBuilder builder(*this);
    try {
        made = builder.Build(document);
    } catch (...) {
        --deferAwake_;
        deferred_.clear();
        // Nothing of a broken file stays behind; its components never woke, so no OnDestroy runs.
        for (const auto& ref : builder.Made())
            if (SceneObject* o = ref.GetEvenIfDestroyRequested()) DestroyNow(*o);
        throw;
    }
    --deferAwake_;
    // Moved to a local list because an Awake may instantiate another file, which fills and empties
    // deferred_ itself. The count is already back down, so a component that an Awake adds wakes at
    // once.
    auto toAwake = std::move(deferred_);
    deferred_.clear();
    for (auto& ref : toAwake)
        if (Component* c = ref.Get()) Awaken(*c);
    return made;
}

void Runtime::LoadScene(const std::filesystem::path& sceneFile) {
    // Read before anything is destroyed, so an exception here leaves the running scene as it was.
    JsonValue document = Detail::SceneBuilder::ReadFile(sceneFile);
    std::vector<Ref<SceneObject>> doomed;
    for (auto& o : objects_)
        if (!o->Persistent() && !o->GetTransform().Parent()) doomed.emplace_back(o.get());
    // An OnDestroy may destroy other objects itself.
    for (auto& ref : doomed)
        if (SceneObject* o = ref.GetEvenIfDestroyRequested()) DestroyNow(*o);
    try {
        Instantiate(document);
    } catch (const JsonError& e) {
        throw JsonError(sceneFile.string() + ": " + e.what());
    }
}

SceneObject* Runtime::InstantiateResource(std::string_view name) {
    std::filesystem::path file = options_.assetsDir / "Resources" / (std::string(name) + ".json");
    if (!std::filesystem::exists(file)) return nullptr;
    std::vector<SceneObject*> made;
    try {
        made = Instantiate(Detail::SceneBuilder::ReadFile(file));
    } catch (const JsonError& e) {
        throw JsonError(file.string() + ": " + e.what());
    }
    return made.empty() ? nullptr : made.front();
}

} // namespace Engine

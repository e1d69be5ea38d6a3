/*
 * Drives one avatar import from bytes to a finished scene root, as a small state machine. ParseGlb
 * stores the document, LoadAsync starts the build, and Pump advances it step by step, posting
 * itself until Complete or Fail ends it. The state sits behind a shared_ptr that the posted
 * continuations also hold, so a destroyed context can still deliver its answer. Dispose only marks
 * the state and releases resources; the error handler runs from the next posted call.
 */
#include "Vrm/ImporterContext.h"

#include "Vrm/Build/AvatarBuild.h"
#include "Vrm/Parse/ParseGlb.h"
#include "Vrm/ParsedGlb.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Platform/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace Vrm {

namespace {

using Clock = std::chrono::steady_clock;

// Main-thread work a build may do in one frame. One upload can take longer on its own; the
// rest waits for the next frame.
constexpr std::chrono::milliseconds FrameBudget(4);
// A repeatable run builds in one frame: a time budget would end its steps at different points.
constexpr std::chrono::hours WholeBuild(1);

} // namespace

struct ImporterContext::State {
    enum class Status { Empty, Parsed, Building, Loaded, Failed, Disposed };

    explicit State(Engine::Runtime& r) : runtime(r) {}

    Engine::Runtime& runtime;
    Status status = Status::Empty;
    SpeedLog speed;
    std::shared_ptr<const VrmDocument> document;
    std::unique_ptr<Build::AvatarBuild> build;
    std::function<void()> onLoaded;
    std::function<void(std::exception_ptr)> onError;
    Clock::time_point buildStart;
    Clock::duration mainThread{0};
    Clock::duration longestStep{0};

    void Fail(std::exception_ptr error) {
        // The build's reference to the document goes last: it frees the document on a worker.
        document.reset();
        // After a Dispose this is the second Release of the same build, so Release must bear being
        // repeated.
        if (build) build->Release();
        // Disposed is final: a failure that arrives after it must not turn the status into Failed.
        if (status != Status::Disposed) status = Status::Failed;
        onLoaded = nullptr;
        // The member is emptied before the call and the state is not touched after it, so the
        // handler may dispose or destroy the context.
        if (auto handler = std::exchange(onError, nullptr)) handler(error);
    }

    // The handler comes last, when the status already is Loaded, so Root and ShowMeshes work from
    // inside it.
    void Complete() {
        status = Status::Loaded;
        speed.Add("Build", Clock::now() - buildStart);
        speed.Add("BuildMainThread", mainThread);
        speed.Add("BuildLongestStep", longestStep);
        speed.Add("BuildWorkers", build->WorkerTime());
        document.reset();
        onError = nullptr;
        if (auto handler = std::exchange(onLoaded, nullptr)) handler();
    }

    // One frame of the build; posts itself for the next frame until the build ends.
    static void Pump(const std::shared_ptr<State>& self) {
        // Checked before the step, because Dispose has released the build by then.
        if (self->status == Status::Disposed) {
            self->Fail(
                std::make_exception_ptr(ImportDisposedError("the import was disposed before the avatar was built")));
            return;
        }
        const auto start = Clock::now();
        bool done = false;
        try {
            done = self->build->Step(self->runtime.GetTime().Repeatable() ? WholeBuild : FrameBudget);
        } catch (...) {
            self->Fail(std::current_exception());
            return;
        }
        const auto spent = Clock::now() - start;
        self->mainThread += spent;
        // Steps of 3, 5 and 4 ms give 12 ms in mainThread and 5 ms here. A step that throws
        // returns earlier and is not counted.
        self->longestStep = std::max(self->longestStep, spent);
        if (done) {
            self->Complete();
            return;
        }
        // The copied pointer keeps the state alive until the next call.
        self->runtime.Post([self] { Pump(self); });
    }
};

ImporterContext::ImporterContext(Engine::Runtime& runtime) : state_(std::make_shared<State>(runtime)) {}

ImporterContext::~ImporterContext() { Dispose(); }

void ImporterContext::ParseGlb(std::span<const std::uint8_t> bytes) {
    // Tested here as well as in the overload below, so a wrong call fails before the costly parse.
    if (state_->status != State::Status::Empty)
        throw std::logic_error("an import context parses one file, before it builds and before it is disposed");
    ParseGlb(ParsedGlb::Parse(bytes, &state_->runtime.Service<Engine::WorkerPool>()));
}

void ImporterContext::ParseGlb(const ParsedGlb& parsed) {
    if (state_->status != State::Status::Empty)
        throw std::logic_error("an import context parses one file, before it builds and before it is disposed");
    state_->speed.Add("ParseGlb", parsed.Elapsed());
    // Leaves the status at Empty, so a LoadAsync afterwards reports ImportError through its
    // handler.
    if (!parsed.Ok()) std::rethrow_exception(parsed.Failure());
    for (const std::string& warning : parsed.document_->warnings) Engine::Log::Warning("VRM import: " + warning);
    state_->document = parsed.document_;
    state_->status = State::Status::Parsed;
}

void ImporterContext::LoadAsync(std::function<void()> onLoaded, std::function<void(std::exception_ptr)> onError) {
    State& s = *state_;
    // Empty and Disposed pass: they are answered through onError below, not by an exception here.
    if (s.status == State::Status::Building || s.status == State::Status::Loaded || s.status == State::Status::Failed)
        throw std::logic_error("an import context builds its avatar once");
    s.onLoaded = std::move(onLoaded);
    s.onError = std::move(onError);
    s.buildStart = Clock::now();
    if (s.status != State::Status::Parsed) {
        // Answered like any other failure: later, on the main thread.
        auto error =
            s.status == State::Status::Disposed
                ? std::make_exception_ptr(ImportDisposedError("the import was disposed before the avatar was built"))
                : std::make_exception_ptr(ImportError("there is no parsed file to build an avatar from"));
        s.runtime.Post([self = state_, error] { self->Fail(error); });
        return;
    }
    s.status = State::Status::Building;
    s.build = std::make_unique<Build::AvatarBuild>(s.runtime, s.document);
    try {
        s.build->Start();
    } catch (...) {
        auto error = std::current_exception();
        // Posted, not called, so that onError does not run inside LoadAsync. The status stays
        // Building until then, which blocks a second call.
        s.runtime.Post([self = state_, error] { self->Fail(error); });
        return;
    }
    s.runtime.Post([self = state_] { State::Pump(self); });
}

void ImporterContext::ShowMeshes() {
    if (state_->status == State::Status::Loaded) state_->build->ShowMeshes();
}

Engine::SceneObject* ImporterContext::Root() const {
    // The status also guards the pointer: build is null until LoadAsync creates it.
    return state_->status == State::Status::Loaded ? state_->build->Root() : nullptr;
}

void ImporterContext::Dispose() {
    State& s = *state_;
    if (s.status == State::Status::Disposed) return;
    s.status = State::Status::Disposed; // a build in progress answers at its next step
    s.document.reset();
    if (s.build) s.build->Release();
}

bool ImporterContext::Disposed() const { return state_->status == State::Status::Disposed; }

const SpeedLog& ImporterContext::Speed() const { return state_->speed; }

} // namespace Vrm

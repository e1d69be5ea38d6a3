#include "Host/Stage.h"

#include "Engine/Animation/AnimationSystem.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/TrustRoots.h"
#include "Engine/Net/WebRequestSystem.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Gui/GuiSystem.h"
#include "Engine/Rendering/HostGlStateScope.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/RenderingComponents.h"
#include "Engine/Screen/Screen.h"
#include "Scripts/StageComponents.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Host {

namespace {

// The C library keeps what threads free in their arenas, and once a large block has been freed
// it serves later large blocks from the arena too; over avatar reloads the worker pool's image
// and mesh buffers then left the resident memory growing by megabytes a load. Two arenas keep
// the main thread apart from the workers, and blocks of a megabyte or more go back to the
// system when freed. Smaller blocks freed at an arena's top stay (what the library does by
// itself for such a threshold): the driver's per-draw vertex storage of a few hundred kilobytes
// was handed back and faulted in again every frame.
void BoundAllocatorArenas() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX) && defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 << 20);
#endif
}

std::unique_ptr<Engine::GraphicsDevice> MakeDevice(bool headless) {
    BoundAllocatorArenas(); // before the device's upload threads and the worker pool's start
    try {
        return headless ? Engine::GraphicsDevice::CreateHeadless() : Engine::GraphicsDevice::AdoptCurrentContext();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("no graphics context, the stage renders nothing: ") + e.what());
        return nullptr;
    }
}

} // namespace

Stage::Stage(StageOptions options, Engine::HostInterop* hostInterop)
    : options_(std::move(options)), device_(MakeDevice(options_.headlessGraphics)),
      runtime_(std::make_unique<Engine::Runtime>(Engine::Runtime::Options{options_.assetsDir, options_.seed})) {
    runtime_->SetHostInterop(hostInterop);
    auto& screen = Engine::Screen::Of(*runtime_);
    screen.SetHasWindow(options_.window);
    if (options_.displayWidth > 0 && options_.displayHeight > 0)
        screen.SetDisplayResolution(options_.displayWidth, options_.displayHeight);
    auto& trust = Engine::TrustRoots::Of(*runtime_);
    trust.SetBundleFile(options_.caBundleFile);
    trust.SetBundlePem(options_.caBundlePem);
    Engine::RegisterRenderingComponents(runtime_->Registry());
    RegisterStageComponents(*runtime_);
    InstallSystems();
    runtime_->LoadScene(options_.SceneFile());
}

Stage::~Stage() {
    // The objects free their GL resources in the host's context.
    Engine::HostGlStateScope keep(device_.get());
    runtime_.reset();
}

void Stage::SetHostInterop(Engine::HostInterop* hostInterop) { runtime_->SetHostInterop(hostInterop); }

void Stage::QueueMessage(std::string objectName, std::string method, std::string text) {
    runtime_->QueueMessage(std::move(objectName), std::move(method), std::move(text));
}

void Stage::RunFrame(float deltaSeconds) {
    Engine::HostGlStateScope keep(device_.get());
    runtime_->RunFrame(deltaSeconds);
    // Once, after the first frame: their set-up then adds nothing to the stage's start-up, and is
    // done while a first load's file is still read and parsed.
    if (device_) device_->StartUploadThreads();
}

void Stage::AddLateStepObserver(std::function<void()> observer) { lateStepObservers_.push_back(std::move(observer)); }

// The one place engine systems are installed. Within a phase they run in the order added.
void Stage::InstallSystems() {
    Engine::WebRequestSystem::Install(*runtime_);
    Engine::AnimationSystem::Install(*runtime_);

    // First in the render phase, so observers see the frame as LateUpdate left it.
    runtime_->AddSystem(Engine::FramePhase::Render, [this] {
        for (auto& observer : lateStepObservers_) observer();
    });
    if (device_) {
        Engine::RenderSystem::Install(*runtime_, *device_);
        Engine::GuiSystem::Install(*runtime_, *device_);
    }
}

} // namespace Host

#include "Host/Stage.h"

#include "Engine/Animation/AnimationSystem.h"
#include "Engine/Core/Log.h"
#include "Engine/Gui/GuiSystem.h"
#include "Engine/Net/WebRequestSystem.h"
#include "Engine/Platform/GraphicsDevice.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/RenderingComponents.h"
#include "Scripts/StageComponents.h"

namespace Host {

namespace {

std::unique_ptr<Engine::GraphicsDevice> MakeDevice(bool headless) {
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
    Engine::RegisterRenderingComponents(runtime_->Registry());
    RegisterStageComponents(runtime_->Registry());
    InstallSystems();
    runtime_->LoadScene(options_.SceneFile());
}

Stage::~Stage() = default;

void Stage::SetHostInterop(Engine::HostInterop* hostInterop) { runtime_->SetHostInterop(hostInterop); }

void Stage::QueueMessage(std::string objectName, std::string method, std::string text) {
    runtime_->QueueMessage(std::move(objectName), std::move(method), std::move(text));
}

void Stage::RunFrame(float deltaSeconds) { runtime_->RunFrame(deltaSeconds); }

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

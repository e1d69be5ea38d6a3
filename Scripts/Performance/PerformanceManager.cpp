/*
 * Applies one stored performance mode to the quality level, the frame rate and the avatar's
 * secondary object. Awake claims the runtime's single slot or gives up its own object, Start
 * applies the mode for the first time, and later mode changes run all three setters again. The
 * setters read _performanceMode, so it has to be stored before they run.
 */
#include "Scripts/Performance/PerformanceManager.h"

#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Rendering/QualitySettings.h"
#include "Engine/Screen/Application.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"

namespace Performance {

namespace {
struct LiveManager {
    Engine::Ref<PerformanceManager> manager;
};
} // namespace

Engine::Ref<PerformanceManager>& PerformanceManager::instance(Engine::Runtime& runtime) {
    return runtime.Service<LiveManager>().manager;
}

const Engine::MessageTable* PerformanceManager::Messages() const {
    static const Engine::MessageTable table{
        Engine::MessageTable::Method("SetPerformanceModeFromNative", &PerformanceManager::SetPerformanceModeFromNative),
    };
    return &table;
}

void PerformanceManager::Deserialize(const Engine::SceneSettings& settings) {
    settings.Reference("avatarComponentProvider", avatarComponentProvider);
}

void PerformanceManager::Awake() {
    Engine::Ref<PerformanceManager>& live = instance(GetRuntime());
    if (live && live.Get() != this) {
        // Tells Start to do nothing, should it still run on the object being destroyed.
        duplicate_ = true;
        GetRuntime().Destroy(Owner());
        return;
    }
    live = Engine::Ref(this);
    Owner().DontDestroyOnLoad();
}

void PerformanceManager::Start() {
    if (duplicate_) return;
    // The avatar may arrive after this point, so its part of the mode is applied each time one is
    // initialized.
    if (auto* registry = avatarComponentProvider.Get())
        registry->OnAvatarInitialized().Subscribe(*this, [this] { SetSpringBone(); });
    SetQualityLevel();
    SetFrameRate();
}

void PerformanceManager::performanceMode(PerformanceMode mode) {
    _performanceMode = mode;
    ApplyPerformanceMode();
}

void PerformanceManager::SetPerformanceModeFromNative(const std::string& performanceModeAsString) {
    // Text that does not parse leaves the mode and all settings as they were.
    if (auto mode = ParsePerformanceMode(performanceModeAsString)) performanceMode(*mode);
}

void PerformanceManager::ApplyPerformanceMode() {
    SetQualityLevel();
    SetSpringBone();
    SetFrameRate();
}

void PerformanceManager::SetQualityLevel() {
    try {
        Engine::QualitySettings::Of(GetRuntime()).SetQualityLevel(static_cast<int>(_performanceMode), true);
    } catch (...) {
        // An unknown level is ignored; the other settings still apply.
    }
}

void PerformanceManager::SetSpringBone() {
    auto* registry = avatarComponentProvider.Get();
    Engine::SceneObject* secondary = registry ? registry->GetAvatarSecondory() : nullptr;
    if (!secondary) return;
    secondary->SetActive(_performanceMode != PerformanceMode::VERY_LOW);
}

void PerformanceManager::SetFrameRate() {
    // Only VERY_LOW gets 20. A number outside the named modes, such as 7, gets 30 like MIDIUM and
    // ULTRA.
    Engine::Application::Of(GetRuntime()).SetTargetFrameRate(_performanceMode == PerformanceMode::VERY_LOW ? 20 : 30);
}

} // namespace Performance

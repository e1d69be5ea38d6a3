#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/Performance/PerformanceMode.h"

#include <string>

namespace DorozarIvazAvatar {
class AvatarComponentProvider;
}

namespace Performance {

// Turns the host's performance mode into the quality level, the spring-bone switch and the
// target frame rate. One manager per stage (runtime): a later one removes its own object.
class PerformanceManager : public Engine::Component {
public:
    using Component::Component;

    // The live manager of that runtime's stage, nullptr when there is none.
    static PerformanceManager* Instance(Engine::Runtime& runtime) { return instance(runtime).Get(); }

    PerformanceMode performanceMode() const { return _performanceMode; }
    void performanceMode(PerformanceMode mode);

    void SetPerformanceModeFromNative(const std::string& performanceModeAsString);
    void ApplyPerformanceMode();

    void Deserialize(const Engine::SceneSettings& settings) override;
    void Awake() override;
    void Start() override;
    const Engine::MessageTable* Messages() const override;

private:
    void SetQualityLevel();
    void SetSpringBone();
    void SetFrameRate();

    // Held per runtime: a process may run more than one stage.
    static Engine::Ref<PerformanceManager>& instance(Engine::Runtime& runtime);
    Engine::Ref<DorozarIvazAvatar::AvatarComponentProvider> avatarComponentProvider;
    PerformanceMode _performanceMode = PerformanceMode::MIDIUM;
    bool duplicate_ = false;
};

} // namespace Performance

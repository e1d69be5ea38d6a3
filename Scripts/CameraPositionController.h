#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Types.h"

#include <string>

namespace Engine {
class Camera;
}
namespace DorozarIvazAvatar {
class AvatarComponentProvider;
}

// Frames the avatar the same way whatever its size: measures its body when it is announced,
// derives a look-at height, a sideways shift and a distance from the host's offsets, zoom and
// orbit angles, and re-applies the camera transform every frame.
class CameraPositionController : public Engine::Component {
public:
    static constexpr float headRatio = 0.8f;
    static constexpr float neckRatio = 0.75f;
    static constexpr float spineRatio = 0.5f;

    using Component::Component;

    void ReceiveVerticalPositionOffset(const std::string& text);
    void ReceiveHorizontalPositionOffset(const std::string& text);
    void ReceiveVerticalRotation(const std::string& text);
    void ReceiveHorizontalRotation(const std::string& text);
    void ReceiveZoom(const std::string& text);

    void Deserialize(const Engine::SceneSettings& settings) override;
    void Start() override;
    void Update() override;
    const Engine::MessageTable* Messages() const override;

    // Read-outs of the derived framing (for tests and traces).
    float Top() const { return top; }
    float Head() const { return head; }
    float Neck() const { return neck; }
    float Spine() const { return spine; }
    float SideEdge() const { return sideEdge; }
    float Distance() const { return distanceBetweenSubjectAndCamera; }
    float VerticalOffset() const { return verticalPositionOffset; }
    float HorizontalOffset() const { return horizontalPositionOffset; }

private:
    void MeasureAvatarBodyDimensions();
    void InitCameraTransform();
    void SetVerticalPositionOffset(float normalizedOffset);
    void SetHorizontalPositionOffset(float normalizedOffset);
    void SetZoom(float normalizedZoom);
    void SetCameraTransform();

    Engine::Ref<DorozarIvazAvatar::AvatarComponentProvider> avatarComponentProvider;
    Engine::Ref<Engine::Camera> _camera;
    float verticalPositionNormalizedOffset = 0.5f;
    float horizontalPositionNormalizedOffset = 0.5f;
    float verticalRotation = 0;
    float horizontalRotation = 0;
    float normalizedZoom = 0.5f;
    float distanceBetweenSubjectAndCamera = 0;
    float verticalPositionOffset = 0;
    float horizontalPositionOffset = 0;
    float top = 0;
    float head = 0;
    float neck = 0;
    float spine = 0;
    float sideEdge = 0;
};

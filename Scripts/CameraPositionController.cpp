/*
 * Turns the measured avatar and the incoming text messages into a camera pose. Offset and zoom
 * messages are converted at once into lengths through the stored body measurements, while the two
 * angles are only stored. Update rebuilds the pose from these stored values and measures nothing.
 * A newly announced avatar is measured first, then the lengths are derived again from the kept
 * normalized inputs.
 */
#include "Scripts/CameraPositionController.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/MessageTable.h"
#include "Engine/Core/SceneSettings.h"
#include "Engine/Math/Math.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/Infrastructure/CultureFloatParser.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float degToRad = 0.017453292f;
}

const Engine::MessageTable* CameraPositionController::Messages() const {
    using C = CameraPositionController;
    static const Engine::MessageTable table{
        Engine::MessageTable::Method("ReceiveVerticalPositionOffset", &C::ReceiveVerticalPositionOffset),
        Engine::MessageTable::Method("ReceiveHorizontalPositionOffset", &C::ReceiveHorizontalPositionOffset),
        Engine::MessageTable::Method("ReceiveVerticalRotation", &C::ReceiveVerticalRotation),
        Engine::MessageTable::Method("ReceiveHorizontalRotation", &C::ReceiveHorizontalRotation),
        Engine::MessageTable::Method("ReceiveZoom", &C::ReceiveZoom),
    };
    return &table;
}

void CameraPositionController::Deserialize(const Engine::SceneSettings& s) {
    s.Reference("avatarComponentProvider", avatarComponentProvider);
    s.Read("verticalPositionNormalizedOffset", verticalPositionNormalizedOffset);
    s.Read("horizontalPositionNormalizedOffset", horizontalPositionNormalizedOffset);
    s.Read("verticalRotation", verticalRotation);
    s.Read("horizontalRotation", horizontalRotation);
    s.Read("normalizedZoom", normalizedZoom);
    s.Read("distanceBetweenSubjectAndCamera", distanceBetweenSubjectAndCamera);
    s.Read("verticalPositionOffset", verticalPositionOffset);
    s.Read("horizontalPositionOffset", horizontalPositionOffset);
    s.Read("top", top);
    s.Read("head", head);
    s.Read("neck", neck);
    s.Read("spine", spine);
    s.Read("sideEdge", sideEdge);
}

void CameraPositionController::Start() {
    _camera = Engine::Ref(GetComponent<Engine::Camera>());
    if (auto* registry = avatarComponentProvider.Get())
        registry->OnAvatarInitialized().Subscribe(*this, [this] { InitCameraTransform(); });
}

void CameraPositionController::Update() { SetCameraTransform(); }

// Text that does not parse leaves the last value in place. A parsed one is clamped, so 1.4 counts
// as 1, and the offset is derived here because Update does not recompute it.
void CameraPositionController::ReceiveVerticalPositionOffset(const std::string& text) {
    if (auto v = CultureFloatParser::Parse(text, GetRuntime())) {
        verticalPositionNormalizedOffset = Engine::Math::Clamp01(*v);
        SetVerticalPositionOffset(verticalPositionNormalizedOffset);
    }
}

void CameraPositionController::ReceiveHorizontalPositionOffset(const std::string& text) {
    if (auto v = CultureFloatParser::Parse(text, GetRuntime())) {
        horizontalPositionNormalizedOffset = Engine::Math::Clamp01(*v);
        SetHorizontalPositionOffset(horizontalPositionNormalizedOffset);
    }
}

// Angles are in degrees and not clamped; the next Update reads them, so nothing is derived here.
void CameraPositionController::ReceiveVerticalRotation(const std::string& text) {
    if (auto v = CultureFloatParser::Parse(text, GetRuntime())) verticalRotation = *v;
}

void CameraPositionController::ReceiveHorizontalRotation(const std::string& text) {
    if (auto v = CultureFloatParser::Parse(text, GetRuntime())) horizontalRotation = *v;
}

void CameraPositionController::ReceiveZoom(const std::string& text) {
    if (auto v = CultureFloatParser::Parse(text, GetRuntime())) {
        normalizedZoom = Engine::Math::Clamp01(*v);
        SetZoom(normalizedZoom);
    }
}

void CameraPositionController::MeasureAvatarBodyDimensions() {
    sideEdge = 0;
    top = 0;
    auto* registry = avatarComponentProvider.Get();
    if (!registry) return;
    for (auto* renderer : registry->GetAvatarSkinedMeshRenderers()) {
        Engine::Bounds b = renderer->Bounds();
        if (b.center.y + b.extents.y > top) top = b.center.y + b.extents.y;
        float s = std::max(std::abs(b.center.x - b.extents.x), b.center.x + b.extents.x);
        if (s > sideEdge) sideEdge = s;
    }
    Engine::Animator* animator = registry->GetAvatarAnimator();
    Engine::Transform* headBone = animator ? animator->GetBoneTransform(Engine::HumanBodyBones::Head) : nullptr;
    Engine::Transform* neckBone = animator ? animator->GetBoneTransform(Engine::HumanBodyBones::Neck) : nullptr;
    Engine::Transform* spineBone = animator ? animator->GetBoneTransform(Engine::HumanBodyBones::Spine) : nullptr;
    // One missing bone switches all three heights to fixed shares of the top: 1.6 gives head 1.28,
    // neck 1.2 and spine 0.8.
    if (!headBone || !neckBone || !spineBone) {
        head = top * headRatio;
        neck = top * neckRatio;
        spine = top * spineRatio;
        return;
    }
    head = headBone->Position().y;
    neck = neckBone->Position().y;
    spine = spineBone->Position().y;
}

void CameraPositionController::InitCameraTransform() {
    // Must come first: the three setters below read the measurements.
    MeasureAvatarBodyDimensions();
    SetVerticalPositionOffset(verticalPositionNormalizedOffset);
    SetHorizontalPositionOffset(horizontalPositionNormalizedOffset);
    SetZoom(normalizedZoom);
    SetCameraTransform();
}

void CameraPositionController::SetVerticalPositionOffset(float n) {
    float upperBodyCenter = spine + (top - spine) * 0.5f;
    verticalPositionOffset = (n + n) * upperBodyCenter;
}

// Maps 0..1 to -sideEdge..sideEdge, with 0.5 giving no shift.
void CameraPositionController::SetHorizontalPositionOffset(float n) {
    horizontalPositionOffset = (n + n - 1) * sideEdge;
}

void CameraPositionController::SetZoom(float z) {
    float whole = top - (0 + top * 0.5f);
    float upper = top - (spine + (top - spine) * 0.5f);
    float face = head - (neck + (head - neck) * 0.5f);
    float h = z < 0.5f ? upper + (0.5f - z) * 2 * (whole - upper) : face + (0.5f - (z - 0.5f)) * 2 * (upper - face);
    float fov = _camera ? _camera->FieldOfView() : 60.0f;
    distanceBetweenSubjectAndCamera = h / std::tan(fov * degToRad * 0.5f);
}

void CameraPositionController::SetCameraTransform() {
    float d = distanceBetweenSubjectAndCamera;
    float v = verticalRotation * degToRad;
    float a = horizontalRotation * degToRad;
    float y0 = verticalPositionOffset;
    // A point on an orbit around (0, y0, 0): with both angles 0 it lies at +z, and a vertical
    // angle of 30 raises it by half the distance.
    Engine::Vector3 p(-d * std::cos(v) * std::sin(a), d * std::sin(v) + y0, d * std::cos(v) * std::cos(a));
    Engine::Transform& t = GetTransform();
    // Aims from the unshifted point, so the sideways move below slides the picture without turning
    // the camera.
    t.SetRotation(Engine::Math::LookRotation(Engine::Vector3(0, y0, 0) - p, Engine::Vector3(0, 1, 0)));
    Engine::Vector3 r = t.Right();
    // Flattened and normalized again, so the shift stays level and keeps its length; a near-zero
    // vector gives no shift instead of a division by zero.
    r.y = 0;
    float len = glm::length(r);
    r = len > 0.00001f ? r / len : Engine::Vector3(0);
    t.SetPosition(p - r * horizontalPositionOffset);
}

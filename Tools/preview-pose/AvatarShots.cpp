/*
 * Renders an avatar offscreen from the front and the side into two canvases. The constructor does
 * the whole setup: it creates a headless device and a runtime, runs frames until the asynchronous
 * import reports back, then places two cameras and a light. Afterwards the caller steps the
 * Animator and calls Shoot for each picture. Setup failures throw, so a constructed object has an
 * animator.
 */
#include "AvatarShots.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Math.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Light.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Vrm/ImporterContext.h"

#include <chrono>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace PreviewPose {

// Members are destroyed in reverse order, so the device outlives everything built on it. That
// order also does the cleanup when the constructor throws, as ~AvatarShots does not run then. The
// animator belongs to the imported avatar and is not owned here.
struct AvatarShots::State {
    std::unique_ptr<Engine::GraphicsDevice> device;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Vrm::ImporterContext> importer;
    std::shared_ptr<Engine::RenderTexture> front, side;
    Engine::Animator* animator = nullptr;
};

namespace {

std::shared_ptr<Engine::RenderTexture> AddCamera(Engine::Runtime& runtime, const char* name, Engine::Vector3 position,
                                                 Engine::Vector3 forward, int width, int height) {
    auto& object = runtime.CreateObject(name);
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetRotation(Engine::Math::LookRotation(forward));
    auto& camera = object.AddComponent<Engine::Camera>();
    camera.SetFieldOfView(30);
    camera.SetBackgroundColor({0.93f, 0.94f, 0.96f, 1});
    auto target = std::make_shared<Engine::RenderTexture>(width, height);
    camera.SetTargetTexture(target);
    return target;
}

void Copy(const Engine::RenderTexture& texture, Canvas& canvas) {
    std::vector<std::uint8_t> rgba = Engine::ReadPixels(texture);
    canvas = Canvas::FromRgba(texture.Width(), texture.Height(), rgba);
}

} // namespace

AvatarShots::AvatarShots(const std::filesystem::path& vrm, int width, int height, float distance)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.device = Engine::GraphicsDevice::CreateHeadless();
    s.runtime = std::make_unique<Engine::Runtime>();
    Engine::RenderSystem::Install(*s.runtime, *s.device);

    std::ifstream in(vrm, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + vrm.string());
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    s.importer = std::make_unique<Vrm::ImporterContext>(*s.runtime);
    s.importer->ParseGlb(bytes);
    bool done = false;
    std::exception_ptr failure;
    // A failure also sets done, which ends the loop below at once. The exception is kept and
    // rethrown there, so it leaves through the constructor instead of through the importer's
    // callback.
    s.importer->LoadAsync([&] { done = true; },
                          [&](std::exception_ptr e) {
                              failure = e;
                              done = true;
                          });
    // The import advances as frames run, with a zero step so that no animation time passes. The
    // cap of 3000 frames, each followed by a 2 ms sleep, ends a stuck import after 6 seconds or
    // more.
    for (int frame = 0; frame < 3000 && !done; ++frame) {
        s.runtime->RunFrame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (failure) std::rethrow_exception(failure);
    if (!done || !s.importer->Root()) throw std::runtime_error(vrm.string() + ": the import did not finish");
    s.importer->ShowMeshes();
    s.animator = s.importer->Root()->GetComponent<Engine::Animator>();
    if (!s.animator) throw std::runtime_error(vrm.string() + ": the avatar has no animator");

    // Far enough back to keep a jump in the picture; the side camera stands at the avatar's right.
    float eye = distance > 4 ? 1.0f : 0.85f;
    // Both cameras look level at the vertical axis through the origin from the same distance, so
    // the two pictures share one scale.
    s.front = AddCamera(*s.runtime, "FrontCamera", {0, eye, distance}, {0, 0, -1}, width, height);
    s.side = AddCamera(*s.runtime, "SideCamera", {distance, eye, 0}, {-1, 0, 0}, width, height);
    auto& light = s.runtime->CreateObject("Light");
    light.GetTransform().SetRotation(Engine::Math::LookRotation({-0.3f, -0.5f, -1}));
    light.AddComponent<Engine::Light>();
    // Let late texture uploads land before the first picture.
    for (int frame = 0; frame < 10; ++frame) {
        s.runtime->RunFrame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The importer works on the runtime and goes first, while the runtime still exists. The device is
// released last, together with the State.
AvatarShots::~AvatarShots() {
    if (!state_) return;
    state_->importer.reset();
    state_->front.reset();
    state_->side.reset();
    state_->runtime.reset();
}

Engine::Animator& AvatarShots::Animator() { return *state_->animator; }

// The frame has to run before the copies, which otherwise would read the previous pose. Both views
// come from this one frame and so show the same moment.
void AvatarShots::Shoot(Canvas& front, Canvas& side) {
    // The animator has been stepped by the caller; a zero step renders without moving time.
    state_->runtime->RunFrame(0);
    Copy(*state_->front, front);
    Copy(*state_->side, side);
}

} // namespace PreviewPose

/*
 * Runs the stage on real VRM files to check that face, motion, head turning and camera work with
 * what the importer produces. One headless device serves the whole suite; each test makes it
 * current, builds its own stage and loads its file, or is skipped when the device or file is
 * absent. The stage must go before the device, and TearDown checks that nothing on the device
 * outlives it. Results that depend on the model's build are checked as ranges and directions,
 * those set by a message as numbers.
 */
#include "PuppetStage.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Scripts/CameraPositionController.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Vrm/BlendShapeProxy.h"
#include "Vrm/Blinker.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Engine::HumanBodyBones;
using P = Vrm::BlendShapePreset;
using Names = std::vector<std::string>;

namespace {

constexpr const char* inputs = "NativeMessageEventProvider";

struct AvatarFile {
    const char* name;
    std::filesystem::path path;
};
// Test names show the case, not the bytes of the struct.
void PrintTo(const AvatarFile& c, std::ostream* os) { *os << c.name; }

const AvatarFile avatarFiles[] = {
    {"SampleAvatar", std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatar.vrm"},
    {"Godette", "../shared/fixtures/vrm/external/Godette_vrm_v4.vrm"},
};

// The stage with a real avatar loaded through the host message: the importer's animator, blend
// shape proxy and spring bones, on a headless device (nothing draws).
class ImportedAvatarTest : public ::testing::TestWithParam<AvatarFile> {
protected:
    // A failure to create the device is kept as text and not passed on, so that each test can skip
    // itself and say why.
    static void SetUpTestSuite() {
        try {
            device = Engine::GraphicsDevice::CreateHeadless();
        } catch (const std::exception& e) {
            deviceError = e.what();
        }
    }
    static void TearDownTestSuite() { device.reset(); }

    void SetUp() override {
        // The skip returns from SetUp, so the lines below can rely on a device. The stage stays
        // null then, which TearDown must cope with.
        if (!device) GTEST_SKIP() << "no headless graphics device: " << deviceError;
        if (!std::filesystem::exists(GetParam().path)) GTEST_SKIP() << GetParam().path << " is absent";
        device->MakeCurrent();
        stage = std::make_unique<PuppetStage>();
        stage->Frames(1);
        std::string error = stage->LoadFile(GetParam().path);
        // LoadFile reports failure as text, and an empty string means success. A fatal failure
        // here keeps the test body from running without an avatar.
        ASSERT_EQ(error, "");
    }
    void TearDown() override {
        // The stage goes first, because objects it still holds on the device would be counted as
        // leaks.
        stage.reset();
        if (device) {
            EXPECT_EQ(device->LiveObjects(), 0u) << "left alive: " << device->LiveObjectsReport();
        }
    }

    DorozarIvazAvatar::AvatarComponentProvider& Registry() const { return stage->Registry(); }
    // Needs a loaded avatar whose animator maps the bone; both pointers are followed without a
    // check.
    Engine::Transform& Bone(HumanBodyBones bone) const {
        return *Registry().GetAvatarAnimator()->GetBoneTransform(bone);
    }

    static inline std::unique_ptr<Engine::GraphicsDevice> device;
    static inline std::string deviceError;
    std::unique_ptr<PuppetStage> stage;
};

TEST_P(ImportedAvatarTest, TheStageBindsToTheImportedAvatar) {
    auto& registry = Registry();
    ASSERT_NE(registry.GetAvatarAnimator(), nullptr);
    EXPECT_NE(registry.GetAvatarAnimator()->Controller(), nullptr);
    // The registry hands out a more general type, so the cast proves that the importer's own proxy
    // was bound.
    ASSERT_NE(dynamic_cast<Vrm::BlendShapeProxy*>(registry.GetVRMBlendShapeProxy()), nullptr);
    ASSERT_NE(registry.GetAvatarSecondory(), nullptr);
    EXPECT_TRUE(registry.GetAvatarSecondory()->ActiveInHierarchy()) << "spring bones run by default";
    ASSERT_NE(stage->Blinker(), nullptr);
    EXPECT_EQ(stage->Blinker()->Proxy(), registry.GetVRMBlendShapeProxy());

    stage->Frames(1);
    EXPECT_EQ(stage->StartedAnimations(), Names{"WAIT00"});

    const auto& camera = stage->CameraController();
    // The files differ in size, so the heights are only bounded, but their order from top to spine
    // must hold for each model.
    EXPECT_GT(camera.Top(), 1.0f);
    EXPECT_LT(camera.Top(), 2.2f);
    EXPECT_GT(camera.Top(), camera.Head());
    EXPECT_GT(camera.Head(), camera.Neck());
    EXPECT_GT(camera.Neck(), camera.Spine());
    EXPECT_GT(camera.Spine(), 0.5f);
    EXPECT_GT(camera.SideEdge(), 0.1f);
    EXPECT_GT(camera.Distance(), 0.0f);
    // Looking at the look-at height from in front of the avatar.
    Engine::Transform& eye = stage->runtime.Find("MainCamera")->GetTransform();
    EXPECT_GT(eye.Position().z, 0.0f);
    Engine::Vector3 toTarget = glm::normalize(Engine::Vector3(0, camera.VerticalOffset(), 0) - eye.Position());
    // A dot product of 0.9999 allows less than one degree between the view direction and the
    // target.
    EXPECT_GT(glm::dot(eye.Forward(), toTarget), 0.9999f);
}

TEST_P(ImportedAvatarTest, TheFaceMovesTheMeshes) {
    auto* proxy = Registry().GetVRMBlendShapeProxy();
    // Flattens the weights of all renderers in a fixed order, so two snapshots can be compared
    // element by element.
    auto weights = [&] {
        std::vector<float> all;
        for (auto* renderer : Registry().GetAvatarSkinedMeshRenderers())
            for (int i = 0; i < renderer->BlendShapeCount(); ++i) all.push_back(renderer->GetBlendShapeWeight(i));
        return all;
    };
    // Delivered at once, so nothing else writes between the snapshots.
    stage->Send(inputs, "ReceiveBlendShapeBlinkLNormalized", "0");
    const auto before = weights();
    stage->Send(inputs, "ReceiveNormalizedVolume", "0.5");
    EXPECT_NEAR(proxy->GetValue(P::O), 0.49f, 1e-5f);
    EXPECT_NEAR(proxy->GetValue(P::E), 0.51f, 1e-5f);
    EXPECT_EQ(proxy->GetValue(P::A), 0);
    EXPECT_NE(weights(), before) << "the mouth reaches the meshes";

    stage->Send(inputs, "ReceiveBlendShapeJoyNormalized", "0.6");
    EXPECT_FLOAT_EQ(proxy->GetValue(P::Joy), 0.6f);
    EXPECT_NEAR(proxy->GetValue(P::Neutral), 0.4f, 1e-6f);
}

TEST_P(ImportedAvatarTest, AMotionPlaysAndReturns) {
    stage->Frames(2);
    // Drops the announcement of the default state, so that the lists below begin with JUMP00.
    stage->bridge.Clear();
    const auto restingArm = Bone(HumanBodyBones::LeftUpperArm).LocalRotation();
    stage->Queue(inputs, "PlayMotion", "JUMP00");
    stage->Frames(1);
    EXPECT_EQ(stage->StartedAnimations(), Names{"JUMP00"});
    EXPECT_TRUE(Registry().GetAvatarAnimator()->IsInTransition(0));
    stage->Frames(20);
    EXPECT_NE(Bone(HumanBodyBones::LeftUpperArm).LocalRotation(), restingArm) << "the pose changed";
    // Ends as soon as the second state is announced; 90 frames, three seconds, are the limit for a
    // motion that never returns.
    for (int i = 0; i < 90 && stage->StartedAnimations().size() < 2; ++i) stage->Frames(1);
    EXPECT_EQ(stage->StartedAnimations(), (Names{"JUMP00", "WAIT00"}));
}

TEST_P(ImportedAvatarTest, TheHeadTurnsWithTheDevice) {
    // The second pass starts with the head still turned the other way, so it has to cross the
    // middle.
    for (float yaw : {40.0f, -40.0f}) {
        SCOPED_TRACE(yaw);
        auto q = glm::angleAxis(yaw * 3.14159265f / 180, Engine::Vector3(0, 1, 0));
        stage->Queue(inputs, "ReceivePhysicalHeadRotation", HeadRotationJson(q));
        stage->Frames(30);
        // Head and spine together turn the face most of the way (the animation still shows).
        float sideways = Bone(HumanBodyBones::Head).Forward().x;
        // The sign makes both directions positive. The face must turn more than 20 degrees, half
        // of the 40 that were sent.
        EXPECT_GT(sideways * (yaw > 0 ? 1 : -1), std::sin(20.0f * 3.14159265f / 180));
    }
}

// The file's short name becomes part of the test name, where GoogleTest accepts no path
// characters.
INSTANTIATE_TEST_SUITE_P(Files, ImportedAvatarTest, ::testing::ValuesIn(avatarFiles),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace

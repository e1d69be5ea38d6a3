/*
 * Checks what the avatar registry holds, and what its listeners have done, after an avatar is set,
 * replaced or destroyed. A first frame starts the scene's components, and only then is an avatar
 * set. SetAvatar does its work inside the call, so its results are checked with no frame in
 * between; frames run later where queued messages or a pending blinker restart must play out. The
 * expected parts are the pointers in the HandAvatar that the test built.
 */
#include "PuppetStage.h"
#include "RecordingProxyComponent.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Log.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"
#include "Scripts/CameraPositionController.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"
#include "Vrm/Blinker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// googletest makes a new fixture for each test, so each has its own runtime and scene and no
// avatar carries over.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { stage.Frames(1); } // the scene's components start

    PuppetStage stage;
};

TEST_F(RegistryTest, SetAvatarRegistersItsPartsAndAnnouncesItOnce) {
    auto& registry = stage.Registry();
    EXPECT_EQ(registry.GetAvatarAnimator(), nullptr);
    EXPECT_EQ(registry.GetVRMBlendShapeProxy(), nullptr);
    EXPECT_EQ(registry.GetAvatarSecondory(), nullptr);
    EXPECT_TRUE(registry.GetAvatarSkinedMeshRenderers().empty());
    // Unlike the parts above, the event provider belongs to the scene, so the registry has it
    // before there is an avatar.
    EXPECT_EQ(
        registry.GetAvatarNativeMessageEventProvider(),
        stage.runtime.Find("NativeMessageEventProvider")->GetComponent<Inputs::AvatarNativeMessageEventProvider>());

    int announcements = 0;
    Engine::SceneObject* listener = &stage.runtime.CreateObject("Listener");
    registry.OnAvatarInitialized().Subscribe(*listener, [&] { ++announcements; });

    HandAvatar avatar = stage.Load();
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(registry.Avatar(), avatar.root);
    EXPECT_EQ(registry.GetAvatarAnimator(), avatar.animator);
    EXPECT_EQ(registry.GetVRMBlendShapeProxy(), avatar.proxy);
    EXPECT_EQ(registry.GetAvatarSecondory(), avatar.secondary);
    EXPECT_EQ(registry.GetAvatarSkinedMeshRenderers(), avatar.renderers);
}

TEST_F(RegistryTest, ListenersOfTheStageBindInsideTheAnnouncement) {
    HandAvatar avatar = stage.Load();
    // No frame has run since SetAvatar: the face, motion and camera listeners ran inside it.
    Vrm::Blinker* blinker = stage.Blinker();
    ASSERT_NE(blinker, nullptr);
    EXPECT_TRUE(blinker->Enabled());
    EXPECT_EQ(blinker->Proxy(), avatar.proxy);
    EXPECT_NE(avatar.animator->Controller(), nullptr);
    EXPECT_FLOAT_EQ(stage.CameraController().Top(), 1.5f);
}

TEST_F(RegistryTest, ASecondAvatarReplacesTheFirst) {
    HandAvatar first = stage.Load(HandAvatarOptions::Named("First"));
    // These references turn false once their object is destroyed, so they can be tested after the
    // replacement, when the raw pointers in first must no longer be followed.
    Engine::Ref<Engine::SceneObject> firstRoot(first.root);
    Engine::Ref<Vrm::Blinker> firstBlinker(stage.Blinker());

    HandAvatar second = stage.Load(HandAvatarOptions::Named("Second"));
    EXPECT_FALSE(firstRoot) << "the previous avatar is destroyed by SetAvatar";
    EXPECT_FALSE(firstBlinker) << "the previous blinker is destroyed at once";
    // Exactly one blinker must remain: a leftover one would still be counted here, even if
    // Blinker() returned the new one.
    EXPECT_EQ(stage.runtime.Find("Avatar")->GetComponents<Vrm::Blinker>().size(), 1u);
    EXPECT_EQ(stage.Blinker()->Proxy(), second.proxy);
    EXPECT_EQ(stage.Registry().GetAvatarAnimator(), second.animator);
    EXPECT_EQ(stage.Registry().GetVRMBlendShapeProxy(), second.proxy);

    stage.Frames(1);
    EXPECT_EQ(stage.runtime.Find("First"), nullptr);
    EXPECT_NE(stage.runtime.Find("Second"), nullptr);
}

TEST_F(RegistryTest, DestroyAvatarLeavesEveryPartAbsentWithoutAnnouncing) {
    HandAvatar avatar = stage.Load();
    int announcements = 0;
    // Subscribed after Load, so the count starts at zero and only DestroyAvatar could raise it.
    Engine::SceneObject* listener = &stage.runtime.CreateObject("Listener");
    stage.Registry().OnAvatarInitialized().Subscribe(*listener, [&] { ++announcements; });
    stage.Send("NativeMessageEventProvider", "ReceiveBlendShapeBlinkLNormalized", "1"); // a restart is pending

    stage.Registry().DestroyAvatar();
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(stage.Registry().GetAvatarAnimator(), nullptr);
    EXPECT_EQ(stage.Registry().GetVRMBlendShapeProxy(), nullptr);
    EXPECT_EQ(stage.Registry().GetAvatarSecondory(), nullptr);
    EXPECT_TRUE(stage.Registry().GetAvatarSkinedMeshRenderers().empty());

    Engine::LogCapture log;
    stage.Registry().DestroyAvatar(); // twice: nothing more happens
    stage.Queue("NativeMessageEventProvider", "ReceiveNormalizedVolume", "0.5");
    stage.Queue("NativeMessageEventProvider", "PlayMotion", "JUMP00");
    // Forty frames of 1/30 s are about 1.33 s of simulated time, enough to deliver both queued
    // messages and let the pending restart come while there is no avatar.
    stage.Frames(40);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error) + log.Count(Engine::LogLevel::Exception), 0u);
    EXPECT_EQ(stage.runtime.Find("AvatarModel"), nullptr);
    EXPECT_TRUE(stage.Blinker()->Enabled()) << "the restart came, with no eyes to reset";
}

TEST_F(RegistryTest, RenderersOfInactiveObjectsAndSecondaryDeeperDownAreNotParts) {
    HandAvatarOptions options;
    // With no direct secondary child built, the one added below under the hips is the only
    // candidate, and it lies too deep to count.
    options.withSecondary = false;
    // The first box reaches up to y = 1.4 and the second, inactive one to y = 9, so a camera top
    // of 1.4 shows that only the first was measured.
    options.meshes = {{{-0.2f, 0, -0.1f}, {0.2f, 1.4f, 0.1f}}, {{-3, 0, -3}, {3, 9, 3}, false}};
    // Built without Load, since the extra object must be in place before SetAvatar collects the
    // parts.
    HandAvatar avatar = HandAvatar::Build(stage.runtime, options);
    // Only a direct child counts as the secondary object.
    stage.runtime.CreateObject("secondary", avatar.BoneObject(Engine::HumanBodyBones::Hips));
    stage.Registry().SetAvatar(*avatar.root);

    EXPECT_EQ(stage.Registry().GetAvatarSecondory(), nullptr);
    auto renderers = stage.Registry().GetAvatarSkinedMeshRenderers();
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0], avatar.renderers[0]);
    EXPECT_FLOAT_EQ(stage.CameraController().Top(), 1.4f) << "the inactive mesh is not measured";
}

} // namespace

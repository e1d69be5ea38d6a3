/*
 * Checks how the camera frames an avatar: body measures are taken when one loads, text messages
 * set normalized zoom, offsets and angles, and distance and position follow from both. The zoom
 * and the offsets are stored apart from the body, so they may arrive before an avatar and carry
 * over to the next one. Distance and offsets can be read right after a message, whereas the tests
 * run a frame before they read the moved transform. Messages leave state behind, so the order of
 * rows in several tables matters.
 */
#include "PuppetStage.h"

#include "Engine/Rendering/Camera.h"
#include "Scripts/CameraPositionController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Engine::HumanBodyBones;
using Engine::Vector3;

namespace {

// The object's name, used both to find it and to address messages to it.
constexpr const char* camera = "MainCamera";

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The default hand avatar: mesh box x -0.30..0.25, y 0..1.5; head 1.32, neck 1.24, spine 0.98.
// With a 40° field of view, tan 20° = 0.36397. Half-heights: whole body 0.75, upper body 0.26,
// face 0.04; upper-body centre 1.24.
class CameraTest : public ::testing::Test {
protected:
    // The expected distances are half-heights divided by the tangent of half this angle, so
    // another field of view would invalidate them.
    CameraTest() { stage.Camera().SetFieldOfView(40); }

    CameraPositionController& Controller() const { return stage.CameraController(); }
    Engine::Transform& Transform() const { return stage.runtime.Find(camera)->GetTransform(); }
    void Message(const std::string& method, const std::string& text) { stage.Send(camera, method, text); }

    PuppetStage stage;
};

TEST_F(CameraTest, TheBodyIsMeasuredFromMeshBoxesAndBones) {
    struct Case {
        const char* what;
        HandAvatarOptions options;
        float top, head, neck, spine, sideEdge;
    };
    HandAvatarOptions twoBoxes;
    // The highest point is in the second box and so is the farthest side, giving a top of 1.8 and
    // a side edge of 0.45.
    twoBoxes.meshes = {{{-0.2f, 0, -0.1f}, {0.2f, 1.0f, 0.1f}}, {{-0.1f, 0.8f, -0.1f}, {0.45f, 1.8f, 0.1f}}};
    HandAvatarOptions offToTheLeft;
    // Lies wholly on one side, so the edge is the larger distance from the axis, 0.6, and not the
    // width of the box.
    offToTheLeft.meshes = {{{-0.6f, 0.2f, 0}, {-0.4f, 1.1f, 0}}};
    HandAvatarOptions offToTheRight;
    offToTheRight.meshes = {{{0.4f, 0.2f, 0}, {0.5f, 1.1f, 0}}};
    HandAvatarOptions belowTheFloor;
    belowTheFloor.meshes = {{{-0.2f, -2, -0.1f}, {0.2f, -0.5f, 0.1f}}};
    // With bones present, their heights would be used and the body would not come out as zero.
    belowTheFloor.withAnimator = false;
    auto without = [](HumanBodyBones bone) {
        HandAvatarOptions options;
        options.missingBones = {bone};
        return options;
    };
    HandAvatarOptions noAnimator;
    noAnimator.withAnimator = false;

    // The bones count only as a set: when one is missing, head, neck and spine are all estimated
    // as 0.8, 0.75 and 0.5 of the top, so 1.5 gives 1.2, 1.125 and 0.75. The top does not go below
    // 0, while the side edge is still measured for a box under the floor.
    const Case cases[] = {
        {"bones", {}, 1.5f, 1.32f, 1.24f, 0.98f, 0.30f},
        {"largest box and reach", twoBoxes, 1.8f, 1.32f, 1.24f, 0.98f, 0.45f},
        {"reach to the left", offToTheLeft, 1.1f, 1.32f, 1.24f, 0.98f, 0.6f},
        {"reach to the right", offToTheRight, 1.1f, 1.32f, 1.24f, 0.98f, 0.5f},
        {"no head", without(HumanBodyBones::Head), 1.5f, 1.2f, 1.125f, 0.75f, 0.30f},
        {"no neck", without(HumanBodyBones::Neck), 1.5f, 1.2f, 1.125f, 0.75f, 0.30f},
        {"no spine", without(HumanBodyBones::Spine), 1.5f, 1.2f, 1.125f, 0.75f, 0.30f},
        {"no animator", noAnimator, 1.5f, 1.2f, 1.125f, 0.75f, 0.30f},
        {"below the floor", belowTheFloor, 0, 0, 0, 0, 0.2f},
    };
    stage.Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage.Load(c.options);
        EXPECT_NEAR(Controller().Top(), c.top, 1e-5f);
        EXPECT_NEAR(Controller().Head(), c.head, 1e-5f);
        EXPECT_NEAR(Controller().Neck(), c.neck, 1e-5f);
        EXPECT_NEAR(Controller().Spine(), c.spine, 1e-5f);
        EXPECT_NEAR(Controller().SideEdge(), c.sideEdge, 1e-5f);
        stage.Frames(1);
    }
    // Relies on the last row being the one below the floor.
    EXPECT_EQ(Controller().Distance(), 0) << "an avatar below the floor without bones has no size";
}

TEST_F(CameraTest, ZoomFramesFromWholeBodyToFace) {
    stage.Frames(1);
    stage.Load();
    EXPECT_NEAR(Controller().Distance(), 0.714344f, 1e-4f) << "the starting zoom 0.5: upper body";
    struct Case {
        const char* text;
        float distance;
    };
    // Zoom runs in two straight pieces through 0, 0.5 and 1. At 0.25 it is halfway between whole
    // body and upper body: (2.060608 + 0.714344) / 2 = 1.387476. Values outside 0 to 1 are
    // clamped, and spaces or an exponent are accepted. Text that is no number leaves the zoom
    // alone, so "abc" and the empty text repeat the distance of the "-1" before them.
    const Case cases[] = {
        {"0", 2.060608f}, {"0.25", 1.387476f}, {"1", 0.109899f},   {"0.75", 0.412122f}, {" 1e-1 ", 1.791355f},
        {"2", 0.109899f}, {"-1", 2.060608f},   {"abc", 2.060608f}, {"", 2.060608f},     {"0.5", 0.714344f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Message("ReceiveZoom", c.text);
        EXPECT_NEAR(Controller().Distance(), c.distance, 1e-4f);
    }
}

TEST_F(CameraTest, OffsetsAreClampedAndScaledByTheBody) {
    stage.Frames(1);
    stage.Load();
    struct Case {
        const char* method;
        const char* text;
        float vertical, horizontal;
    };
    // The rows build on one another, since an offset stays until its own message changes it.
    // Vertically, 0 to 1 covers twice the upper-body centre, so 0.25 gives 0.25 * 2.48 = 0.62.
    // Horizontally it covers both side edges, so 0.25 gives -0.3 + 0.25 * 0.6 = -0.15. "x" and the
    // empty text keep the clamped value of the row above.
    const Case cases[] = {
        {"ReceiveVerticalPositionOffset", "0", 0, 0},
        {"ReceiveVerticalPositionOffset", "0.25", 0.62f, 0},
        {"ReceiveVerticalPositionOffset", "1.5", 2.48f, 0},
        {"ReceiveVerticalPositionOffset", "x", 2.48f, 0},
        {"ReceiveVerticalPositionOffset", "-3", 0, 0},
        {"ReceiveVerticalPositionOffset", "0.5", 1.24f, 0},
        {"ReceiveHorizontalPositionOffset", "0", 1.24f, -0.3f},
        {"ReceiveHorizontalPositionOffset", "0.25", 1.24f, -0.15f},
        {"ReceiveHorizontalPositionOffset", "7", 1.24f, 0.3f},
        {"ReceiveHorizontalPositionOffset", "", 1.24f, 0.3f},
        {"ReceiveHorizontalPositionOffset", "0.5", 1.24f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.text);
        Message(c.method, c.text);
        EXPECT_NEAR(Controller().VerticalOffset(), c.vertical, 1e-5f);
        EXPECT_NEAR(Controller().HorizontalOffset(), c.horizontal, 1e-5f);
    }
}

TEST_F(CameraTest, TheCameraOrbitsTheVerticalAxisAndLooksAtTheLookAtHeight) {
    stage.Frames(1);
    stage.Load();
    // The distance for the starting zoom of 0.5, which this test leaves unchanged.
    const float d = 0.714344f;
    stage.Frames(1);
    ExpectNear(Transform().Position(), {0, 1.24f, d});
    ExpectNear(Transform().Forward(), {0, 0, -1});
    ExpectNear(Transform().Up(), {0, 1, 0});

    struct Case {
        const char* vertical;
        const char* horizontal;
        const char* offset;
        Vector3 position;
    };
    // A vertical angle of 30 raises the camera by 0.714344 * 0.5 to 1.597172 and shortens its
    // distance from the axis to 0.714344 * 0.866 = 0.618640. A horizontal 390 must land where 30
    // does.
    const Case cases[] = {
        {"0", "90", "0.5", {-d, 1.24f, 0}},
        {"0", "-90", "0.5", {d, 1.24f, 0}},
        {"30", "0", "0.5", {0, 1.597172f, 0.618640f}},
        {"0", "30", "0.5", {-0.357172f, 1.24f, 0.618640f}},
        {"0", "390", "0.5", {-0.357172f, 1.24f, 0.618640f}},
        {"0", "0", "1", {0.3f, 1.24f, d}},    // the shift moves along the camera's right (-x here)
        {"0", "90", "1", {-d, 1.24f, 0.3f}},  // looking along +x, its right is -z
        {"0", "180", "0", {0.3f, 1.24f, -d}}, // behind, looking along +z: offset 0 shifts to -right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.horizontal << " " << c.offset);
        Message("ReceiveVerticalRotation", c.vertical);
        Message("ReceiveHorizontalRotation", c.horizontal);
        Message("ReceiveHorizontalPositionOffset", c.offset);
        stage.Frames(1);
        ExpectNear(Transform().Position(), c.position);
        // The shift does not turn the camera: it looks parallel to the line from the unshifted
        // position to the look-at point.
        float a = std::stof(c.horizontal) * 0.017453292f, v = std::stof(c.vertical) * 0.017453292f;
        // Angle 0 puts the camera on +z, and a growing horizontal angle carries it towards -x. The
        // horizontal offset is left out on purpose, as it must not affect the direction.
        Vector3 unshifted(-d * std::cos(v) * std::sin(a), d * std::sin(v) + 1.24f, d * std::cos(v) * std::cos(a));
        ExpectNear(Transform().Forward(), glm::normalize(Vector3(0, 1.24f, 0) - unshifted));
    }
}

TEST_F(CameraTest, ThePlacementIsReappliedEveryFrame) {
    stage.Frames(1);
    stage.Load();
    stage.Frames(1);
    const Vector3 placed = Transform().Position();
    // Overwrites the transform from outside; with no message sent, only the controller's own work
    // in the next frame can restore it.
    Transform().SetPosition({5, 5, 5});
    Transform().SetRotation(Engine::Quaternion(1, 0, 0, 0));
    stage.Frames(1);
    ExpectNear(Transform().Position(), placed);
    ExpectNear(Transform().Forward(), {0, 0, -1});
}

TEST_F(CameraTest, RotationsAreNotBounded) {
    stage.Frames(1);
    stage.Load();
    // Returns copies of position and direction, so one placement can be compared with later ones.
    auto place = [&](const char* vertical, const char* horizontal) {
        Message("ReceiveVerticalRotation", vertical);
        Message("ReceiveHorizontalRotation", horizontal);
        stage.Frames(1);
        return std::pair{Transform().Position(), Transform().Forward()};
    };
    // 10, 370 and -350 degrees are the same direction, a full turn apart, and the vertical angle
    // is meant to wrap just as the horizontal one does.
    auto [p10, f10] = place("10", "10");
    auto [p370, f370] = place("370", "370");
    auto [pm350, fm350] = place("-350", "-350");
    ExpectNear(p370, p10);
    ExpectNear(f370, f10);
    ExpectNear(pm350, p10);
    ExpectNear(fm350, f10);

    auto [p90, f90] = place("90", "0"); // straight down from above
    // Here the view is parallel to the vertical axis, where a look-at rotation can degenerate into
    // a division by zero. Only finite numbers are required, not a certain orientation.
    EXPECT_TRUE(std::isfinite(p90.x) && std::isfinite(p90.y) && std::isfinite(p90.z));
    EXPECT_TRUE(std::isfinite(f90.x) && std::isfinite(f90.y) && std::isfinite(f90.z));
}

// The messages are remembered as normalized values. Until there is a body to scale them by,
// distance and offsets stay 0 and the camera does not move, even though frames run.
TEST_F(CameraTest, ValuesSentBeforeTheFirstAvatarApplyWhenItIsMeasured) {
    stage.Frames(1);
    Message("ReceiveZoom", "1");
    Message("ReceiveVerticalPositionOffset", "0.25");
    Message("ReceiveHorizontalPositionOffset", "1");
    stage.Frames(2);
    EXPECT_EQ(Controller().Distance(), 0);
    EXPECT_EQ(Controller().VerticalOffset(), 0);
    EXPECT_EQ(Controller().HorizontalOffset(), 0);
    ExpectNear(Transform().Position(), {0, 0, 0});

    stage.Load();
    // The remembered values now take effect: zoom 1 frames the face, 0.25 of 2.48 is 0.62, and a
    // full horizontal offset is the side edge of 0.3.
    EXPECT_NEAR(Controller().Distance(), 0.109899f, 1e-4f);
    EXPECT_NEAR(Controller().VerticalOffset(), 0.62f, 1e-5f);
    EXPECT_NEAR(Controller().HorizontalOffset(), 0.3f, 1e-5f);
    // Placed inside the announcement, before any frame.
    ExpectNear(Transform().Position(), {0.3f, 0.62f, 0.109899f});
}

TEST_F(CameraTest, TheNextAvatarIsFramedWithTheSameNormalizedValues) {
    stage.Frames(1);
    stage.Load();
    Message("ReceiveZoom", "0");
    Message("ReceiveHorizontalRotation", "30");
    stage.Frames(1);

    HandAvatarOptions taller = HandAvatarOptions::Named("Taller");
    taller.meshes = {{{-0.2f, 0, -0.1f}, {0.2f, 1.0f, 0.1f}}, {{-0.1f, 0.8f, -0.1f}, {0.45f, 1.8f, 0.1f}}};
    // One missing bone switches to estimates from the top of 1.8: head 1.44, neck 1.35, spine 0.9.
    taller.missingBones = {HumanBodyBones::Neck};
    stage.Load(taller);
    EXPECT_NEAR(Controller().Distance(), 2.472730f, 1e-4f); // whole body: 0.9 / tan 20°
    // No vertical offset was sent, so the default 0.5 applies: the middle of the new upper body,
    // (1.8 + 0.9) / 2.
    EXPECT_NEAR(Controller().VerticalOffset(), 1.35f, 1e-5f);
    Message("ReceiveZoom", "1");
    EXPECT_NEAR(Controller().Distance(), 0.123636f, 1e-4f); // face: (1.44 - 1.35) / 2 / tan 20°
    stage.Frames(1);
    // The 30 degrees sent for the first avatar still hold: sin 30° = 0.5 and cos 30° = 0.866 split
    // the new distance.
    ExpectNear(Transform().Position(), {-0.123636f * 0.5f, 1.35f, 0.123636f * 0.8660254f});
}

} // namespace

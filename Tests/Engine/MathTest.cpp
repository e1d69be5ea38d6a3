// Checked against worked examples and glm's matrix path, never against the formulas under test.
#include "Engine/Math/Math.h"
#include "Engine/Core/Random.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;
using Engine::Math::FromEuler;
using Engine::Math::Rotate;
using Engine::Math::ToEuler;

namespace {

constexpr float kEps = 1e-5f;

void ExpectVec(const Vector3& actual, const Vector3& expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps) << "x";
    EXPECT_NEAR(actual.y, expected.y, eps) << "y";
    EXPECT_NEAR(actual.z, expected.z, eps) << "z";
}

float Length(const Quaternion& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

// Same rotation: q and -q are equal rotations.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float eps = 1e-5f) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so an
    // absolute value of 1 means the same rotation. The cosine is flat near 1: a tolerance of 1e-5
    // still lets through about half a degree. Neither input is normalized here, so a wrong length
    // can fail the check too.
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::abs(dot), 1.0f, eps) << "a=(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") b=(" << b.x
                                          << "," << b.y << "," << b.z << "," << b.w << ")";
}

// The axis must have unit length, or the result is not a unit quaternion.
Quaternion About(const Vector3& axis, float degrees) { return glm::angleAxis(glm::radians(degrees), axis); }

// Gives the shorter angle in degrees, from 0 to 180, and divides out the lengths so that scaled
// inputs work. Rounding can lift the cosine slightly above 1, where acos returns NaN, hence the
// min.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
    float dot = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) / (Length(a) * Length(b));
    return glm::degrees(2.0f * std::acos(std::min(1.0f, dot)));
}

const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

} // namespace

TEST(Euler, NinetyDegreesAboutEachAxis) {
    struct Case {
        Vector3 euler, in, out;
    };
    // Left-handed, Y up, Z forward: a positive turn about Y takes forward to the right.
    for (const Case& c : {Case{{90, 0, 0}, Z, -Y}, Case{{90, 0, 0}, Y, Z}, Case{{0, 90, 0}, Z, X},
                          Case{{0, 90, 0}, X, -Z}, Case{{0, 0, 90}, X, Y}, Case{{0, 0, 90}, Y, -X}}) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectVec(Rotate(FromEuler(c.euler), c.in), c.out);
    }
    Quaternion q = FromEuler({90, 0, 0});
    EXPECT_NEAR(q.x, std::sqrt(0.5f), kEps);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), kEps);
}

TEST(Euler, ComposedAnglesMatchTheMatrixProductRyRxRz) {
    // Each pitch is equivalent to one between -90 and 90 degrees (300 is -60), so the
    // decomposition can return the same three angles. A pitch beyond that range would come back as
    // a different triple for the same rotation.
    for (Vector3 e : {Vector3(30, 45, 60), Vector3(-20, 200, 75), Vector3(89, -170, 10), Vector3(300, 15, 250)}) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        glm::mat4 ry = glm::rotate(glm::mat4(1), glm::radians(e.y), Y);
        glm::mat4 rx = glm::rotate(glm::mat4(1), glm::radians(e.x), X);
        glm::mat4 rz = glm::rotate(glm::mat4(1), glm::radians(e.z), Z);
        // Matrix products apply from the right, so the turn about Z comes first, then X, then Y.
        glm::mat4 expected = ry * rx * rz;
        glm::mat4 actual = glm::mat4_cast(FromEuler(e));
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row) EXPECT_NEAR(actual[col][row], expected[col][row], kEps);
        // Negative inputs are shifted into the returned range first: -20 becomes 340 and -170
        // becomes 190.
        ExpectVec(ToEuler(FromEuler(e)), glm::mod(e + 360.0f, 360.0f), 1e-3f);
    }
}

TEST(Euler, DecompositionIsInZeroTo360) {
    struct Case {
        Vector3 in, out;
    };
    for (const Case& c :
         {Case{{0, 0, -90}, {0, 0, 270}}, Case{{-30, 0, 0}, {330, 0, 0}}, Case{{0, -45, 0}, {0, 315, 0}},
          Case{{10, 20, 30}, {10, 20, 30}}, Case{{0, 0, 360}, {0, 0, 0}}, Case{{0, 720 + 30, 0}, {0, 30, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        Vector3 e = ToEuler(FromEuler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // 359.9999 and 0 are the same angle
            EXPECT_NEAR(std::remainder(e[i] - c.out[i], 360.0f), 0.0f, 1e-3f);
        }
    }
    // Length does not matter; the zero quaternion gives finite angles.
    ExpectVec(ToEuler(FromEuler({10, 20, 30}) * 3.0f), {10, 20, 30}, 1e-3f);
    // The last value is not zero, but its squares underflow to zero in float, so a length computed
    // from them vanishes as well. Only finite results are required for these inputs, not
    // particular angles.
    for (Quaternion odd : {Quat(0, 0, 0, 0), Quat(NAN, 0, 0, 1), Quat(INFINITY, 0, 0, 1), Quat(1e-30f, 0, 0, 1e-30f)}) {
        Vector3 e = ToEuler(odd);
        EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
    }
}

TEST(Euler, RandomRoundTripsIncludingNearTheLock) {
    Random random(5);
    std::vector<Vector3> angles;
    for (int i = 0; i < 500; ++i)
        angles.emplace_back(random.Range(-360, 360), random.Range(-360, 360), random.Range(-360, 360));
    // At a pitch of 90 or -90 degrees, yaw and roll turn about the same line, so many pairs
    // describe one rotation. The values approach that point from both sides, 90.05 lying just past
    // it.
    for (float pitch : {89.0f, 89.5f, 89.9f, 89.99f, 90.0f, -90.0f, 270.2f, 90.05f})
        angles.emplace_back(pitch, random.Range(0, 360), random.Range(0, 360));
    for (const Vector3& a : angles) {
        SCOPED_TRACE(testing::Message() << a.x << "," << a.y << "," << a.z);
        Quaternion q = FromEuler(a);
        Vector3 e = ToEuler(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        // Rotations are compared instead of angles, because random pitches beyond 90 degrees and
        // those at the lock may return as another valid triple.
        ExpectSameRotation(FromEuler(e), q, 1e-5f);
    }
}

TEST(Interpolation, ClampShorterWayAndAngles) {
    const Quaternion a = IdentityQuaternion();
    const Quaternion b = About(Y, 90);
    const Quaternion negB = Quat(-b.x, -b.y, -b.z, -b.w);
    // Both functions share one signature, so the same checks run through a pointer. At the
    // midpoint they agree by symmetry, which makes 45 degrees the right answer for either.
    for (auto* lerp : {&Math::Slerp, &Math::Nlerp}) {
        ExpectSameRotation(lerp(a, b, -1.0f), a);
        ExpectSameRotation(lerp(a, b, 2.0f), b);
        ExpectSameRotation(lerp(a, b, 0.5f), About(Y, 45));
        // -b is the same rotation; the short way still turns 45 degrees, not 135.
        ExpectSameRotation(lerp(a, negB, 0.5f), About(Y, 45));
        EXPECT_NEAR(Length(lerp(a, negB, 0.3f)), 1.0f, kEps);
    }
    // Only the spherical one keeps a constant angular speed.
    EXPECT_NEAR(AngleBetween(a, Math::Slerp(a, b, 0.25f)), 22.5f, 1e-3f);
    // A quarter of the way along 90 degrees, normalized linear blending reaches about 21.6 degrees
    // instead of 22.5. The check makes sure that Nlerp is not secretly the spherical version.
    EXPECT_GT(std::abs(AngleBetween(a, Math::Nlerp(a, b, 0.25f)) - 22.5f), 0.1f);

    const Quaternion from = FromEuler({10, 200, 30});
    const Quaternion to = FromEuler({-40, 15, 95});
    float total = AngleBetween(from, to);
    // At constant speed the two partial angles must be t and 1 - t of the total, which also proves
    // that the result lies on the direct path between the ends.
    for (float t : {0.1f, 0.5f, 0.9f}) {
        Quaternion s = Math::Slerp(from, to, t);
        EXPECT_NEAR(AngleBetween(from, s), t * total, 1e-2f);
        EXPECT_NEAR(AngleBetween(s, to), (1 - t) * total, 1e-2f);
    }
}

TEST(Interpolation, SlerpPreservesUnitLength) {
    Random random(11);
    // The textbook slerp formula divides by the sine of the angle between the inputs, which
    // reaches zero when they coincide, so the small separations test the handling of that case. At
    // 179 degrees the dot product is close to 0, where the choice of the shorter way is nearly a
    // tie.
    for (float degreesApart : {0.0f, 1e-3f, 0.05f, 0.5f, 1.0f, 2.0f, 45.0f, 179.0f}) {
        Quaternion a = FromEuler({random.Range(0, 360), random.Range(0, 360), random.Range(0, 360)});
        // Multiplying by an extra turn puts b exactly that far from a, whatever a is. The axis is
        // normalized because About needs a unit vector.
        Quaternion b = a * About(glm::normalize(Vector3(1, 2, 3)), degreesApart);
        for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << degreesApart << " degrees, t=" << t);
            EXPECT_NEAR(Length(Math::Slerp(a, b, t)), 1.0f, 2e-6f);
            EXPECT_NEAR(Length(Math::Nlerp(a, b, t)), 1.0f, 2e-6f);
        }
    }
}

TEST(Interpolation, ZeroQuaternionAsFirstInput) {
    const Quaternion zero = Quat(0, 0, 0, 0);
    const Quaternion target = FromEuler({20, 30, 40});
    for (float t : {0.1f, 0.3f, 0.7f, 1.0f}) {
        SCOPED_TRACE(t);
        Quaternion s = Math::Slerp(zero, target, t);
        // The length of a slerp from zero is left open and only has to be positive; dividing by it
        // below compares direction and sign alone.
        float k = Length(s);
        ASSERT_GT(k, 0.0f);
        // A positive multiple of the target (same sign, not only the same rotation).
        EXPECT_NEAR(Math::Dot(s, target) / k, 1.0f, kEps);
        // The unnormalized result may be fed straight into Nlerp, which must still return unit
        // length. With zero as the other input, only s contributes, so the blend is the target
        // itself.
        Quaternion blended = Math::Nlerp(About(X, 10), s, 0.6f);
        EXPECT_NEAR(Length(blended), 1.0f, kEps);
        ExpectSameRotation(Math::Nlerp(zero, s, 0.5f), target);
    }
}

TEST(LookRotation, ForwardAndUpCases) {
    struct Case {
        Vector3 forward, up;
    };
    // Several forwards are not of unit length and several ups are not perpendicular to them, so
    // the function has to normalize and straighten its inputs.
    for (const Case& c : {Case{Z, Y}, Case{{1, 0, 0}, Y}, Case{{0, -1, -5}, Y}, Case{{3, 4, -2}, Y},
                          Case{{1, 1, 1}, {0, 0, 1}}, Case{{0, 0, 2}, {1, 1, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.forward.x << "," << c.forward.y << "," << c.forward.z);
        Quaternion q = Math::LookRotation(c.forward, c.up);
        EXPECT_NEAR(Length(q), 1.0f, kEps);
        ExpectVec(Rotate(q, Z), glm::normalize(c.forward));
        Vector3 up = Rotate(q, Y);
        // The cross product is normal to the plane of forward and up, so a zero dot keeps the
        // rotated Y in that plane. The next two checks choose the side facing the given up and
        // demand a right angle to forward, which together leave one possible direction.
        EXPECT_NEAR(glm::dot(up, glm::cross(c.forward, c.up)), 0.0f, kEps); // in the plane of forward and up
        EXPECT_GT(glm::dot(up, c.up), 0.0f);
        EXPECT_NEAR(glm::dot(up, glm::normalize(c.forward)), 0.0f, kEps);
    }
    // Degenerate inputs still give a unit rotation.
    Quaternion straightUp = Math::LookRotation(Y, Y);
    // With forward parallel to up their cross product is zero and the roll is undefined, so only
    // the forward direction is checked. A zero forward, tested next, gives the identity.
    ExpectVec(Rotate(straightUp, Z), Y);
    ExpectSameRotation(Math::LookRotation(Vector3(0), Y), IdentityQuaternion());
}

TEST(LookRotation, CameraInFrontOfTheAvatarLooksAlongMinusZ) {
    const float y0 = 1.4f, d = 2.5f;
    const Vector3 camera(0, y0, d);
    // The heights cancel and forward is (0, 0, -2.5), a level view back toward the origin. No up
    // is passed, and the checks below expect Y to stay up, so the result is a half turn about Y.
    Quaternion q = Math::LookRotation(Vector3(0, y0, 0) - camera);
    ExpectVec(Rotate(q, Z), -Z);
    ExpectVec(Rotate(q, X), -X); // its right is the avatar's left
    ExpectVec(Rotate(q, Y), Y);
    ExpectSameRotation(q, About(Y, 180));
}

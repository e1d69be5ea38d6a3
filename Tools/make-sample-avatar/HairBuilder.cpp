/*
 * Builds an avatar's hair from a shell around the head and from strands swept along curves. The
 * constructor lays out the curves of the side locks and twin tails and adds their bones to the
 * skeleton; Build then only reads these stored chains, so the vertex weights follow the same
 * curves as the bones. Cap, bangs, ahoge and bobbles are bound rigidly to the head bone. The
 * skeleton must already contain "Head", and the head shape is held by reference, so it must
 * outlive the builder. Angles use theta from straight up and alpha around the head, with alpha 0
 * at the front, towards -Z.
 */
#include "HairBuilder.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "BoneChain.h"
#include "ClothesAtlas.h"
#include "Materials.h"
#include "Profile.h"
#include "Shapes.h"

namespace SampleAvatar {

using Shapes::Smoothstep;

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float degree = pi / 180.0f;
constexpr glm::vec3 capCentre{0.0f, 1.387f, 0.004f};
constexpr glm::vec3 capRadii{0.183f, 0.181f, 0.177f};

// The hair texture's upper half is laid around the cap (by polar angle), the lower half along
// strands from root to tip.
glm::vec2 CapUv(float u, float theta) { return {u, 0.5f * theta / (150.0f * degree)}; }
glm::vec2 StrandUv(float u, float t) { return {u, 0.5f + 0.5f * t}; }

float TriangleWave(float x) { return std::fabs(x - std::floor(x) - 0.5f) * 2.0f; }

// Lower edge of the cap: high over the forehead, down to the nape at the back, jagged there.
float CapEdge(float alpha) {
    // Goes from 0 at the front (alpha 0) to 1 at the back (alpha ±pi). The edge thus lies at 62
    // degrees in front and at 143 plus up to 8 degrees of spikes behind. A whole number of 14
    // teeth per turn makes both sides of the seam meet at the same height.
    const float back = std::pow(0.5f * (1.0f - std::cos(alpha)), 0.7f);
    const float spikes =
        8.0f * degree * Smoothstep(0.3f, 1.0f, back) * TriangleWave(alpha * 14.0f / (2.0f * pi) + 14.0f);
    return 62.0f * degree + 81.0f * degree * back + spikes;
}

// Maps the two angles to the cap's ellipsoid. Theta 90 degrees with alpha 0 gives z = 0.004 -
// 0.177 = -0.173, the front; positive alpha goes towards +X.
glm::vec3 CapPoint(float theta, float alpha) {
    return capCentre +
           capRadii * glm::vec3(std::sin(theta) * std::sin(alpha), std::cos(theta), -std::sin(theta) * std::cos(alpha));
}

// Control points are written for the -X side, so side -1 keeps them and side 1 flips x.
glm::vec3 Mirrored(glm::vec3 p, int side) { return {side < 0 ? p.x : -p.x, p.y, p.z}; }

} // namespace

// Side -1 is added before side 1 in both loops, and Build relies on that order to recover the side
// of a lock. The first bone of each chain is recorded as its root.
HairBuilder::HairBuilder(Skeleton& skeleton, const HeadShape& head, int detail)
    : head_(head), detail_(detail), headBone_(skeleton.Find("Head")) {
    for (int side : {-1, 1}) {
        tails_.push_back(AddChain(skeleton, "TwinTail", side,
                                  {{-0.115f, 1.475f, 0.095f},
                                   {-0.19f, 1.47f, 0.13f},
                                   {-0.245f, 1.38f, 0.16f},
                                   {-0.255f, 1.22f, 0.165f},
                                   {-0.245f, 1.06f, 0.155f},
                                   {-0.225f, 0.93f, 0.14f}},
                                  {0.14f, 0.36f, 0.58f, 0.8f}));
        tailRoots_.push_back(tails_.back().bones.front());
    }
    for (int side : {-1, 1}) {
        locks_.push_back(AddChain(skeleton, "SideLock", side,
                                  {{-0.13f, 1.45f, -0.08f},
                                   {-0.172f, 1.40f, -0.085f},
                                   {-0.17f, 1.32f, -0.08f},
                                   {-0.158f, 1.24f, -0.072f},
                                   {-0.152f, 1.16f, -0.075f},
                                   {-0.148f, 1.095f, -0.08f}},
                                  {0.36f, 0.58f, 0.8f}));
        lockRoots_.push_back(locks_.back().bones.front());
    }
}

// Places a bone at each curve parameter in boneAt and links each to the one before, the first to
// the head. The parameters must therefore rise from root to tip. Names combine the chain, L or R
// and a number from 1, such as "TwinTailL1".
HairBuilder::Chain HairBuilder::AddChain(Skeleton& skeleton, const char* name, int side, std::vector<glm::vec3> points,
                                         std::vector<float> boneAt) {
    for (auto& p : points) p = Mirrored(p, side);
    Chain chain{Curve(points), {}, boneAt};
    int parent = headBone_;
    for (size_t i = 0; i < boneAt.size(); ++i) {
        const std::string boneName = std::string(name) + (side < 0 ? "L" : "R") + std::to_string(i + 1);
        parent = skeleton.Add(boneName, "", parent, chain.curve.At(boneAt[i]));
        chain.bones.push_back(parent);
    }
    return chain;
}

// Collects everything in two primitives, one per material, and returns the hair first and the
// bobbles second.
std::vector<Primitive> HairBuilder::Build() const {
    Primitive hair(HairMaterial, 0), bobbles(ClothesMaterial, 0);
    AddCap(hair);
    AddBangs(hair);
    AddAhoge(hair);
    for (size_t i = 0; i < locks_.size(); ++i) AddSideLock(locks_[i], i == 0 ? -1 : 1, hair);
    for (const auto& tail : tails_) AddTwinTail(tail, hair, bobbles);
    std::vector<Primitive> out;
    out.push_back(std::move(hair));
    out.push_back(std::move(bobbles));
    return out;
}

// Here v runs from the crown to the jagged edge, whose angle differs with alpha. The texture
// coordinate uses the polar angle instead of v, so the pattern isn't squeezed where the cap is
// short.
void HairBuilder::AddCap(Primitive& hair) const {
    const int head = headBone_;
    Grid g;
    g.segmentsU = 56 * detail_;
    g.segmentsV = 18 * detail_;
    g.wrapU = true;
    g.surface = [](float u, float v) {
        // Puts u = 0.5 at the front and the seam at the back of the head.
        const float alpha = 2.0f * pi * u - pi;
        return CapPoint(v * CapEdge(alpha), alpha);
    };
    g.uv = [](float u, float v) { return CapUv(u, v * CapEdge(2.0f * pi * u - pi)); };
    g.skin = [head](const glm::vec3&) { return Single(head); };
    g.outward = [](float, float, const glm::vec3& p) { return p - capCentre; };
    hair.AddShell(g, 0.006f, false, true);
}

// Lays nine strands 16 degrees apart, from -64 to 64 degrees, each from theta 38 degrees down to
// its own tip.
void HairBuilder::AddBangs(Primitive& hair) const {
    const HeadShape& head = head_;
    const int headBone = headBone_;
    constexpr int strands = 9;
    for (int i = 0; i < strands; ++i) {
        const float alpha = (-64.0f + 16.0f * static_cast<float>(i)) * degree;
        const float spread = std::fabs(alpha) / (64.0f * degree);
        const float rootTheta = 38.0f * degree;
        // Tips alternate by 4 degrees and hang lower towards the temples: the middle strand ends
        // at 75 degrees, its neighbours at 79.75 and the outermost at 87.
        const float tipTheta = (75.0f + 4.0f * static_cast<float>(i % 2) + 12.0f * spread * spread) * degree;
        // Odd strands sit 0.002 further out, so overlapping neighbours don't share one surface.
        const float lift = 0.002f * static_cast<float>(i % 2);
        auto thetaAt = [rootTheta, tipTheta](float t) { return rootTheta + (tipTheta - rootTheta) * t; };
        auto onHead = [&head, alpha, thetaAt](float t) { return head.Point(thetaAt(t), alpha); };
        // Dividing by the squared radii gives the gradient of an ellipsoid, which is its true
        // normal; the direction from the centre would be off where the radii differ.
        auto normalAt = [&head, onHead](float t) {
            return glm::normalize((onHead(t) - head.Centre()) / (head.Radii() * head.Radii()));
        };
        Sweep s;
        // Clear of the cap until past its front edge, then curling in onto the forehead.
        const float edge = CapEdge(alpha);
        s.centre = [onHead, normalAt, thetaAt, edge, tipTheta, lift](float t) {
            // On the middle strand the cap ends at 62 degrees, so the curl starts at 58 and is
            // complete at the tip, at 75. The offset falls from 0.028 to 0.0075 over that stretch.
            const float curl = Smoothstep(edge - 4.0f * degree, tipTheta, thetaAt(t));
            const float offset = 0.028f + (0.0075f - 0.028f) * curl + lift;
            return onHead(t) + normalAt(t) * offset;
        };
        s.reference = normalAt;
        // A flat ribbon, 0.027 by 0.0055 at the root. The added 0.001 keeps the tip from
        // collapsing to a point.
        s.radius = [](float t, float) {
            return glm::vec2(0.026f * std::pow(1.0f - t, 0.85f) + 0.001f, 0.0045f * std::sqrt(1.0f - t) + 0.001f);
        };
        s.segmentsAround = 10 * detail_;
        s.segmentsAlong = 12 * detail_;
        s.skin = [headBone](const glm::vec3&) { return Single(headBone); };
        Grid g = Shapes::Swept(s);
        g.uv = [](float u, float t) { return StrandUv(u, t); };
        hair.AddGrid(g);
    }
}

// A single thin strand that rises from the crown and bends forward. Its radii shrink linearly but
// keep a small remainder at the tip.
void HairBuilder::AddAhoge(Primitive& hair) const {
    const int headBone = headBone_;
    const Curve curve({{0.0f, 1.55f, 0.02f}, {0.01f, 1.6f, 0.0f}, {0.03f, 1.625f, -0.03f}, {0.045f, 1.615f, -0.06f}});
    Sweep s;
    s.centre = [curve](float t) { return curve.At(t); };
    s.reference = [](float) { return glm::vec3(0.0f, 0.0f, -1.0f); };
    s.radius = [](float t, float) { return glm::vec2(0.011f * (1.0f - t) + 0.0008f, 0.0028f * (1.0f - t) + 0.0006f); };
    s.segmentsAround = 8 * detail_;
    s.segmentsAlong = 12 * detail_;
    s.skin = [headBone](const glm::vec3&) { return Single(headBone); };
    Grid g = Shapes::Swept(s);
    g.uv = [](float u, float t) { return StrandUv(u, t); };
    hair.AddGrid(g);
}

// Recomputes the joint positions from the curve and parameters that AddChain used, so the weights
// line up with the bones.
void HairBuilder::AddSideLock(const Chain& chain, int side, Primitive& hair) const {
    const Curve& curve = chain.curve;
    std::vector<glm::vec3> joints;
    for (float t : chain.at) joints.push_back(curve.At(t));
    // The last bone has no successor, so its end is set 0.07 beyond it in the direction of the
    // last segment. This needs a chain of at least two bones.
    const glm::vec3 end = joints.back() + glm::normalize(joints.back() - joints[joints.size() - 2]) * 0.07f;
    const BoneChain weights(chain.bones, joints, end, headBone_, 0.025f);
    const float sx = static_cast<float>(side);
    Sweep s;
    s.centre = [curve](float t) { return curve.At(t); };
    // Flat side towards the front, turned slightly outwards.
    s.reference = [sx](float) { return glm::vec3(0.25f * sx, 0.0f, -1.0f); };
    s.radius = [](float t, float) {
        // The sine widens the middle and the fourth power holds the width until near the tip:
        // about 0.018 at the root, 0.022 halfway and 0.0008 at the end.
        const float width = (0.017f + 0.006f * std::sin(pi * t)) * (1.0f - std::pow(t, 4.0f)) + 0.0008f;
        return glm::vec2(width, 0.0065f * (1.0f - t * t * t) + 0.0008f);
    };
    s.segmentsAround = 10 * detail_;
    s.segmentsAlong = 24 * detail_;
    s.skin = [weights](const glm::vec3& p) { return weights(p); };
    Grid g = Shapes::Swept(s);
    g.uv = [](float u, float t) { return StrandUv(u, t); };
    hair.AddGrid(g);
}

// Finds joints and end point in the same way as AddSideLock, and adds a bobble near the root.
void HairBuilder::AddTwinTail(const Chain& chain, Primitive& hair, Primitive& bobbles) const {
    const Curve& curve = chain.curve;
    std::vector<glm::vec3> joints;
    for (float t : chain.at) joints.push_back(curve.At(t));
    const glm::vec3 end = joints.back() + glm::normalize(joints.back() - joints[joints.size() - 2]) * 0.07f;
    const BoneChain weights(chain.bones, joints, end, headBone_, 0.04f);
    const Profile thickness({{0.0f, glm::vec3(0.018f)},
                             {0.12f, glm::vec3(0.03f)},
                             {0.3f, glm::vec3(0.05f)},
                             {0.55f, glm::vec3(0.046f)},
                             {0.8f, glm::vec3(0.03f)},
                             {1.0f, glm::vec3(0.002f)}});
    Sweep s;
    s.centre = [curve](float t) { return curve.At(t); };
    s.reference = [](float) { return glm::vec3(0.0f, 0.0f, 1.0f); };
    // Three lobes read as separate locks twisted into the tail.
    s.radius = [thickness](float t, float angle) {
        // The absolute sine repeats every third of a turn, giving three lobes that close at a full
        // circle; without fabs the two ends would differ in sign. The factor lies between 0.92 and
        // 1.04, and the 6t term shifts the lobes along the length, which makes the twist.
        const float r = thickness.First(t) * (0.92f + 0.12f * std::fabs(std::sin(1.5f * angle + 6.0f * t)));
        return glm::vec2(r, r);
    };
    s.segmentsAround = 16 * detail_;
    s.segmentsAlong = 32 * detail_;
    s.skin = [weights](const glm::vec3& p) { return weights(p); };
    Grid g = Shapes::Swept(s);
    g.uv = [](float u, float t) { return StrandUv(u, t); };
    hair.AddGrid(g);

    const int headBone = headBone_;
    // The bobble sits at 0.1 on the curve, before the first tail bone at 0.14, so it is bound to
    // the head and doesn't swing.
    bobbles.AddGrid(Shapes::Ellipsoid(curve.At(0.1f), glm::vec3(0.024f), 14 * detail_, 10 * detail_, ClothesAtlas::red,
                                      [headBone](const glm::vec3&) { return Single(headBone); }));
}

} // namespace SampleAvatar

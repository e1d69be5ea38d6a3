/*
 * Models the body from parametric surfaces in two primitives, one for skin and one for clothes,
 * with the character facing -Z. Build passes these two through the Add methods, which append grids
 * to them. A grid combines a shape, texture coordinates and a function that turns a point into
 * bone weights. Limbs and garments are separate overlapping surfaces, with open or rounded ends
 * tucked into a neighbour rather than welded to it. They stay together in motion because
 * overlapping parts take their weights from the same bone chains or blend between them, so sizes
 * and weights need to be changed together.
 */
#include "BodyBuilder.h"

#include <algorithm>
#include <cmath>

#include "ClothesAtlas.h"
#include "HumanoidSkeleton.h"
#include "Materials.h"
#include "Profile.h"
#include "Proportions.h"
#include "Shapes.h"

namespace SampleAvatar {

namespace P = Proportions;
using Shapes::Smoothstep;
using Shapes::Spow;

namespace {

constexpr float pi = 3.14159265358979f;
constexpr UvRect fullTexture{};

// Arm radius by distance from the body's centre line.
const Profile& ArmRadius() {
    static const Profile p({{0.08f, glm::vec3(0.041f)},
                            {0.2f, glm::vec3(0.037f)},
                            {0.34f, glm::vec3(0.032f)},
                            {0.42f, glm::vec3(0.03f)},
                            {0.553f, glm::vec3(0.024f)}});
    return p;
}

// Leg radius by height.
const Profile& LegRadius() {
    static const Profile p({{0.07f, glm::vec3(0.027f)},
                            {0.1f, glm::vec3(0.028f)},
                            {0.2f, glm::vec3(0.036f)},
                            {0.33f, glm::vec3(0.046f)},
                            {0.44f, glm::vec3(0.043f)},
                            {0.56f, glm::vec3(0.05f)},
                            {0.72f, glm::vec3(0.057f)},
                            {0.79f, glm::vec3(0.056f)}});
    return p;
}

// An open tube along a straight line, used for sleeves and socks that slide over a limb.
Grid Tube(glm::vec3 a, glm::vec3 b, std::function<float(float)> radius, glm::vec3 reference, int around, int along,
          UvRect uv, SkinFn skin) {
    // The functions capture by value, so they remain usable after this call's arguments are gone.
    // The radius ignores the angle, which makes the cross-section a circle. Both ends stay open,
    // so the caller has to place them where they look right.
    Sweep s;
    s.centre = [=](float t) { return a + (b - a) * t; };
    s.reference = [=](float) { return reference; };
    s.radius = [radius](float t, float) { return glm::vec2(radius(t)); };
    s.segmentsAround = around;
    s.segmentsAlong = along;
    s.uv = uv;
    s.skin = std::move(skin);
    return Shapes::Swept(s);
}

// Ties a whole surface rigidly to one bone.
SkinFn Fixed(int bone) {
    return [bone](const glm::vec3&) { return Single(bone); };
}

// The chain is copied into the function, so callers can pass a temporary.
SkinFn ChainSkin(BoneChain chain) {
    return [chain](const glm::vec3& p) { return chain(p); };
}

} // namespace

BodyBuilder::BodyBuilder(const Skeleton& skeleton, const HeadShape& head, int detail)
    : skeleton_(skeleton), head_(head), detail_(detail) {}

int BodyBuilder::SidedBone(int side, const char* part) const { return skeleton_.Find(SidedName(side, part)); }

// Collecting parts by material gives two primitives in total, however many surfaces are added.
// Side -1 is the -X half of the body and 1 the +X half.
std::vector<Primitive> BodyBuilder::Build() const {
    Primitive skin(SkinMaterial, 0), clothes(ClothesMaterial, 0);
    AddHeadAndNeck(skin);
    AddTorso(clothes);
    AddSkirt(clothes);
    AddRibbon(clothes);
    for (int side : {-1, 1}) {
        AddArm(side, skin, clothes);
        AddHand(side, skin);
        AddLeg(side, skin, clothes);
    }
    std::vector<Primitive> out;
    out.push_back(std::move(skin));
    out.push_back(std::move(clothes));
    return out;
}

// Bones and joints are parallel lists ordered from the hips upwards. The extra point above the
// head gives the last bone an end, since no further joint follows it.
BoneChain BodyBuilder::TorsoChain() const {
    const std::vector<int> bones{BoneIndex("Hips"),       BoneIndex("Spine"), BoneIndex("Chest"),
                                 BoneIndex("UpperChest"), BoneIndex("Neck"),  BoneIndex("Head")};
    std::vector<glm::vec3> joints;
    for (int b : bones) joints.push_back(skeleton_.BoneAt(b).position);
    // The arm and leg chains name the bone they hang from in the fourth argument; this chain
    // starts at the hips and passes -1.
    return BoneChain(bones, joints, {0.0f, 1.55f, 0.0f}, -1, 0.04f);
}

// Runs outwards from the shoulder and ends at x = 0.64 on the given side, past the palm. The skin
// of the arm, the sleeve, the palm and the shoulder area of the top all use it, which is what
// keeps them aligned when the arm moves.
BoneChain BodyBuilder::ArmChain(int side) const {
    const std::vector<int> bones{SidedBone(side, "Shoulder"), SidedBone(side, "UpperArm"), SidedBone(side, "LowerArm"),
                                 SidedBone(side, "Hand")};
    std::vector<glm::vec3> joints;
    for (int b : bones) joints.push_back(skeleton_.BoneAt(b).position);
    return BoneChain(bones, joints, {static_cast<float>(side) * 0.64f, P::armY, 0.0f}, BoneIndex("UpperChest"), 0.035f);
}

// Ends on the ground at the foot's z. Toes are left out, as the leg and sock stop at the ankle and
// the shoe has weights of its own.
BoneChain BodyBuilder::LegChain(int side) const {
    const std::vector<int> bones{SidedBone(side, "UpperLeg"), SidedBone(side, "LowerLeg"), SidedBone(side, "Foot")};
    std::vector<glm::vec3> joints;
    for (int b : bones) joints.push_back(skeleton_.BoneAt(b).position);
    return BoneChain(bones, joints, {static_cast<float>(side) * P::legX, 0.0f, P::footZ}, BoneIndex("Hips"), 0.045f);
}

void BodyBuilder::AddHeadAndNeck(Primitive& skin) const {
    const HeadShape& head = head_;
    Grid g;
    g.segmentsU = 40 * detail_;
    g.segmentsV = 28 * detail_;
    g.wrapU = true;
    // v runs from pole to pole and u once around. The reference to the head is only needed until
    // AddGrid below has the grid.
    g.surface = [&head](float u, float v) { return head.Point(pi * v, 2.0f * pi * u - pi); };
    g.uv = [](float u, float v) { return fullTexture.Map(u, v); };
    g.skin = Fixed(BoneIndex("Head"));
    const glm::vec3 centre = head.Centre();
    g.outward = [centre](float, float, const glm::vec3& p) { return p - centre; };
    skin.AddGrid(g);

    // The neck overlaps the top, whose collar ends at 1.19, and bends along the torso chain while
    // the skull above follows the Head bone rigidly.
    skin.AddGrid(Shapes::Capsule(
        {0.0f, 1.12f, 0.008f}, {0.0f, 1.29f, 0.008f}, [](float) { return 0.037f; }, {0.0f, 0.0f, -1.0f}, 14 * detail_,
        10 * detail_, fullTexture, ChainSkin(TorsoChain())));
}

void BodyBuilder::AddTorso(Primitive& clothes) const {
    // Half width, half depth and forward offset of the top by height.
    const Profile section({{0.78f, {0.02f, 0.02f, 0.0f}},
                           {0.80f, {0.108f, 0.08f, 0.0f}},
                           {0.88f, {0.104f, 0.077f, 0.0f}},
                           {0.96f, {0.112f, 0.08f, 0.0f}},
                           {1.04f, {0.124f, 0.086f, -0.006f}},
                           {1.10f, {0.13f, 0.083f, -0.004f}},
                           {1.14f, {0.118f, 0.074f, 0.0f}},
                           {1.17f, {0.072f, 0.056f, 0.004f}},
                           {1.185f, {0.046f, 0.046f, 0.008f}},
                           {1.19f, {0.03f, 0.03f, 0.008f}}});
    constexpr float y0 = 0.78f, y1 = 1.19f;
    const BoneChain torso = TorsoChain();
    const BoneChain arms[2] = {ArmChain(-1), ArmChain(1)};

    Grid g;
    g.segmentsU = 36 * detail_;
    g.segmentsV = 28 * detail_;
    g.wrapU = true;
    g.surface = [section](float u, float v) {
        const float y = y0 + (y1 - y0) * v;
        const glm::vec3 s = section.At(y);
        // The angle is 0 at the front, so the seam where u wraps lies at the back. The exponent
        // below 1 makes the section boxier than an ellipse. At height 0.96 the front is at z =
        // -0.08 and the side at x = 0.112.
        const float a = 2.0f * pi * u - pi;
        return glm::vec3(s.x * Spow(std::sin(a), 0.8f), y, s.z - s.y * Spow(std::cos(a), 0.8f));
    };
    // v rises with the height here, so it is flipped to give the neck the coordinate 0, just as
    // the skirt has 0 at its waist.
    g.uv = [](float u, float v) { return ClothesAtlas::top.Map(u, 1.0f - v); };
    // Near the shoulders the top follows the arm, so raising it stretches the cloth instead of
    // tearing it away from the sleeve.
    g.skin = [torso, arms](const glm::vec3& p) {
        // Both conditions must hold for the arm to take over: a point at x 0.125 and y 1.1 follows
        // it fully, one at x 0.07 or y 1.03 not at all. The shares f and 1 - f add up to 1.
        const float f = Smoothstep(0.07f, 0.125f, std::fabs(p.x)) * Smoothstep(1.03f, 1.1f, p.y);
        InfluenceSet set;
        set.Add(torso(p), 1.0f - f);
        // Index 0 is the -X side, matching the order in which the chains were built.
        set.Add(arms[p.x < 0.0f ? 0 : 1](p), f);
        return set.Finish();
    };
    // Points straight away from the torso's own axis at that height, including its forward offset.
    g.outward = [section](float, float, const glm::vec3& p) { return p - glm::vec3(0.0f, p.y, section.At(p.y).z); };
    clothes.AddGrid(g);

    // Bloomers under the skirt close the body between the legs.
    const BoneChain legs[2] = {LegChain(-1), LegChain(1)};
    const int hips = BoneIndex("Hips");
    Grid pelvis = Shapes::Ellipsoid({0.0f, 0.79f, 0.005f}, {0.118f, 0.075f, 0.09f}, 24 * detail_, 14 * detail_,
                                    ClothesAtlas::dark, nullptr);
    // The skin function replaces the nullptr given above. The middle strip stays on the hips, and
    // the legs take over towards the sides and lower down, so spreading the legs does not split
    // the surface along x = 0.
    pelvis.skin = [legs, hips](const glm::vec3& p) {
        const float f = Smoothstep(0.02f, 0.07f, std::fabs(p.x)) * Smoothstep(0.8f, 0.74f, p.y);
        InfluenceSet set;
        set.Add(hips, 1.0f - f);
        set.Add(legs[p.x < 0.0f ? 0 : 1](p), f);
        return set.Finish();
    };
    clothes.AddGrid(pelvis);
}

void BodyBuilder::AddSkirt(Primitive& clothes) const {
    // The waist at 0.885 lies within the top's height range, so the two garments overlap and leave
    // no gap.
    constexpr float waistY = 0.885f, hemY = 0.57f;
    const int hips = BoneIndex("Hips");
    const int legs[2] = {SidedBone(-1, "UpperLeg"), SidedBone(1, "UpperLeg")};
    Grid g;
    // Gives 5 segments for each of the 16 pleats at detail 1. Lowering the count or adding pleats
    // flattens the folds.
    g.segmentsU = 80 * detail_;
    g.segmentsV = 10 * detail_;
    g.wrapU = true;
    g.surface = [](float u, float v) {
        // Widens quickly below the waist and levels off at the hem: halfway down, the flare is
        // already 0.67 and the half width 0.181 out of 0.215.
        const float flare = 1.0f - std::pow(1.0f - v, 1.6f);
        const float w = 0.113f + (0.215f - 0.113f) * flare;
        const float d = 0.088f + (0.195f - 0.088f) * flare;
        const float a = 2.0f * pi * u - pi;
        // Knife pleats: a sawtooth in the radius that deepens towards the hem.
        const float saw = std::fabs(std::fmod(a * 16.0f / (2.0f * pi) + 16.0f, 1.0f) - 0.5f) * 2.0f;
        const float pleat = 1.0f + 0.05f * v * (saw - 0.5f);
        return glm::vec3(w * pleat * std::sin(a), waistY + (hemY - waistY) * v, -d * pleat * std::cos(a));
    };
    g.uv = [](float u, float v) { return ClothesAtlas::skirt.Map(u, v); };
    g.skin = [hips, legs](const glm::vec3& p) {
        const float h = std::clamp((waistY - p.y) / (waistY - hemY), 0.0f, 1.0f);
        // The legs take at most 0.45, at the hem, so the hips keep the larger share and the skirt
        // swings less than the thighs. Halfway down it is about 0.16. The last factor brings the
        // share to 0 at x = 0, where the leg bone switches from one side to the other; without it
        // the cloth would jump there.
        const float legShare = 0.45f * std::pow(h, 1.5f) * Smoothstep(0.0f, 0.06f, std::fabs(p.x));
        InfluenceSet set;
        set.Add(hips, 1.0f - legShare);
        // Uses the upper leg bones directly instead of the leg chains, so bending a knee does not
        // pull on the hem.
        set.Add(legs[p.x < 0.0f ? 0 : 1], legShare);
        return set.Finish();
    };
    g.outward = [](float, float, const glm::vec3& p) { return glm::vec3(p.x, 0.0f, p.z); };
    clothes.AddShell(g, 0.004f, true, true);
}

void BodyBuilder::AddRibbon(Primitive& clothes) const {
    // The knot, loops and tails are rigid on the upper chest. Their positions are fixed numbers
    // just ahead of the top's front, which lies at z = -0.087 at height 1.10, so a deeper chest
    // profile would swallow the ribbon unless it moves too.
    const SkinFn chest = Fixed(BoneIndex("UpperChest"));
    const int n = detail_;
    clothes.AddGrid(
        Shapes::Ellipsoid({0.0f, 1.128f, -0.088f}, {0.011f, 0.011f, 0.008f}, 12 * n, 8 * n, ClothesAtlas::red, chest));
    for (int side : {-1, 1}) {
        const float sx = static_cast<float>(side);
        clothes.AddGrid(Shapes::Ellipsoid({sx * 0.027f, 1.131f, -0.086f}, {0.022f, 0.014f, 0.0075f}, 16 * n, 10 * n,
                                          ClothesAtlas::red, chest));
        // The tails spread outwards as they fall and taper from 0.0065 to 0.0045.
        clothes.AddGrid(Shapes::Capsule(
            {sx * 0.006f, 1.12f, -0.089f}, {sx * 0.02f, 1.072f, -0.091f}, [](float t) { return 0.0065f - 0.002f * t; },
            {0.0f, 0.0f, -1.0f}, 8 * n, 8 * n, ClothesAtlas::red, chest));
    }
}

void BodyBuilder::AddArm(int side, Primitive& skin, Primitive& clothes) const {
    const float sx = static_cast<float>(side);
    const SkinFn arm = ChainSkin(ArmChain(side));
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    constexpr float x0 = 0.08f, x1 = 0.553f;
    // The capsule's t runs from 0 to 1 and is mapped back to a distance from the centre line to
    // look up the radius. Mirroring happens only in the end points, so both arms share the same
    // radii.
    skin.AddGrid(Shapes::Capsule(
        {sx * x0, P::armY, 0.0f}, {sx * x1, P::armY, 0.0f},
        [](float t) { return ArmRadius().First(x0 + (x1 - x0) * t); }, up, 14 * detail_, 28 * detail_, fullTexture,
        arm));
    // Puffed short sleeve. It starts inside the shoulder so that it covers the arm's rounded end.
    constexpr float s0 = 0.06f, puff0 = 0.085f, s1 = 0.225f;
    // Uses the same weights as the arm, so the sleeve bends with it and the skin does not poke
    // through.
    clothes.AddGrid(Tube(
        {sx * s0, P::armY, 0.0f}, {sx * s1, P::armY, 0.0f},
        [](float t) {
            const float x = s0 + (s1 - s0) * t;
            // Stays 0 until x = 0.085, so the part inside the shoulder is a plain tube. The puff
            // peaks at x = 0.155, where the sleeve stands 0.021 off the arm, and returns to 0.005
            // at the cuff.
            const float puff = std::clamp((x - puff0) / (s1 - puff0), 0.0f, 1.0f);
            // At the end sin(pi) rounds to just below zero, whose fractional power is NaN.
            return ArmRadius().First(x) + 0.005f + 0.016f * std::pow(std::max(0.0f, std::sin(pi * puff)), 0.7f);
        },
        up, 18 * detail_, 12 * detail_, ClothesAtlas::sleeve, arm));
}

void BodyBuilder::AddHand(int side, Primitive& skin) const {
    const float sx = static_cast<float>(side);
    const int n = detail_;
    // The palm starts at x = 0.541 and the arm ends at 0.553, so the wrist is covered by overlap.
    Grid palm = Shapes::SuperEllipsoid({sx * 0.583f, 1.129f, -0.001f}, {0.042f, 0.0155f, 0.036f}, 2.6f, 18 * n, 12 * n,
                                       fullTexture, ChainSkin(ArmChain(side)));
    skin.AddGrid(palm);

    const int hand = SidedBone(side, "Hand");
    for (const char* finger : {"Thumb", "Index", "Middle", "Ring", "Little"}) {
        const std::string f = finger;
        // The names must combine into bones that exist in the skeleton: three per finger, the
        // thumb included.
        std::vector<int> bones{SidedBone(side, (f + "Proximal").c_str()), SidedBone(side, (f + "Intermediate").c_str()),
                               SidedBone(side, (f + "Distal").c_str())};
        std::vector<glm::vec3> joints;
        for (int b : bones) joints.push_back(skeleton_.BoneAt(b).position);
        const glm::vec3 last = joints[2] - joints[1];
        // The last finger bone has no joint after it, so the tip continues in the direction of the
        // segment before it for 0.9 of its length. A segment of 0.02 puts the tip 0.018 further
        // on.
        const glm::vec3 tip = joints[2] + last * 0.9f;
        const float radius = f == "Thumb" ? 0.0095f : f == "Little" ? 0.0068f : 0.0077f;
        // Start inside the palm so the knuckle blends in.
        const glm::vec3 start = joints[0] - (joints[1] - joints[0]) * 0.3f;
        // The chain hangs from the hand bone, which ties the buried start of the finger to the
        // palm. The radius shrinks by 15% towards the tip.
        skin.AddGrid(Shapes::Capsule(
            start, tip, [radius](float t) { return radius * (1.0f - 0.15f * t); }, {0.0f, 1.0f, 0.0f}, 8 * n, 10 * n,
            fullTexture, ChainSkin(BoneChain(bones, joints, tip, hand, 0.006f))));
    }
}

void BodyBuilder::AddLeg(int side, Primitive& skin, Primitive& clothes) const {
    const float sx = static_cast<float>(side);
    const float x = sx * P::legX;
    const SkinFn leg = ChainSkin(LegChain(side));
    const glm::vec3 forward{0.0f, 0.0f, -1.0f};
    constexpr float top = 0.79f, bottom = 0.07f;
    // Runs from the top down, so t = 0 is the hip. The upper end starts at the height of the
    // bloomers' centre and stays hidden inside them.
    skin.AddGrid(Shapes::Capsule(
        {x, top, 0.0f}, {x, bottom, 0.005f}, [](float t) { return LegRadius().First(top + (bottom - top) * t); },
        forward, 16 * detail_, 36 * detail_, fullTexture, leg));

    // Knee socks with a slightly thicker cuff.
    constexpr float s0 = 0.37f, s1 = 0.065f;
    // The open lower end at 0.065 is hidden in the shoe, which reaches up to 0.092.
    clothes.AddGrid(Tube(
        {x, s0, 0.0f}, {x, s1, 0.005f},
        [](float t) {
            const float y = s0 + (s1 - s0) * t;
            // The sock stands 0.0035 off the leg and 0.006 at its top edge; the extra thickness
            // fades out over the first 8% of the length.
            return LegRadius().First(y) + 0.0035f + 0.0025f * (1.0f - Smoothstep(0.0f, 0.08f, t));
        },
        forward, 16 * detail_, 18 * detail_, ClothesAtlas::dark, leg));

    // Shoe: a rounded box with a flat sole, wider at the toe; the front bends with the toes.
    const int foot = SidedBone(side, "Foot");
    const int toes = SidedBone(side, "Toes");
    const glm::vec3 centre{x, 0.045f, -0.038f};
    const glm::vec3 radii{0.045f, 0.047f, 0.088f};
    Grid shoe = Shapes::SuperEllipsoid(centre, radii, 2.8f, 24 * detail_, 16 * detail_, ClothesAtlas::shoes, nullptr);
    // The original surface is copied first because the new one calls it. Calling shoe.surface from
    // inside its own replacement would recurse without end.
    auto box = shoe.surface;
    shoe.surface = [box, centre, radii](float u, float v) {
        glm::vec3 p = box(u, v);
        // 0 from the middle of the shoe back to the heel and 1 at the toe end, so only the front
        // half widens, by up to 12%.
        const float front = std::clamp((centre.z - p.z) / radii.z, 0.0f, 1.0f);
        p.x = centre.x + (p.x - centre.x) * (1.0f + 0.12f * front);
        // The box reaches down to -0.002; cutting it off at 0 gives a sole level with the ground.
        p.y = std::max(p.y, 0.0f);
        return p;
    };
    shoe.skin = [foot, toes](const glm::vec3& p) {
        // Weight moves from the foot to the toes between z = -0.05 and -0.09, which spreads the
        // bend over the ball of the foot instead of making a hard crease.
        const float w = Smoothstep(-0.05f, -0.09f, p.z);
        InfluenceSet set;
        set.Add(foot, 1.0f - w);
        set.Add(toes, w);
        return set.Finish();
    };
    clothes.AddGrid(shoe);
}

} // namespace SampleAvatar

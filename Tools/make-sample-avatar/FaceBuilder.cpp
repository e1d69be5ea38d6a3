/*
 * Draws the face as thin grids over the head: each feature computes x and y, and HeadShape::Front
 * turns them into a surface point at a given lift. Build makes the primitives with the target
 * count and hands them to the Add methods, which fill a Grid with callbacks. For eyes, brows and
 * mouth, the neutral surface and the morphs run the same shape function on different FaceShape
 * values, so a grid vertex means the same spot in every target. The head and the target list are
 * held by reference and must outlive the builder.
 */
#include "FaceBuilder.h"

#include <algorithm>
#include <cmath>

#include "HumanoidSkeleton.h"
#include "Materials.h"
#include "Proportions.h"
#include "Shapes.h"

namespace SampleAvatar {

namespace P = Proportions;

namespace {

std::size_t At(int index) { return static_cast<std::size_t>(index); }

constexpr float pi = 3.14159265358979f;
constexpr float eyeHalfWidth = 0.027f;
constexpr float irisRadiusX = 0.018f;
constexpr float irisRadiusY = 0.028f;
constexpr float browY = P::eyeY + 0.05f;

// Decal heights above the skin; each layer sits in front of the one below it.
constexpr float whiteLift = 0.0010f;
constexpr float irisLift = 0.0018f;
constexpr float lashLift = 0.0028f;
constexpr float browLift = 0.0012f;
constexpr float mouthLift = 0.0010f;
constexpr float cheekLift = 0.0008f;

// Side 0 is -X, as in FaceShape. Multiplying u by this sign mirrors a feature, so u = +1 is the
// outer end on both sides.
float SideSign(int side) { return side == 0 ? -1.0f : 1.0f; }
float EyeCentreX(int side) { return SideSign(side) * P::eyeX; }

struct Lids {
    float upper;
    float lower;
};

// Lid heights relative to the eye centre at u in [-1, 1] (-1 inner corner, +1 outer corner).
Lids LidsAt(const EyeShape& e, float u) {
    // The lashes run past the corners, up to u = 1.12. Without the clamp w would turn negative
    // there and the roots below would give NaN.
    const float uc = std::clamp(u, -1.0f, 1.0f);
    // w is 1 at the centre and 0 at both corners, so every term scaled by it vanishes there and
    // the lids meet at the corner height.
    const float w = 1.0f - uc * uc;
    const float inner = 0.5f * (1.0f - uc), outer = 0.5f * (1.0f + uc);
    const float corner = 0.002f * uc;
    // A neutral eye at u = 0 has upper = 0.031 and lower = -0.024, an opening 0.055 high.
    float upper = 0.031f * std::sqrt(w) * (1.0f - 0.08f * uc) + corner + e.open * std::sqrt(w);
    float lower = -0.024f * std::pow(w, 0.8f) + corner;
    // inner and outer add up to 1, so a one-sided drop fades across the eye: an innerDrop of 0.017
    // lowers the middle by 0.0085 and the outer corner by nothing.
    upper -= (e.upperDrop + e.innerDrop * inner + e.outerDrop * outer) * std::sqrt(w);
    lower += e.lowerRaise * std::pow(w, 0.8f);
    // Large drops or a raised lower lid could cross the lids; this pins the upper one to the
    // lower.
    upper = std::max(upper, lower);
    // Target lines for a shut eye. At the centre, closed sits at -0.011 and arc at +0.01; towards
    // the corners arc falls to 0.008 below the corner height, which makes the ^ shape.
    const float closed = corner - 0.011f * std::pow(w, 0.7f);
    const float arc = corner - 0.008f * (1.0f - std::pow(w, 0.7f)) + 0.01f * std::pow(w, 0.7f);
    // Both lids move to the same line, so a full close leaves an opening of zero height and the
    // white and iris collapse with it. happy is applied after close and at 1 replaces its result.
    upper += (closed - upper) * e.close;
    lower += (closed - lower) * e.close;
    upper += (arc - upper) * e.happy;
    lower += (arc - lower) * e.happy;
    return {upper, lower};
}

glm::vec3 Facing(const HeadShape& head, const glm::vec3& p) { return head.FrontNormal(p.x, p.y); }

} // namespace

FaceBuilder::FaceBuilder(const HeadShape& head, const Skeleton& skeleton, const std::vector<FaceTarget>& targets,
                         int detail)
    : head_(head), targets_(targets), detail_(detail), headBone_(skeleton.Find("Head")) {}

std::vector<Primitive> FaceBuilder::Build() const {
    const int n = static_cast<int>(targets_.size());
    // lines gathers the lashes, brows and nose dot, which share one material and one texture.
    Primitive white(EyeWhiteMaterial, n), iris(EyeIrisMaterial, n), lines(FaceLineMaterial, n);
    Primitive mouth(MouthMaterial, n), cheek(CheekMaterial, n);
    AddEyes(white, iris, lines);
    AddBrows(lines);
    AddMouth(mouth);
    AddDetails(lines, cheek);
    std::vector<Primitive> out;
    out.push_back(std::move(white));
    out.push_back(std::move(iris));
    out.push_back(std::move(lines));
    out.push_back(std::move(mouth));
    out.push_back(std::move(cheek));
    return out;
}

void FaceBuilder::AddEyes(Primitive& white, Primitive& iris, Primitive& lines) const {
    // The callbacks capture this local by reference, so it has to stay alive until the last
    // AddGrid call of the method.
    const FaceShape neutral;
    const HeadShape& head = head_;
    const auto& targets = targets_;
    for (int side = 0; side < 2; ++side) {
        const float sx = SideSign(side);
        const float cx = EyeCentreX(side);
        // The opening of the eye; v runs from the lower to the upper lid.
        auto opening = [=, &head](const EyeShape& e, float a, float v, float lift) {
            const float u = 2.0f * a - 1.0f;
            const Lids l = LidsAt(e, u);
            const float x = cx + sx * u * eyeHalfWidth;
            const float y = P::eyeY + l.lower + (l.upper - l.lower) * v;
            return head.Front(x, y, lift);
        };
        const int headBone = headBone_;

        // One Grid serves all four layers of an eye. outward carries over between them, while
        // surface, uv and morph must be replaced before each AddGrid.
        Grid g;
        g.segmentsU = 16 * detail_;
        g.segmentsV = 6 * detail_;
        g.outward = [&head](float, float, const glm::vec3& p) { return Facing(head, p); };
        g.skin = [headBone](const glm::vec3&) { return Single(headBone); };

        g.surface = [=, &neutral](float a, float v) { return opening(neutral.eyes[At(side)], a, v, whiteLift); };
        g.uv = [](float a, float v) { return glm::vec2(a, 1.0f - v); };
        g.morph = [=, &targets](int t, float a, float v) {
            return opening(targets[At(t)].shape.eyes[At(side)], a, v, whiteLift);
        };
        white.AddGrid(g);

        // The iris covers the same opening, so the lids clip it; its picture is placed by position.
        const float irisX = cx;
        const float irisY = P::eyeY + 0.002f;
        g.surface = [=, &neutral](float a, float v) { return opening(neutral.eyes[At(side)], a, v, irisLift); };
        // Texture coordinates come from the neutral shape only, so the picture is squeezed along
        // with the vertices when the lids move. A point 0.018 to the +X side of irisX gets 0.5 +
        // 0.45 = 0.95. The X offset is not mirrored by side, so both eyes show the picture the
        // same way round.
        g.uv = [=, &neutral](float a, float v) {
            const glm::vec3 p = opening(neutral.eyes[At(side)], a, v, 0.0f);
            return glm::vec2(0.5f + 0.45f * (p.x - irisX) / irisRadiusX, 0.5f - 0.45f * (p.y - irisY) / irisRadiusY);
        };
        g.morph = [=, &targets](int t, float a, float v) {
            return opening(targets[At(t)].shape.eyes[At(side)], a, v, irisLift);
        };
        iris.AddGrid(g);

        // Upper lash line with a small flick at the outer corner.
        auto lash = [=, &head](const EyeShape& e, float a, float v) {
            // Covers u from -1.06 to 1.12, slightly beyond both eye corners.
            const float u = -1.06f + 2.18f * a;
            const Lids l = LidsAt(e, u);
            const float k = u / 1.12f;
            const float shut = std::max(e.close, e.happy);
            // About 0.005 thick at u = 0 and 0.0008 at the outer tip, and 40 percent thinner when
            // the eye is shut. The max keeps rounding at the tip from putting a negative number
            // under the root.
            const float thickness =
                (0.0042f * std::sqrt(std::max(0.0f, 1.0f - k * k)) + 0.0008f) * (1.0f - 0.4f * shut);
            // Starts at u = 0.85 and reaches 0.27 * 0.012 = 0.00324 at the tip.
            const float flick = u > 0.85f ? (u - 0.85f) * 0.012f : 0.0f;
            const float x = cx + sx * u * eyeHalfWidth;
            // Begins 0.0012 below the lid edge so that the lash overlaps the eye. Being tied to
            // l.upper, it follows the lid through every morph.
            const float y = P::eyeY + l.upper - 0.0012f + v * thickness + flick;
            return head.Front(x, y, lashLift);
        };
        g.segmentsU = 20 * detail_;
        g.segmentsV = 2 * detail_;
        g.surface = [=, &neutral](float a, float v) { return lash(neutral.eyes[At(side)], a, v); };
        // Lashes use the left half of the lines texture; the brows use the right half.
        g.uv = [](float a, float v) { return glm::vec2(0.5f * a, 1.0f - v); };
        g.morph = [=, &targets](int t, float a, float v) { return lash(targets[At(t)].shape.eyes[At(side)], a, v); };
        g.skin = [headBone](const glm::vec3&) { return Single(headBone); };
        lines.AddGrid(g);

        // A short lower lash towards the outer corner.
        auto lowerLash = [=, &head](const EyeShape& e, float a, float v) {
            // Spans u from 0.25 to 1.05. The sine tapers the thickness to nothing at both ends,
            // and v grows downwards from the lid, opposite to the upper lash.
            const float u = 0.25f + 0.8f * a;
            const Lids l = LidsAt(e, u);
            const float thickness = 0.0013f * std::sin(pi * a);
            const float x = cx + sx * u * eyeHalfWidth;
            const float y = P::eyeY + l.lower - 0.0002f - v * thickness;
            return head.Front(x, y, lashLift);
        };
        g.segmentsU = 10 * detail_;
        g.segmentsV = 1 * detail_;
        g.surface = [=, &neutral](float a, float v) { return lowerLash(neutral.eyes[At(side)], a, v); };
        g.uv = [](float a, float v) { return glm::vec2(0.5f * a, 0.5f + 0.5f * v); };
        g.morph = [=, &targets](int t, float a, float v) {
            return lowerLash(targets[At(t)].shape.eyes[At(side)], a, v);
        };
        lines.AddGrid(g);
    }
}

void FaceBuilder::AddBrows(Primitive& lines) const {
    const FaceShape neutral;
    const HeadShape& head = head_;
    const auto& targets = targets_;
    const int headBone = headBone_;
    for (int side = 0; side < 2; ++side) {
        const float sx = SideSign(side);
        const float cx = EyeCentreX(side);
        auto brow = [=, &head](const BrowShape& b, float a, float v) {
            const float u = 2.0f * a - 1.0f; // -1 at the inner end
            const float inner = 0.5f * (1.0f - u), outer = 0.5f * (1.0f + u);
            // The eighth power keeps the thickness almost full along the brow and rounds off only
            // the tips: 0.998 at u = 0.5, about 0.75 at u = 0.9.
            const float ends = std::sqrt(std::max(0.0f, 1.0f - std::pow(u, 8.0f)));
            const float thickness = 0.0036f * (1.0f - 0.45f * outer) * ends;
            // Subtracting sx * innerDx moves the inner end towards the nose on either side, fading
            // to nothing at the outer end.
            const float x = cx + sx * (0.001f + 0.025f * u) - sx * b.innerDx * inner;
            // innerDy and outerDy tilt the brow by moving its ends separately; the last term
            // centres the thickness on the resulting line.
            const float y = browY + b.dy + 0.004f * (1.0f - u * u) - 0.002f * u + b.innerDy * inner +
                            b.outerDy * outer + (v - 0.5f) * thickness;
            return head.Front(x, y, browLift);
        };
        Grid g;
        g.segmentsU = 14 * detail_;
        g.segmentsV = 2 * detail_;
        g.outward = [&head](float, float, const glm::vec3& p) { return Facing(head, p); };
        g.skin = [headBone](const glm::vec3&) { return Single(headBone); };
        g.surface = [=, &neutral](float a, float v) { return brow(neutral.brows[At(side)], a, v); };
        g.uv = [](float a, float v) { return glm::vec2(0.5f + 0.5f * a, 1.0f - v); };
        g.morph = [=, &targets](int t, float a, float v) { return brow(targets[At(t)].shape.brows[At(side)], a, v); };
        lines.AddGrid(g);
    }
}

void FaceBuilder::AddMouth(Primitive& mouthPrim) const {
    const FaceShape neutral;
    const HeadShape& head = head_;
    const auto& targets = targets_;
    const int headBone = headBone_;
    // Polar grid: u goes around, v from the centre to the outline.
    auto mouth = [&head](const MouthShape& m, float a, float r) {
        const float phi = 2.0f * pi * a;
        const float c = std::cos(phi), s = std::sin(phi);
        const float x = m.halfWidth * r * c;
        // top and bottom shape the two halves separately and agree where s = 0, so the outline has
        // no step at the corners. The curve term grows with the square of the distance from the
        // middle, lifting the corners by the full curve and the centre by nothing.
        const float y = P::mouthY + m.dy + (s > 0.0f ? m.top : m.bottom) * r * s + m.curve * (r * c) * (r * c);
        return head.Front(x, y, mouthLift);
    };
    Grid g;
    g.segmentsU = 28 * detail_;
    g.segmentsV = 6 * detail_;
    // Column a = 1 lands on the same points as a = 0, since phi has gone full circle.
    g.wrapU = true;
    g.outward = [&head](float, float, const glm::vec3& p) { return Facing(head, p); };
    g.skin = [headBone](const glm::vec3&) { return Single(headBone); };
    g.surface = [=, &neutral](float a, float r) { return mouth(neutral.mouth, a, r); };
    // Mapped from the unit disc rather than from positions, so the picture stretches with the
    // mouth outline.
    g.uv = [](float a, float r) {
        const float phi = 2.0f * pi * a;
        return glm::vec2(0.5f + 0.5f * r * std::cos(phi), 0.5f - 0.5f * r * std::sin(phi));
    };
    g.morph = [=, &targets](int t, float a, float r) { return mouth(targets[At(t)].shape.mouth, a, r); };
    mouthPrim.AddGrid(g);
}

void FaceBuilder::AddDetails(Primitive& lines, Primitive& cheek) const {
    const HeadShape& head = head_;
    const int headBone = headBone_;
    auto ellipse = [&head](glm::vec2 centre, glm::vec2 radii, float lift) {
        // centre, radii and lift are captured by value because the returned callback is used after
        // ellipse has returned; only the head is a reference.
        return [=, &head](float a, float r) {
            const float phi = 2.0f * pi * a;
            return head.Front(centre.x + radii.x * r * std::cos(phi), centre.y + radii.y * r * std::sin(phi), lift);
        };
    };
    Grid g;
    g.wrapU = true;
    g.outward = [&head](float, float, const glm::vec3& p) { return Facing(head, p); };
    g.skin = [headBone](const glm::vec3&) { return Single(headBone); };

    g.segmentsU = 10 * detail_;
    g.segmentsV = 1 * detail_;
    g.surface = ellipse({0.0f, 1.307f}, {0.0022f, 0.0014f}, 0.0012f);
    // A single texture point for the whole nose dot gives it one flat colour, taken from the lash
    // half.
    g.uv = [](float, float) { return glm::vec2(0.25f, 0.5f); };
    lines.AddGrid(g);

    // The cheeks reuse the wrap, outward and skin settings made above. Their shape does not depend
    // on a FaceShape.
    for (int side = 0; side < 2; ++side) {
        g.segmentsU = 14 * detail_;
        g.segmentsV = 3 * detail_;
        g.surface = ellipse({SideSign(side) * 0.078f, 1.318f}, {0.018f, 0.0095f}, cheekLift);
        g.uv = [](float a, float r) {
            const float phi = 2.0f * pi * a;
            return glm::vec2(0.5f + 0.5f * r * std::cos(phi), 0.5f - 0.5f * r * std::sin(phi));
        };
        cheek.AddGrid(g);
    }
}

} // namespace SampleAvatar

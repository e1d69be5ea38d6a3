/*
 * Projects a posed rig flat onto a canvas, without perspective. DrawFigure lays down the ground
 * line, then walks the segment table once per body side, from back to front, resolving both ends
 * of each segment to root space before drawing. Working in root space keeps the figure at its
 * ground point wherever the root stands in the world.
 */
#include "Figure.h"

#include <variant>

namespace PreviewPose {

using B = Engine::HumanBodyBones;

namespace {

using Point = std::variant<B, PreviewRig::Tip>;
// Widths are in pixels at 120 pixels per metre and grow with the scale: a 6 drawn at 240 becomes
// 12.
struct Segment {
    Point a, b;
    int side; // -1 left, 0 centre, 1 right
    float width;
};

const Segment segments[] = {
    {B::Hips, B::Spine, 0, 7},
    {B::Spine, B::Chest, 0, 8},
    {B::Chest, B::UpperChest, 0, 9},
    {B::UpperChest, B::Neck, 0, 6},
    {B::Neck, B::Head, 0, 5},
    {B::Head, PreviewRig::HeadTop, 0, 14},
    {B::Head, PreviewRig::Nose, 0, 3},
    {B::UpperChest, B::LeftShoulder, -1, 5},
    {B::LeftShoulder, B::LeftUpperArm, -1, 5},
    {B::LeftUpperArm, B::LeftLowerArm, -1, 5},
    {B::LeftLowerArm, B::LeftHand, -1, 4},
    {B::LeftHand, PreviewRig::LeftHandTip, -1, 6},
    {B::UpperChest, B::RightShoulder, 1, 5},
    {B::RightShoulder, B::RightUpperArm, 1, 5},
    {B::RightUpperArm, B::RightLowerArm, 1, 5},
    {B::RightLowerArm, B::RightHand, 1, 4},
    {B::RightHand, PreviewRig::RightHandTip, 1, 6},
    {B::Hips, B::LeftUpperLeg, -1, 6},
    {B::LeftUpperLeg, B::LeftLowerLeg, -1, 6},
    {B::LeftLowerLeg, B::LeftFoot, -1, 5},
    {B::LeftFoot, B::LeftToes, -1, 5},
    {B::LeftToes, PreviewRig::LeftToeTip, -1, 4},
    {B::Hips, B::RightUpperLeg, 1, 6},
    {B::RightUpperLeg, B::RightLowerLeg, 1, 6},
    {B::RightLowerLeg, B::RightFoot, 1, 5},
    {B::RightFoot, B::RightToes, 1, 5},
    {B::RightToes, PreviewRig::RightToeTip, 1, 4},
};

} // namespace

void DrawFigure(Canvas& canvas, const PreviewRig& rig, View view, glm::vec2 ground, float scale) {
    canvas.Line({ground.x - 0.6f * scale, ground.y}, {ground.x + 0.6f * scale, ground.y}, 1.5f, {0.55f, 0.55f, 0.5f});
    auto& root = rig.root->GetTransform();
    auto position = [&](const Point& p, glm::vec3& out) {
        if (auto* tip = std::get_if<PreviewRig::Tip>(&p)) {
            out = rig.TipPosition(*tip);
            return true;
        }
        Engine::Transform* t = rig.Bone(std::get<B>(p));
        // A bone the rig lacks drops each segment that touches it, leaving a gap. Without
        // UpperChest, for example, the links to Chest, Neck and both shoulders are not drawn.
        if (!t) return false;
        out = root.InverseTransformPoint(t->Position());
        return true;
    };
    auto project = [&](glm::vec3 p) {
        // The figure's left is at negative x, so negating x puts it on the picture's right in the
        // front view. The side view uses z, with forward to the right. Rows count downward, hence
        // the subtraction of y: a point 0.5 m up at scale 128 lands 64 pixels above the ground.
        float x = view == View::Front ? -p.x : p.z;
        return glm::vec2(ground.x + x * scale, ground.y - p.y * scale);
    };
    // Seen from the right, the left limbs are behind.
    const int order[] = {view == View::Side ? -1 : 0, view == View::Side ? 0 : -1, 1};
    // There is no depth buffer, so this order alone decides what covers what. The front view draws
    // the trunk first and the limbs over it.
    for (int side : order)
        for (const Segment& s : segments) {
            if (s.side != side) continue;
            glm::vec3 a, b;
            if (!position(s.a, a) || !position(s.b, b)) continue;
            glm::vec3 colour = side < 0   ? glm::vec3(0.2f, 0.35f, 0.85f)
                               : side > 0 ? glm::vec3(0.85f, 0.25f, 0.2f)
                                          : glm::vec3(0.2f, 0.2f, 0.2f);
            // Fades the far limbs 45% toward white, so they can be told from the near ones where
            // they cross.
            if (view == View::Side && side < 0) colour = glm::mix(colour, glm::vec3(1), 0.45f);
            canvas.Line(project(a), project(b), s.width * scale / 120.0f, colour);
        }
}

} // namespace PreviewPose

// Draws the states of an animator controller as stick-figure contact sheets, front and side,
// and prints per-state measurements (feet against the ground, hands against the shoulders,
// hips height), so clips can be judged by eye and by number without the renderer.
//
//   preview-pose --controller Assets/Animation/Stage.controller.json --out out/poses
//                [--states WAIT00,JUMP00] [--frames 6] [--times 0.1,0.5] [--zoom 2] [--across]
//                [--vrm avatar.vrm] [--rotators] [--render avatar.vrm [--close]]
//
// --vrm poses a VRM's bones as a stick figure; --render draws the avatar with the renderer.
//
//   preview-pose --montage sheet.png COLUMNS frame_000010.png frame_000020.png ...
//
// lays pictures such as the runner's frame dumps side by side.

#include "AvatarShots.h"
#include "Canvas.h"
#include "Figure.h"
#include "PreviewRig.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Animation/AnimatorController.h"
#include "Engine/Animation/StateMachineBehaviourRegistry.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Math.h"
#include "Engine/Rendering/Image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace PreviewPose;
using B = Engine::HumanBodyBones;

namespace {

struct Options {
    std::filesystem::path controller = "Assets/Animation/Stage.controller.json";
    std::filesystem::path out = "out/poses";
    std::filesystem::path vrm;
    std::vector<std::string> states;
    int frames = 6;
    // Pull head and spine toward upright after the pose, as the stage's head and spine
    // rotators do while the host sends no head rotation (shares 0.6 and 0.4).
    bool rotators = false;
    std::vector<float> times; // seconds into the state; default: evenly over its clip
    float zoom = 1;
    bool across = false;          // states side by side in the sheet instead of one below the other
    std::filesystem::path render; // a VRM avatar to render instead of the stick figure
    bool close = false;           // rendered: cameras nearer, for poses that stay on the ground
};

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

struct Measure {
    float minFoot = 1e9f, maxFoot = -1e9f; // lowest contact height above rest, per frame: min and max
    float minHandDrop = 1e9f;              // shoulder height minus hand height, lowest over frames
    float minHips = 1e9f, maxHips = -1e9f;
};

struct Rest {
    float foot[4];
    float hipsY;
};

const B feet[4] = {B::LeftFoot, B::RightFoot, B::LeftToes, B::RightToes};

void Measure1(const PreviewRig& rig, const Rest& rest, Measure& m) {
    auto& root = rig.root->GetTransform();
    auto y = [&](B b) { return rig.Bone(b) ? root.InverseTransformPoint(rig.Bone(b)->Position()).y : 0.0f; };
    float low = 1e9f;
    for (int i = 0; i < 4; ++i)
        if (rig.Bone(feet[i])) low = std::min(low, y(feet[i]) - rest.foot[i]);
    m.minFoot = std::min(m.minFoot, low);
    m.maxFoot = std::max(m.maxFoot, low);
    m.minHandDrop =
        std::min({m.minHandDrop, y(B::LeftUpperArm) - y(B::LeftHand), y(B::RightUpperArm) - y(B::RightHand)});
    m.minHips = std::min(m.minHips, y(B::Hips) - rest.hipsY);
    m.maxHips = std::max(m.maxHips, y(B::Hips) - rest.hipsY);
}

} // namespace

// Lays pictures (PNG or JPEG, e.g. the runner's frame dumps) side by side, `columns` a row.
int Montage(const std::string& out, const std::vector<std::string>& files, int columns) {
    std::vector<Canvas> pictures;
    int cellW = 0, cellH = 0;
    for (const auto& file : files) {
        Engine::Image image = Engine::ReadImageFile(file);
        pictures.push_back(Canvas::FromRgba(image.width, image.height, image.rgba));
        pictures.back().Text(4, 4, std::filesystem::path(file).stem().string(), {0, 0, 0});
        cellW = std::max(cellW, image.width);
        cellH = std::max(cellH, image.height);
    }
    int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    Canvas sheet(cellW * std::min(columns, static_cast<int>(pictures.size())), cellH * rows, {1, 1, 1});
    for (std::size_t i = 0; i < pictures.size(); ++i)
        sheet.Paste(pictures[i], cellW * static_cast<int>(i % static_cast<std::size_t>(columns)),
                    cellH * static_cast<int>(i / static_cast<std::size_t>(columns)));
    sheet.WritePng(out);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--montage") {
        // preview-pose --montage OUT.png COLUMNS IN.png...
        try {
            return Montage(argv[2], std::vector<std::string>(argv + 4, argv + argc), std::max(1, std::atoi(argv[3])));
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--controller") o.controller = next();
        else if (a == "--out") o.out = next();
        else if (a == "--vrm") o.vrm = next();
        else if (a == "--states") o.states = Split(next());
        else if (a == "--rotators") o.rotators = true;
        else if (a == "--across") o.across = true;
        else if (a == "--render") o.render = next();
        else if (a == "--close") o.close = true;
        else if (a == "--zoom") o.zoom = std::clamp(std::stof(next()), 0.25f, 4.0f);
        else if (a == "--times")
            for (const auto& t : Split(next())) o.times.push_back(std::stof(t));
        else if (a == "--frames") o.frames = std::max(1, std::stoi(next()));
        else {
            std::cerr << "unknown argument " << a << "\n";
            return 2;
        }
    }
    try {
        // A still pose needs none of the states' behaviours.
        auto controller = Engine::AnimatorController::Load(o.controller, Engine::StateMachineBehaviourRegistry{});
        const auto& layer = controller->Layers()[0];
        if (o.states.empty())
            for (const auto& s : layer.states) o.states.push_back(s.name);
        std::filesystem::create_directories(o.out);

        auto zoomed = [&](float v) { return static_cast<int>(v * o.zoom); };
        const int viewH = zoomed(300), frontW = zoomed(170), sideW = zoomed(o.render.empty() ? 130.0f : 170.0f),
                  cellW = frontW + sideW, labelH = 16;
        const float scale = 128.0f * o.zoom;
        std::unique_ptr<AvatarShots> shots;
        if (!o.render.empty()) shots = std::make_unique<AvatarShots>(o.render, frontW, viewH, o.close ? 3.2f : 4.6f);
        std::vector<Canvas> rows;
        for (const std::string& name : o.states) {
            int index = layer.FindState(name);
            if (index < 0) {
                std::cerr << "no state " << name << "\n";
                return 1;
            }
            const auto& state = layer.states[static_cast<std::size_t>(index)];
            Engine::Runtime runtime;
            PreviewRig rig = o.vrm.empty() ? PreviewRig::BuiltIn(runtime) : PreviewRig::FromVrm(runtime, o.vrm);
            float figureScale = scale * 0.84f / rig.hipsHeight;
            Rest rest{};
            auto& root = rig.root->GetTransform();
            for (int i = 0; i < 4; ++i)
                if (rig.Bone(feet[i])) rest.foot[i] = root.InverseTransformPoint(rig.Bone(feet[i])->Position()).y;
            rest.hipsY = root.InverseTransformPoint(rig.Bone(B::Hips)->Position()).y;

            Engine::Animator* figure = nullptr;
            if (!shots) {
                figure = &rig.root->AddComponent<Engine::Animator>();
                figure->SetHumanoid(rig.bones);
            }
            Engine::Animator& animator = shots ? shots->Animator() : *figure;
            animator.SetController(controller);
            animator.CrossFadeInFixedTime(name, 0);
            animator.Step(0);

            float length = std::max(0.01f, state.Length() / std::max(0.01f, state.speed));
            std::vector<float> times;
            for (int k = 0; k < o.frames; ++k)
                times.push_back(state.loop ? length * static_cast<float>(k) / static_cast<float>(o.frames)
                                           : length * static_cast<float>(k) /
                                                 static_cast<float>(o.frames - 1 > 0 ? o.frames - 1 : 1));
            if (!state.loop) {
                times.push_back(length + 0.35f);
                times.push_back(length + 1.0f);
            }
            if (!o.times.empty()) times = o.times;
            Canvas row(cellW * static_cast<int>(times.size()), viewH + labelH, {1, 1, 1});
            row.Text(4, 3, name + (state.loop ? "  (loop)" : "  (once)"), {0, 0, 0});
            Measure m;
            float now = 0;
            for (std::size_t k = 0; k < times.size(); ++k) {
                // Small steps, so transitions and fades play as in the stage.
                while (now + 1e-4f < times[k]) {
                    float dt = std::min(1.0f / 60, times[k] - now);
                    animator.Step(dt);
                    if (o.rotators)
                        for (auto [bone, share] : {std::pair{B::Head, 0.6f}, std::pair{B::Spine, 0.4f}})
                            if (auto* t = animator.GetBoneTransform(bone))
                                t->SetRotation(Engine::Math::Nlerp(t->Rotation(), Engine::IdentityQuaternion(), share));
                    now += dt;
                }
                if (!shots && times[k] <= length + 1e-3f) Measure1(rig, rest, m);
                Canvas cell(cellW, viewH, k % 2 ? glm::vec3(0.97f, 0.97f, 0.95f) : glm::vec3(0.93f, 0.94f, 0.96f));
                if (shots) {
                    Canvas front(frontW, viewH, {1, 1, 1}), side(sideW, viewH, {1, 1, 1});
                    shots->Shoot(front, side);
                    cell.Paste(front, 0, 0);
                    cell.Paste(side, frontW, 0);
                } else {
                    DrawFigure(cell, rig, View::Front, {frontW / 2.0f, viewH - 12.0f}, figureScale);
                    DrawFigure(cell, rig, View::Side, {frontW + sideW / 2.0f, viewH - 12.0f}, figureScale);
                }
                char label[64];
                std::snprintf(label, sizeof label, "%.2fs %s", times[k],
                              animator.GetCurrentAnimatorStateInfo(0).ShortName().c_str());
                cell.Text(4, viewH - 10, label, {0.3f, 0.3f, 0.3f});
                row.Paste(cell, cellW * static_cast<int>(k), labelH);
            }
            row.WritePng((o.out / (name + ".png")).string());
            if (!shots) // the figure's measurements; a rendered avatar is judged by eye
                std::printf("%-10s feet %+.3f..%+.3f m  hand below shoulder >= %+.3f m  hips %+.3f..%+.3f m\n",
                            name.c_str(), m.minFoot, m.maxFoot, m.minHandDrop, m.minHips, m.maxHips);
            rows.push_back(std::move(row));
        }
        int width = 0, height = 0;
        for (const auto& r : rows) {
            width = o.across ? width + r.Width() : std::max(width, r.Width());
            height = o.across ? std::max(height, r.Height()) : height + r.Height();
        }
        Canvas sheet(width, height, {1, 1, 1});
        int at = 0;
        for (const auto& r : rows) {
            sheet.Paste(r, o.across ? at : 0, o.across ? 0 : at);
            at += o.across ? r.Width() : r.Height();
        }
        sheet.WritePng((o.out / "sheet.png").string());
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

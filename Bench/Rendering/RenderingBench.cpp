// Frame cost of an avatar-sized scene at the stage's 720x1280, per quality level, against a
// frame that only clears (the baseline, measured in the same run). Ratios print at the end.
#include "Engine/Core/Runtime.h"
#include "Engine/Math/Math.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Light.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/QualitySettings.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace Engine;

// A closed tube standing at the origin, rings weighted to a chain of bones, like a body.
std::shared_ptr<Mesh> Tube(int rings, int segments, float radius, float height, int bones, int shapes) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> p, n;
    std::vector<glm::u16vec4> joints;
    std::vector<Vector4> weights;
    for (int r = 0; r < rings; ++r) {
        // Runs from exactly 0 at the bottom ring to 1 at the top, which needs at least two rings,
        // just as the line below and the bind poses need at least two bones.
        float t = static_cast<float>(r) / static_cast<float>(rings - 1);
        float bone = t * static_cast<float>(bones - 1);
        // Splits the fractional bone position into two neighbours and a blend. With 200 rings and
        // 120 bones, ring 100 gives 100 * 119 / 199 = 59.8, so bones 59 and 60 get weights 0.2 and
        // 0.8. The top ring lands on bone 119, where the clamp keeps b1 from naming a bone that
        // does not exist.
        auto b0 = static_cast<std::uint16_t>(bone);
        auto b1 = static_cast<std::uint16_t>(std::min(bones - 1, b0 + 1));
        float w = bone - static_cast<float>(b0);
        for (int s = 0; s < segments; ++s) {
            float a = 6.2831853f * static_cast<float>(s) / static_cast<float>(segments);
            n.push_back({std::cos(a), 0, std::sin(a)});
            p.push_back({radius * std::cos(a), t * height, radius * std::sin(a)});
            joints.push_back({b0, b1, 0, 0});
            weights.push_back({1 - w, w, 0, 0});
        }
    }
    std::vector<std::uint32_t> idx;
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            auto a = static_cast<std::uint32_t>(r * segments + s);
            // The modulo joins the last segment back to the first, so the seam needs no doubled
            // vertices.
            auto b = static_cast<std::uint32_t>(r * segments + (s + 1) % segments);
            auto c = a + static_cast<std::uint32_t>(segments), d = b + static_cast<std::uint32_t>(segments);
            idx.insert(idx.end(), {a, c, d, a, d, b});
        }
    mesh->SetPositions(p);
    mesh->SetNormals(n);
    mesh->SetUv(std::vector<Vector2>(p.size(), Vector2(0.5f)));
    mesh->SetBoneWeights(joints, weights);
    std::vector<Matrix4> bindPoses;
    // Each bind pose undoes its bone's rest height, so the skinned tube at rest keeps the shape of
    // its vertices. This holds only while the bones are spaced as they are here, height / (bones -
    // 1) apart.
    for (int b = 0; b < bones; ++b)
        bindPoses.push_back(glm::translate(
            Matrix4(1.0f), Vector3(0, -height * static_cast<float>(b) / static_cast<float>(bones - 1), 0)));
    mesh->SetBindPoses(bindPoses);
    // Eight material slots, as an avatar has.
    std::size_t slice = idx.size() / 24 * 3;
    for (int k = 0; k < 8; ++k) {
        std::size_t begin = static_cast<std::size_t>(k) * slice, end = k == 7 ? idx.size() : begin + slice;
        mesh->AddSubMesh(std::span<const std::uint32_t>(idx.data() + begin, end - begin));
    }
    for (int s = 0; s < shapes; ++s) {
        // Deltas cover every vertex, zero outside the face. Vertices were pushed from the bottom
        // ring up, so the last eighth is the top: 5000 of 40000 here.
        std::vector<Vector3> d(p.size(), Vector3(0));
        // Each shape moves the top eighth (the face).
        for (std::size_t v = p.size() * 7 / 8; v < p.size(); ++v) d[v] = n[v] * 0.01f;
        mesh->AddBlendShape({"shape" + std::to_string(s), d, {}});
    }
    return mesh;
}

struct Stage {
    std::unique_ptr<Runtime> runtime;
    // Stays null in a stage built without the avatar; otherwise it points into the runtime's scene
    // and must not outlive it.
    SkinnedMeshRenderer* body = nullptr;
    std::shared_ptr<RenderTexture> target;

    Stage(GraphicsDevice& device, int quality, bool withAvatar) {
        runtime = std::make_unique<Runtime>();
        RenderSystem::Install(*runtime, device);
        QualitySettings::Of(*runtime).SetQualityLevel(quality, true);
        SceneObject& cam = runtime->CreateObject("Camera");
        cam.GetTransform().SetPosition({0, 0.9f, 2.2f});
        cam.GetTransform().SetRotation(Math::LookRotation({0, 0, -1}));
        Camera& camera = cam.AddComponent<Camera>();
        target = std::make_shared<RenderTexture>(720, 1280);
        camera.SetTargetTexture(target);
        runtime->CreateObject("Light").AddComponent<Light>();
        // Camera, target and light already exist here, so the baseline differs from the avatar
        // stages only by what follows.
        if (!withAvatar) return;
        SceneObject& avatar = runtime->CreateObject("Avatar");
        body = &avatar.AddComponent<SkinnedMeshRenderer>();
        // The height 1.7 and the 120 bones are repeated in the bone chain below and must change
        // together with it.
        body->SetMesh(Tube(200, 200, 0.3f, 1.7f, 120, 50));
        std::vector<std::shared_ptr<Material>> materials;
        // One separate material for each of the mesh's eight submeshes.
        for (int k = 0; k < 8; ++k) {
            auto m = std::make_shared<Material>();
            m->SetOutlineWidthMode(OutlineWidthMode::World);
            m->SetFloat("_OutlineWidth", 0.3f);
            materials.push_back(m);
        }
        body->SetMaterials(materials);
        std::vector<Ref<SceneObject>> bones;
        SceneObject* parent = nullptr;
        for (int b = 0; b < 120; ++b) {
            SceneObject& bone = runtime->CreateObject("Bone", parent);
            // The first bone stands at the origin and each later one 1.7 / 119 above its parent,
            // so the last reaches 1.7 and the chain matches the mesh's bind poses.
            bone.GetTransform().SetLocalPosition({0, parent ? 1.7f / 119 : 0, 0});
            // The order of this list is what the joint indices in the mesh refer to.
            bones.emplace_back(bone);
            parent = &bone;
        }
        body->SetBones(bones);
    }

    void Frame() {
        runtime->RunFrame(1.0f / 30);
        glFinish(); // the software rasteriser works deferred; count its work in the frame
    }
};

// Shared by every benchmark, which dereference it unchecked, so main creates it before running
// them.
std::unique_ptr<GraphicsDevice> device;

void BM_ClearOnly(benchmark::State& state) {
    Stage stage(*device, 1, false);
    for (auto _ : state) stage.Frame();
}
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond);

void BM_AvatarFrame(benchmark::State& state) {
    Stage stage(*device, static_cast<int>(state.range(0)), true);
    // An untimed frame first, so that one-off work of the first draw stays out of the figures.
    stage.Frame();
    for (auto _ : state) stage.Frame();
    state.counters["drawCalls"] = static_cast<double>(RenderSystem::LastFrameDrawCalls(*stage.runtime));
}
BENCHMARK(BM_AvatarFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same mesh drawn rigid: what skinning adds.
void BM_AvatarFrameRigid(benchmark::State& state) {
    Stage stage(*device, 0, true);
    // Quality 0 is used here, so the figure to compare with is BM_AvatarFrame/0.
    stage.body->SetBones({});
    stage.Frame();
    for (auto _ : state) stage.Frame();
}
BENCHMARK(BM_AvatarFrameRigid)->Unit(benchmark::kMillisecond);

void BM_AvatarFrameMorphing(benchmark::State& state) {
    Stage stage(*device, 1, true);
    float w = 0;
    for (auto _ : state) {
        // Steps through 1 to 100, then 0, and round again, so the weights differ from the previous
        // frame's in every iteration.
        w = w >= 100 ? 0 : w + 1;
        for (int s = 0; s < 4; ++s) stage.body->SetBlendShapeWeight(s, w);
        stage.Frame();
    }
    // A plain counter: printed as it stands, not divided by iterations or time.
    state.counters["uploads"] = static_cast<double>(stage.body->MorphUploadCount());
}
BENCHMARK(BM_AvatarFrameMorphing)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The time is per iteration in the benchmark's own unit, so the ratios hold only because
        // every benchmark here is registered in milliseconds. A repeated name overwrites its
        // earlier time.
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = times_.find("BM_ClearOnly");
        // When a filter leaves out the baseline there is nothing to divide by, and no ratios are
        // printed.
        if (base == times_.end() || base->second <= 0) return;
        std::printf("\nFrame cost relative to a clear-only frame:\n");
        for (const auto& [name, time] : times_) std::printf("  %-28s %6.2fx\n", name.c_str(), time / base->second);
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    device = GraphicsDevice::CreateHeadless();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each stage is local to its benchmark and gone by now. Without this the device would live on
    // until static destruction, after main returns.
    device.reset();
    benchmark::Shutdown();
    return 0;
}

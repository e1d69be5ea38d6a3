// Cost of the spring-bone step in an avatar-sized scene (160 joints in 20 chains, 10 sphere
// colliders), as a ratio to the same frame with the springs stopped, measured in the same run.

#include "Vrm/SpringBone/VRMSpringBone.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneObject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct Avatar {
    Engine::Runtime runtime;
    std::vector<Vrm::VRMSpringBone*> springs;

    // Builds the scene and then runs it for a while, so each benchmark starts from the same state
    // whichever argument it has.
    Avatar() {
        auto& root = runtime.CreateObject("Avatar");
        auto& head = runtime.CreateObject("Head", &root);
        head.GetTransform().SetLocalPosition({0.0f, 1.5f, 0.0f});
        auto& body = runtime.CreateObject("Body", &root);
        auto& colliders = body.AddComponent<Vrm::VRMSpringBoneColliderGroup>();
        // Ten colliders from height 1.0 to 1.45, just below the head at 1.5 and slightly behind
        // the axis, where the chains hang.
        for (int i = 0; i < 10; ++i) colliders.colliders.push_back({{0.0f, 1.0f + 0.05f * i, -0.05f}, 0.08f});
        auto& secondary = runtime.CreateObject("secondary", &root);
        for (int chain = 0; chain < 20; ++chain) {
            Engine::SceneObject* parent = &head;
            Engine::SceneObject* first = nullptr;
            for (int bone = 0; bone < 8; ++bone) {
                auto& b = runtime.CreateObject("Hair", parent);
                // The chains start side by side, x from 0 to 0.19, above the head; each further
                // joint goes down and back, seven steps making 0.14 and 0.21.
                b.GetTransform().SetLocalPosition(bone == 0 ? Engine::Vector3(0.01f * chain, 0.1f, 0.0f)
                                                            : Engine::Vector3(0.0f, -0.02f, -0.03f));
                if (!first) first = &b;
                parent = &b;
            }
            auto& spring = secondary.AddComponent<Vrm::VRMSpringBone>();
            spring.gravityPower = 1.0f;
            // Only the top joint is listed; the other seven are its descendants.
            spring.rootBones.emplace_back(first);
            spring.colliderGroups.emplace_back(&colliders);
            springs.push_back(&spring);
        }
        // Thirty steps of 1/30 s let one simulated second pass before anything is timed.
        for (int i = 0; i < 30; ++i) runtime.RunFrame(1.0f / 30);
    }
};

void Frame(benchmark::State& state) {
    Avatar avatar;
    bool running = state.range(0) != 0;
    // The components stay in the scene in both cases and are only switched, so the two frames
    // differ in nothing else.
    for (auto* s : avatar.springs) s->SetEnabled(running);
    for (auto _ : state) avatar.runtime.RunFrame(1.0f / 30);
}
// The argument name makes the run names Frame/springs:0 and Frame/springs:1, which main looks up
// literally.
BENCHMARK(Frame)->ArgName("springs")->Arg(0)->Arg(1);

// Keeps the per-iteration times so the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Skips aggregate rows such as means, and runs without iterations, which would divide by
        // zero. With repetitions the last one is kept.
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                perIteration[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto baseline = reporter.perIteration.find("Frame/springs:0");
    auto springs = reporter.perIteration.find("Frame/springs:1");
    // Both runs must be present, so a filter that drops either prints no ratio. The unit cancels
    // out: 0.3 ms against 0.2 ms prints 1.50.
    if (baseline != reporter.perIteration.end() && springs != reporter.perIteration.end() && baseline->second > 0)
        std::printf("frame with 160 spring joints / frame with springs stopped: %.2f\n",
                    springs->second / baseline->second);
    benchmark::Shutdown();
    return 0;
}

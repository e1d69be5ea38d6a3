#pragma once

#include "Vrm/Build/AvatarTextures.h"
#include "Vrm/Build/BuiltAssets.h"

#include "Engine/Core/Ref.h"
#include "Engine/Rendering/Renderer.h"

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace Engine {
class Runtime;
class SceneObject;
class Texture2D;
} // namespace Engine

namespace Vrm {
struct VrmDocument;
}

namespace Vrm::Build {

class CpuStage;

// Turns a parsed document into engine objects. The CPU work (image decoding, mesh assembly)
// runs on the runtime's worker pool from Start on; the main thread then makes the objects in
// steps, each stopping once its time budget is spent, in this order: node objects (under an
// inactive root), meshes uploading, materials, components, the renderers' first draws off
// screen. With an upload thread the textures are made at the start from the images' headers and
// that thread writes each picture as its decode ends, alongside those steps, and the materials
// and components (whose programs then link on that thread) need only the meshes assembled, not
// uploaded; without one, textures are written a strip of rows at a time as their images arrive,
// before the materials. The root becomes active when everything is in place.
class AvatarBuild {
public:
    AvatarBuild(Engine::Runtime& runtime, std::shared_ptr<const VrmDocument> document);
    ~AvatarBuild();
    AvatarBuild(const AvatarBuild&) = delete;
    AvatarBuild& operator=(const AvatarBuild&) = delete;

    void Start();
    // Main thread. True once the avatar is complete. Throws (Vrm::ImportError for the file's
    // faults) when the build cannot go on; Release then frees what was made.
    bool Step(std::chrono::nanoseconds budget);

    Engine::SceneObject* Root() const;
    void ShowMeshes();
    void Release();

    std::chrono::nanoseconds WorkerTime() const;

private:
    enum class Phase { Nodes, Uploads, Materials, Components, Programs, Pixels, Done };

    bool StepNodes(std::chrono::steady_clock::time_point deadline);
    void MakeMaterials();
    bool StepMeshes(std::chrono::steady_clock::time_point deadline);
    void MakeComponents();
    // The first draws of the built renderers, a piece at a time (GL data prepared, programs
    // compiled, submeshes drawn off screen), so that the frame the avatar is first drawn in
    // compiles nothing.
    bool StepPrograms(std::chrono::steady_clock::time_point deadline);

    Engine::Runtime& runtime_;
    std::shared_ptr<const VrmDocument> document_;
    std::shared_ptr<CpuStage> cpu_;
    BuiltAssets assets_;
    AvatarTextures textures_;
    Phase phase_ = Phase::Nodes;
    std::vector<int> nodeOrder_; // parents before children
    std::size_t cursor_ = 0;
    std::vector<Engine::Ref<Engine::Renderer>> programsToCompile_;
    std::size_t warmUpCursor_ = 0;
    std::chrono::steady_clock::time_point stepStart_;
    bool spread_ = true; // the step is a frame's part, not a repeatable run's whole build
    std::vector<bool> meshTaken_;
    std::deque<std::size_t> meshUploads_; // slots whose upload goes on, in parts
    bool device_ = false;                 // a graphics device is current: upload now
    bool background_ = false;             // its upload thread writes the textures
    bool rootMade_ = false;
};

} // namespace Vrm::Build

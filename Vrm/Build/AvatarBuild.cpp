#include "Vrm/Build/AvatarBuild.h"

#include "Engine/Platform/BackgroundFrees.h"
#include "Engine/Platform/WorkerPool.h"
#include "Vrm/Build/AvatarComponents.h"
#include "Vrm/Build/CpuStage.h"
#include "Vrm/Build/StepBudget.h"
#include "Vrm/MToonMaterial.h"
#include "Vrm/Parse/ImportError.h"
#include "Vrm/Parse/VrmDocument.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/RenderSystem.h"
#include "Engine/Rendering/Renderer.h"
#include "Engine/Rendering/Texture2D.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace Vrm::Build {

namespace {

using Clock = std::chrono::steady_clock;

// A budget this long is a repeatable run's whole build, which time must not split.
constexpr std::chrono::seconds WholeBuildBudget(60);

} // namespace

AvatarBuild::AvatarBuild(Engine::Runtime& runtime, std::shared_ptr<const VrmDocument> document)
    : runtime_(runtime), document_(document), textures_(runtime, std::move(document), assets_) {}

AvatarBuild::~AvatarBuild() { Release(); }

void AvatarBuild::Start() {
    const VrmDocument& doc = *document_;
    device_ = Engine::GraphicsDevice::Current() != nullptr;
    if (!device_) Engine::Log::Warning("no graphics device is current: the avatar is built without textures");
    // Started now, the upload thread has its context by the time the first picture is decoded.
    background_ = device_ && Engine::Texture2D::UploadsInBackground();

    std::vector<CpuStage::ImageJob> images = textures_.Plan(device_);
    for (const VrmNode& node : doc.nodes) {
        if (node.mesh < 0 || doc.meshes[static_cast<std::size_t>(node.mesh)].primitives.empty()) continue;
        if (assets_.MeshSlot(node.mesh, node.skin) < 0) assets_.meshJobs.push_back({node.mesh, node.skin});
    }
    assets_.meshes.resize(assets_.meshJobs.size());
    meshTaken_.assign(assets_.meshJobs.size(), false);

    cpu_ = std::make_shared<CpuStage>(document_, std::move(images), assets_.meshJobs);
    cpu_->Start(runtime_.Service<Engine::WorkerPool>());
    textures_.Start(cpu_, background_);

    // Parents before children, so each object is made under its parent.
    std::vector<bool> seen(doc.nodes.size(), false);
    std::vector<int> stack;
    auto walk = [&](int start) {
        stack.push_back(start);
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            if (seen[static_cast<std::size_t>(n)]) continue;
            seen[static_cast<std::size_t>(n)] = true;
            nodeOrder_.push_back(n);
            const auto& children = doc.nodes[static_cast<std::size_t>(n)].children;
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (!seen[static_cast<std::size_t>(*it)]) stack.push_back(*it);
        }
    };
    for (int r : doc.sceneRoots) walk(r);
    for (std::size_t n = 0; n < doc.nodes.size(); ++n)
        if (doc.nodes[n].parent < 0) walk(static_cast<int>(n));
}

bool AvatarBuild::Step(std::chrono::nanoseconds budget) {
    if (!cpu_) throw std::logic_error("the avatar build was not started or was released");
    stepStart_ = Clock::now();
    spread_ = budget < WholeBuildBudget;
    const auto deadline = stepStart_ + budget;
    if (rootMade_ && !assets_.root) throw ImportError("the avatar's objects were destroyed while it was being built");
    textures_.BeginStep(stepStart_, spread_);
    for (;;) {
        switch (phase_) {
        case Phase::Nodes:
            if (!StepNodes(deadline)) return false;
            phase_ = Phase::Uploads;
            break;
        case Phase::Uploads: {
            // Meshes upload while images are still decoding, and the other way round.
            const bool meshes = StepMeshes(deadline);
            const bool textures = textures_.Step(deadline);
            // With the textures made ahead, the materials and components need the meshes' arrays
            // only: the programs link while the meshes still upload.
            const bool assembled =
                background_ && std::all_of(meshTaken_.begin(), meshTaken_.end(), [](bool taken) { return taken; });
            if (!(meshes || assembled) || !textures) return false;
            phase_ = Phase::Materials;
            break;
        }
        case Phase::Materials:
            MakeMaterials();
            phase_ = Phase::Components;
            break;
        case Phase::Components:
            MakeComponents();
            for (auto* renderer : assets_.root->GetComponentsInChildren<Engine::Renderer>(true))
                programsToCompile_.emplace_back(renderer);
            // Linked on the upload thread meanwhile, those warmed first (the list's back) first.
            for (auto it = programsToCompile_.rbegin(); it != programsToCompile_.rend(); ++it)
                if (Engine::Renderer* renderer = it->Get())
                    Engine::RenderSystem::CompileProgramsInBackground(runtime_, *renderer);
            phase_ = Phase::Programs;
            break;
        case Phase::Programs:
            // The first draws need the meshes uploaded and the storage of the textures made ahead.
            if (!StepMeshes(deadline) || !textures_.AheadAllocated() || !StepPrograms(deadline)) return false;
            phase_ = Phase::Pixels;
            break;
        case Phase::Pixels:
            if (!textures_.AheadFilled()) return false;
            // Nothing of the avatar runs before it is complete.
            assets_.root->SetActive(true);
            phase_ = Phase::Done;
            break;
        case Phase::Done: return true;
        }
        if (phase_ != Phase::Done && Clock::now() >= deadline) return false;
    }
}

bool AvatarBuild::StepPrograms(Clock::time_point deadline) {
    // A long piece ends its step and one begins only early in a step, so no step holds two.
    while (!programsToCompile_.empty()) {
        const auto start = Clock::now();
        if (start >= deadline || (spread_ && start - stepStart_ > LargeAllocationLead)) return false;
        Engine::Renderer* renderer = programsToCompile_.back().Get();
        const auto progress = renderer ? Engine::RenderSystem::WarmUpNext(runtime_, *renderer, warmUpCursor_)
                                       : Engine::WarmUpProgress::Done;
        if (progress == Engine::WarmUpProgress::Waiting) {
            // A program still links on the upload thread: a later step comes back for it.
            if (spread_) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        if (progress == Engine::WarmUpProgress::More) {
            if (spread_ && Clock::now() - start > LargeAllocationLead) return false;
            continue;
        }
        programsToCompile_.pop_back();
        warmUpCursor_ = 0;
    }
    return true;
}

bool AvatarBuild::StepNodes(Clock::time_point deadline) {
    const VrmDocument& doc = *document_;
    if (!assets_.root) {
        Engine::SceneObject& root = runtime_.CreateObject(doc.meta.title.empty() ? "VRM" : doc.meta.title);
        // Nothing of the avatar runs or draws until it is complete.
        root.SetActive(false);
        assets_.root = root;
        rootMade_ = true;
        assets_.nodes.resize(doc.nodes.size());
    }
    while (cursor_ < nodeOrder_.size()) {
        const int n = nodeOrder_[cursor_++];
        const VrmNode& node = doc.nodes[static_cast<std::size_t>(n)];
        Engine::SceneObject* parent =
            node.parent >= 0 ? assets_.nodes[static_cast<std::size_t>(node.parent)].Get() : nullptr;
        Engine::SceneObject& object = runtime_.CreateObject(node.name.empty() ? "node" + std::to_string(n) : node.name,
                                                            parent ? parent : assets_.root.Get());
        auto& t = object.GetTransform();
        t.SetLocalPosition(node.translation);
        t.SetLocalRotation(node.rotation);
        t.SetLocalScale(node.scale);
        assets_.nodes[static_cast<std::size_t>(n)] = object;
        if (cursor_ % 64 == 0 && Clock::now() >= deadline) return cursor_ >= nodeOrder_.size();
    }
    return true;
}

void AvatarBuild::MakeMaterials() {
    const VrmDocument& doc = *document_;
    const std::vector<std::shared_ptr<Engine::Texture>> textures(assets_.textures.begin(), assets_.textures.end());
    const std::span<const std::shared_ptr<Engine::Texture>> all(textures);
    const MaterialTextures lookup{all.first(doc.textures.size()), all.subspan(doc.textures.size())};
    assets_.materials.reserve(doc.materials.size());
    for (const VrmMaterial& m : doc.materials) assets_.materials.push_back(MakeMaterial(m, lookup));
    assets_.defaultMaterial = MakeDefaultMaterial();
}

bool AvatarBuild::StepMeshes(Clock::time_point deadline) {
    const VrmDocument& doc = *document_;
    bool all = true;
    auto leaveOut = [&](std::size_t slot, const std::string& error) {
        const int mesh = assets_.meshJobs[slot].mesh;
        Engine::Log::Warning(Describe("mesh", std::size_t(mesh), doc.meshes[std::size_t(mesh)].name) +
                             " is left out: " + error);
        if (auto& built = assets_.meshes[slot].mesh) built->Destroy();
        assets_.meshes[slot] = {};
    };
    for (std::size_t slot = 0; slot < meshTaken_.size(); ++slot) {
        if (meshTaken_[slot]) continue;
        if (!cpu_->MeshReady(slot) || Clock::now() >= deadline) {
            all = false;
            continue;
        }
        meshTaken_[slot] = true;
        std::string error;
        AssembledMesh built = cpu_->TakeMesh(slot, error);
        if (error.empty() && (!built.mesh || built.mesh->VertexCount() == 0 || built.mesh->Indices().empty()))
            error = "it has no triangles";
        if (!error.empty()) {
            leaveOut(slot, error);
            continue;
        }
        assets_.meshes[slot] = std::move(built);
        if (!device_) continue;
        // The upload thread, where there is one, makes and fills the buffers.
        try {
            assets_.meshes[slot].mesh->UploadInBackground();
        } catch (const std::invalid_argument& e) {
            leaveOut(slot, e.what());
            continue;
        }
        meshUploads_.push_back(slot);
    }
    // One on the upload thread is only checked, its vertex array made here once it is filled; a
    // repeatable run's whole build waits for it. The others go a part at a time here, a large
    // buffer's storage only early in a step, so no step holds two.
    for (auto next = meshUploads_.begin(); next != meshUploads_.end();) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        Engine::Mesh& mesh = *assets_.meshes[*next].mesh;
        if (mesh.UploadsInBackground()) {
            while (!mesh.UploadPart(0) && !spread_ && mesh.UploadsInBackground())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (mesh.IsUploaded()) next = meshUploads_.erase(next);
            else if (mesh.UploadsInBackground()) ++next;
            continue;
        }
        if (spread_ && mesh.NextUploadStorage() > UploadBytesPerStep && now - stepStart_ > LargeAllocationLead)
            return false;
        try {
            if (!mesh.UploadPart(UploadBytesPerStep)) continue;
        } catch (const std::invalid_argument& e) {
            leaveOut(*next, e.what());
        }
        next = meshUploads_.erase(next);
    }
    return all && meshUploads_.empty();
}

void AvatarBuild::MakeComponents() {
    const VrmDocument& doc = *document_;
    AttachRenderers(doc, assets_);
    AttachAnimator(doc, assets_);
    AttachBlendShapeProxy(doc, assets_);
    AttachNodeConstraints(doc, assets_);
    AttachSecondary(runtime_, doc, assets_);
}

Engine::SceneObject* AvatarBuild::Root() const { return assets_.root.Get(); }

void AvatarBuild::ShowMeshes() {
    for (auto& renderer : assets_.renderers)
        if (auto* r = renderer.Get()) r->SetEnabled(true);
}

void AvatarBuild::Release() {
    if (cpu_) cpu_->Cancel();
    std::vector<std::shared_ptr<DecodedImage>> pictures;
    textures_.Release(pictures);
    // The CPU side (the file's data, decoded pictures, the meshes' arrays) takes milliseconds to
    // give back: a worker frees it.
    struct CpuSide {
        std::shared_ptr<const VrmDocument> document;
        std::shared_ptr<CpuStage> cpu;
        std::vector<std::shared_ptr<DecodedImage>> images;
        std::vector<AssembledMesh> meshes;
    } side{std::move(document_), std::move(cpu_), std::move(pictures), assets_.Release(runtime_)};
    if (side.document || side.cpu || !side.images.empty() || !side.meshes.empty())
        runtime_.Service<Engine::BackgroundFrees>().Free(std::move(side));
}

std::chrono::nanoseconds AvatarBuild::WorkerTime() const {
    return cpu_ ? cpu_->WorkerTime() : std::chrono::nanoseconds(0);
}

} // namespace Vrm::Build

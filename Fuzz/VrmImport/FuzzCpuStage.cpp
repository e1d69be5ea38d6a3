#include "Engine/Platform/WorkerPool.h"
#include "Vrm/Build/CpuStage.h"
#include "Vrm/Parse/ParseGlb.h"
#include "Vrm/Parse/VrmDocument.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

// A file that parses goes through the import's worker half: every image decoded with its mip
// levels, every node's mesh assembled with its skin. A failed mesh carries an error text; anything
// else going wrong is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<const Vrm::VrmDocument> document;
    try {
        document = std::make_shared<const Vrm::VrmDocument>(Vrm::ParseGlb(std::span<const std::uint8_t>(data, size)));
    } catch (const Vrm::ImportError&) {
        return 0;
    }
    std::vector<Vrm::Build::CpuStage::ImageJob> images;
    // What the build hands the workers: images with bytes (the parse warned of the others) and
    // meshes with primitives.
    for (std::size_t i = 0; i < document->images.size(); ++i)
        if (!document->images[i].bytes.empty()) images.push_back({static_cast<int>(i), true});
    std::vector<Vrm::Build::CpuStage::MeshJob> meshes;
    for (const auto& node : document->nodes)
        if (node.mesh >= 0 && !document->meshes[static_cast<std::size_t>(node.mesh)].primitives.empty())
            meshes.push_back({node.mesh, node.skin});

    static Engine::WorkerPool pool(2);
    auto stage = std::make_shared<Vrm::Build::CpuStage>(document, images, meshes);
    stage->Start(pool);
    for (std::size_t slot = 0; slot < images.size(); ++slot) {
        while (!stage->ImageReady(slot)) std::this_thread::yield();
        stage->TakeImage(slot);
    }
    for (std::size_t slot = 0; slot < meshes.size(); ++slot) {
        while (!stage->MeshReady(slot)) std::this_thread::yield();
        std::string error;
        stage->TakeMesh(slot, error);
    }
    return 0;
}

/*
 * Runs a GLB parse and returns its outcome, document or exception, as one value with the time
 * taken. Given a worker pool, it hooks into the parse so that image decodes and mesh assemblies
 * start early and are stored in the document.
 */
#include "Vrm/ParsedGlb.h"

#include "Engine/Platform/WorkerPool.h"
#include "Vrm/Build/ImageDecodes.h"
#include "Vrm/Build/MeshAssemblies.h"
#include "Vrm/Parse/ParseGlb.h"

namespace Vrm {

ParsedGlb ParsedGlb::Parse(std::span<const std::uint8_t> bytes, Engine::WorkerPool* decodeImagesOn) {
    using Clock = std::chrono::steady_clock;
    ParsedGlb parsed;
    const auto start = Clock::now();
    auto document = std::make_shared<VrmDocument>();
    try {
        ParseOptions options;
        if (decodeImagesOn) {
            // Captures the local document by reference, so this must run before ParseGlb returns
            // and the pointer is moved away.
            options.imagesRead = [&](int thumbnail) {
                document->imageDecodes = Build::ImageDecodes::Start(*decodeImagesOn, document, thumbnail);
            };
            options.forEach = [decodeImagesOn](int count, const std::function<void(int)>& body) {
                decodeImagesOn->ForEach(count, body);
            };
            options.release = [decodeImagesOn](std::shared_ptr<void> reading) {
                // The empty task only owns the data, so that freeing it can fall to a worker.
                decodeImagesOn->Submit([reading = std::move(reading)] {});
            };
            options.documentRead = [&] {
                document->meshAssemblies = Build::MeshAssemblies::Start(*decodeImagesOn, document);
            };
        }
        Vrm::ParseGlb(bytes, *document, options);
        parsed.document_ = std::move(document);
    } catch (...) {
        // Work begun before the failure is cancelled, since its document will not be returned.
        if (document->imageDecodes) document->imageDecodes->Cancel();
        if (document->meshAssemblies) document->meshAssemblies->Cancel();
        parsed.failure_ = std::current_exception();
    }
    parsed.elapsed_ = Clock::now() - start;
    return parsed;
}

ParsedGlb ParsedGlb::Failed(std::exception_ptr failure) {
    ParsedGlb parsed;
    parsed.failure_ = std::move(failure);
    return parsed;
}

} // namespace Vrm

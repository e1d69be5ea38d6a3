/*
 * Turns the bytes of a GLB file into a VrmDocument by running the readers in a fixed order. The
 * container and its JSON are opened first, the version and extensions are checked, and the glTF
 * side is read into the document; then either the VRM 0.x or the VRM 1.0 branch adds its records
 * on top. Readers share the one document and append problems they can live with to its warnings.
 * The optional callbacks run between these steps.
 */
#include "Vrm/Parse/ParseGlb.h"

#include "Vrm/Parse/ExtensionCheck.h"
#include "Vrm/Parse/GlbContainer.h"
#include "Vrm/Parse/GltfSource.h"
#include "Vrm/Parse/Vrm1ExtensionReaders.h"
#include "Vrm/Parse/VrmExtensionReaders.h"

#include <memory>
#include <string>
#include <vector>

namespace Vrm {

namespace {

void ReadVrm0(JsonNode vrm, VrmDocument& document) {
    document.exporterVersion = vrm["exporterVersion"].String();
    document.vrmVersion = vrm["specVersion"].String();
    ReadHumanoid(vrm["humanoid"], document);
    ReadMeta(vrm["meta"], document);
    ReadMaterialProperties(vrm["materialProperties"], document);
    ReadBlendShapeMaster(vrm["blendShapeMaster"], document);
    ReadSecondaryAnimation(vrm["secondaryAnimation"], document);
    ReadFirstPerson(vrm["firstPerson"], document);
}

// The order matters: first person takes the head node from the humanoid, and the expressions copy
// alphas from the materials, so both must already be in the document.
void ReadVrm1(JsonNode vrm, const GltfSource& source, VrmDocument& document) {
    document.exporterVersion = source.Asset().generator;
    document.vrmVersion = vrm["specVersion"].String();
    if (document.vrmVersion != "1.0")
        document.warnings.push_back("VRMC_vrm: specVersion '" + document.vrmVersion + "' read as 1.0");
    ReadVrm1Humanoid(vrm["humanoid"], document);
    ReadVrm1Meta(vrm["meta"], document);
    ReadVrm1Materials(source, document);
    ReadVrm1Expressions(vrm["expressions"], document);
    ReadVrm1SpringBone(source.RootExtension("VRMC_springBone"), document);
    ReadVrm1FirstPerson(vrm["firstPerson"], vrm["lookAt"], document);
    ReadVrm1NodeConstraints(source, document);
}

// Copies the container's notes into the list in the middle of the member initializers, so they are
// there before GltfSource receives the same list. The assignment replaces the contents, so the
// notes come first and nothing older is kept.
std::vector<std::string>& Noted(std::vector<std::string>& warnings, const GlbContainer& container) {
    warnings = container.Notes();
    return warnings;
}

// What the parse reads the file with, the glTF library's copy of its buffers among it.
struct FileReading {
    FileReading(std::span<const std::uint8_t> bytes, std::vector<std::string>& warnings)
        : container(bytes), source(container.Canonical(), container.Json(), Noted(warnings, container)) {}
    // Must stay declared before source: members are built in declaration order, and source is
    // constructed from what the container returns.
    const GlbContainer container;
    GltfSource source;
};

} // namespace

VrmDocument ParseGlb(std::span<const std::uint8_t> bytes) {
    VrmDocument document;
    ParseGlb(bytes, document, ParseOptions{});
    return document;
}

void ParseGlb(std::span<const std::uint8_t> bytes, VrmDocument& document, const ParseOptions& options) {
    // Container, then the glTF JSON, then version and extensions, before anything is decoded.
    auto reading = std::make_shared<FileReading>(bytes, document.warnings);
    GltfSource& source = reading->source;
    const JsonNode vrm0 = source.RootExtension("VRM");
    const JsonNode vrm1 = source.RootExtension("VRMC_vrm");
    CheckVersionAndExtensions(source.Asset(), vrm0.IsObject(), vrm1.IsObject(), document.warnings);
    // A file carrying both is read as VRM 1.0, the newer description of the same avatar.
    document.format = vrm1.IsObject() ? VrmFormat::Vrm1 : VrmFormat::Vrm0;

    // The glTF side first: the VRM records refer into it and are checked against it.
    std::function<void()> imagesRead;
    if (options.imagesRead)
        imagesRead = [&] {
            // VRM 1.0 names an image directly, while VRM 0.x names a texture, which is followed to
            // its image: texture 2 holding image 5 gives 5. A texture index out of range leaves
            // -1.
            int thumbnail = -1;
            if (document.format == VrmFormat::Vrm1) {
                thumbnail = vrm1["meta"]["thumbnailImage"].Int(-1);
            } else if (const int t = vrm0["meta"]["texture"].Int(-1);
                       t >= 0 && static_cast<std::size_t>(t) < document.textures.size()) {
                thumbnail = document.textures[static_cast<std::size_t>(t)].image;
            }
            options.imagesRead(thumbnail);
        };
    source.ReadInto(document, imagesRead, options.forEach);

    if (document.format == VrmFormat::Vrm1) ReadVrm1(vrm1, source, document);
    else ReadVrm0(vrm0, document);
    if (options.documentRead) options.documentRead();
    // The shared_ptr<void> still remembers how to destroy a FileReading, so the receiver can free
    // it without knowing the type. source refers into it, so nothing after this line may use it.
    if (options.release) options.release(std::move(reading));
}

} // namespace Vrm

#include "Vrm/Parse/ParseGlb.h"

#include "Vrm/Parse/ExtensionCheck.h"
#include "Vrm/Parse/GlbContainer.h"
#include "Vrm/Parse/GltfSource.h"
#include "Vrm/Parse/VrmExtensionReaders.h"

namespace Vrm {

VrmDocument ParseGlb(std::span<const std::uint8_t> bytes) {
    VrmDocument document;

    // Container, then the glTF JSON, then version and extensions, before anything is decoded.
    const GlbContainer container(bytes);
    document.warnings = container.Notes();
    GltfSource source(container.Canonical(), container.Json(), document.warnings);
    const JsonNode vrm = source.RootExtension("VRM");
    CheckVersionAndExtensions(source.Asset(), vrm.IsObject(), source.RootExtension("VRMC_vrm").IsPresent(),
                              document.warnings);

    // The glTF side first: the VRM records refer into it and are checked against it.
    source.ReadInto(document);

    document.exporterVersion = vrm["exporterVersion"].String();
    document.vrmVersion = vrm["specVersion"].String();
    ReadHumanoid(vrm["humanoid"], document);
    ReadMeta(vrm["meta"], document);
    ReadMaterialProperties(vrm["materialProperties"], document);
    ReadBlendShapeMaster(vrm["blendShapeMaster"], document);
    ReadSecondaryAnimation(vrm["secondaryAnimation"], document);
    ReadFirstPerson(vrm["firstPerson"], document);
    return document;
}

} // namespace Vrm

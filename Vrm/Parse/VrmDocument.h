#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Vrm/Parse/VrmBlendShape.h"
#include "Vrm/Parse/VrmFirstPerson.h"
#include "Vrm/Parse/VrmHumanoid.h"
#include "Vrm/Parse/VrmImage.h"
#include "Vrm/Parse/VrmMaterial.h"
#include "Vrm/Parse/VrmMesh.h"
#include "Vrm/Parse/VrmMeta.h"
#include "Vrm/Parse/VrmNode.h"
#include "Vrm/Parse/VrmNodeConstraint.h"
#include "Vrm/Parse/VrmSecondaryAnimation.h"
#include "Vrm/Parse/VrmSkin.h"
#include "Vrm/Parse/VrmTexture.h"

namespace Vrm {

namespace Build {
class ImageDecodes;
class MeshAssemblies;
} // namespace Build

// Which format the file was written in. Each has its own readers; the records they fill, and
// everything built from them, are the same.
enum class VrmFormat { Vrm0, Vrm1 };

// A VRM file read into plain records, validated and converted to engine axes.
// Every index between records is in range (or -1 where a field says it may be).
struct VrmDocument {
    VrmFormat format = VrmFormat::Vrm0;
    std::string exporterVersion; // VRM 0.x: the exporter; VRM 1.0: the glTF asset's generator
    std::string vrmVersion;      // as the file states it, normally "0.0" or "1.0"

    std::vector<VrmNode> nodes;
    std::vector<int> sceneRoots;
    std::vector<VrmMesh> meshes;
    std::vector<VrmSkin> skins;
    std::vector<VrmImage> images;
    std::vector<VrmTexture> textures;
    std::vector<VrmMaterial> materials;

    VrmMeta meta;
    VrmHumanoid humanoid;
    std::vector<VrmBlendShapeGroup> blendShapeGroups;
    VrmSecondaryAnimation secondaryAnimation;
    VrmFirstPerson firstPerson;
    std::vector<VrmNodeConstraint> nodeConstraints; // VRM 1.0 only; dependencies before dependants

    // What was skipped or repaired on the way, one sentence each, for the log.
    std::vector<std::string> warnings;

    // The images' decodes, begun while the rest of the file was read; null when the parse had
    // no worker pool, and the build then decodes them itself.
    std::shared_ptr<Build::ImageDecodes> imageDecodes;
    // The shown meshes' assemblies, begun once the document was complete; null likewise. A mesh
    // whose arrays an assembly took keeps only its name, counts and primitives' materials here.
    std::shared_ptr<Build::MeshAssemblies> meshAssemblies;
};

} // namespace Vrm

#pragma once

#include "Vrm/Parse/GltfSource.h"
#include "Vrm/Parse/JsonNode.h"
#include "Vrm/Parse/VrmDocument.h"

namespace Vrm {

// Readers of the VRM 1.0 extensions (VRMC_vrm and its companions). They fill the same records
// as the VRM 0.x readers, in engine axes, and run after the glTF side is in the document. As
// there, a bad entry is skipped with a warning; only an unusable humanoid fails the file.

// Throws ImportError without a humanoid or without a valid node for every required bone.
void ReadVrm1Humanoid(JsonNode humanoid, VrmDocument& document);
void ReadVrm1Meta(JsonNode meta, VrmDocument& document);
// VRMC_materials_mtoon where a material has it; the glTF fields stand for the others.
void ReadVrm1Materials(const GltfSource& source, VrmDocument& document);
// Needs the materials (colour binds read their loaded values as bases).
void ReadVrm1Expressions(JsonNode expressions, VrmDocument& document);
void ReadVrm1SpringBone(JsonNode springBone, VrmDocument& document);
// Needs the humanoid (the look origin is relative to the head).
void ReadVrm1FirstPerson(JsonNode firstPerson, JsonNode lookAt, VrmDocument& document);
// Orders the constraints so every source is evaluated before the nodes that follow it.
void ReadVrm1NodeConstraints(const GltfSource& source, VrmDocument& document);

} // namespace Vrm

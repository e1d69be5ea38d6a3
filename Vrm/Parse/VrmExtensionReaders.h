#pragma once

#include "Vrm/Parse/JsonNode.h"
#include "Vrm/Parse/VrmDocument.h"

namespace Vrm {

// Readers of the extensions.VRM members. They run after the glTF side is in the document, so
// references can be checked: a bad entry is skipped with a warning rather than failing the
// file, except where the avatar would be unusable (the humanoid).

void ReadMeta(JsonNode meta, VrmDocument& document);
// Throws ImportError without a humanoid or without a valid node for every required bone.
void ReadHumanoid(JsonNode humanoid, VrmDocument& document);
// Needs the humanoid (the first-person bone defaults to the head).
void ReadFirstPerson(JsonNode firstPerson, VrmDocument& document);
void ReadBlendShapeMaster(JsonNode master, VrmDocument& document);
void ReadSecondaryAnimation(JsonNode secondary, VrmDocument& document);
// Attaches each material's record and derives its MToonParameters.
void ReadMaterialProperties(JsonNode list, VrmDocument& document);

} // namespace Vrm

#pragma once

namespace Engine {
class Runtime;
}

namespace Vrm {
struct VrmDocument;
}

namespace Vrm::Build {

struct BuiltAssets;

// The component steps of a build, run once the node objects, materials and meshes exist.

// A renderer on every node with a mesh, disabled until the meshes are shown: skinned (bones
// from the node's skin) or with blend shapes as SkinnedMeshRenderer, otherwise MeshRenderer.
void AttachRenderers(const VrmDocument& document, BuiltAssets& assets);

// The root's Animator with the humanoid map.
void AttachAnimator(const VrmDocument& document, BuiltAssets& assets);

// The root's BlendShapeProxy with every group whose targets exist.
void AttachBlendShapeProxy(const VrmDocument& document, BuiltAssets& assets);

// VRM 1.0 node constraints, on the root; before the springs, so they run first each frame.
void AttachNodeConstraints(const VrmDocument& document, BuiltAssets& assets);

// Collider groups on their nodes, and the root's child "secondary" (the file's own node of that
// name, or a new object) with one VRMSpringBone per bone group or spring, set up from the rest pose.
void AttachSecondary(Engine::Runtime& runtime, const VrmDocument& document, BuiltAssets& assets);

} // namespace Vrm::Build

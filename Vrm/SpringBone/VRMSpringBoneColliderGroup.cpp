/*
 * Only hands the owner to Component; the colliders are plain data.
 */
#include "Vrm/SpringBone/VRMSpringBoneColliderGroup.h"

namespace Vrm {

VRMSpringBoneColliderGroup::VRMSpringBoneColliderGroup(Engine::SceneObject& owner) : Component(owner) {}

} // namespace Vrm

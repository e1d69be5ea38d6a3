/*
 * Turns the parsed document's node, mesh, material and joint indices into components on scene
 * objects that already exist. The functions meet in BuiltAssets, whose nodes and materials are
 * indexed like the document's own lists, so a document index leads straight to its built object.
 * AttachRenderers has to run before AttachBlendShapeProxy, which finds its targets by asking the
 * node objects for their skinned renderers. References that lead nowhere mostly become empty Refs
 * or are left out, so a partly usable file still gives an avatar.
 */
#include "Vrm/Build/AvatarComponents.h"

#include "Vrm/BlendShapeProxy.h"
#include "Vrm/Build/BuiltAssets.h"
#include "Vrm/NodeConstraints.h"
#include "Vrm/Parse/VrmDocument.h"
#include "Vrm/SpringBone/VRMSpringBone.h"
#include "Vrm/SpringBone/VRMSpringBoneColliderGroup.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Rendering/Material.h"
#include "Engine/Rendering/Mesh.h"
#include "Engine/Rendering/MeshRenderer.h"
#include "Engine/Rendering/SkinnedMeshRenderer.h"

#include <string>

namespace Vrm::Build {

namespace {

// Gives an empty Ref for a negative or too large index, so callers can pass optional references,
// such as a spring's center or a skin's skeleton, without checking them first.
Engine::Ref<Engine::SceneObject> NodeObject(const BuiltAssets& assets, int node) {
    return node >= 0 && static_cast<std::size_t>(node) < assets.nodes.size()
               ? assets.nodes[static_cast<std::size_t>(node)]
               : Engine::Ref<Engine::SceneObject>();
}

// Returns exactly one material per submesh, in submesh order, because the renderer matches them by
// position. An index that is negative, out of range or without a built material takes the default
// instead of being dropped: {2, -1} gives material 2, then the default.
std::vector<std::shared_ptr<Engine::Material>> MaterialsFor(const AssembledMesh& mesh, const BuiltAssets& assets) {
    std::vector<std::shared_ptr<Engine::Material>> result;
    for (int m : mesh.subMeshMaterials)
        result.push_back(m >= 0 && static_cast<std::size_t>(m) < assets.materials.size() &&
                                 assets.materials[std::size_t(m)]
                             ? assets.materials[static_cast<std::size_t>(m)]
                             : assets.defaultMaterial);
    return result;
}

// A node's own weights replace the mesh's list as a whole; the two are not merged. The file's
// weights are fractions and the renderer takes percentages, so 0.35 is set as 35.
void SetDefaultWeights(Engine::SkinnedMeshRenderer& renderer, const VrmNode& node, const VrmMesh& mesh) {
    const std::vector<float>& weights = node.morphWeights.empty() ? mesh.defaultMorphWeights : node.morphWeights;
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (weights[i] != 0.0f) renderer.SetBlendShapeWeight(static_cast<int>(i), weights[i] * 100.0f);
}

} // namespace

void AttachRenderers(const VrmDocument& document, BuiltAssets& assets) {
    for (std::size_t n = 0; n < document.nodes.size(); ++n) {
        const VrmNode& node = document.nodes[n];
        Engine::SceneObject* object = assets.nodes[n].Get();
        if (node.mesh < 0 || !object) continue;
        // The lookup uses the skin as well as the mesh, since the same mesh under another skin can
        // have a different slot.
        const int slot = assets.MeshSlot(node.mesh, node.skin);
        if (slot < 0) continue;
        const AssembledMesh& built = assets.meshes[static_cast<std::size_t>(slot)];
        if (!built.mesh) continue; // skipped with a warning when it was made
        Engine::Renderer* renderer = nullptr;
        // Blend shapes alone are enough to need the skinned renderer: AttachBlendShapeProxy looks
        // for that type only, so a MeshRenderer here would leave the node's expressions without
        // effect.
        if (built.mesh->IsSkinned() || built.mesh->BlendShapeCount() > 0) {
            auto& skinned = object->AddComponent<Engine::SkinnedMeshRenderer>();
            if (built.mesh->IsSkinned()) {
                const VrmSkin& skin = document.skins[static_cast<std::size_t>(node.skin)];
                std::vector<Engine::Ref<Engine::SceneObject>> bones;
                bones.reserve(skin.joints.size());
                // Vertices refer to joints by their position in this list, so a joint without an
                // object still takes its place as an empty Ref. Dropping it would shift the later
                // bones onto the wrong vertices.
                for (int joint : skin.joints) bones.push_back(NodeObject(assets, joint));
                skinned.SetBones(std::move(bones));
                skinned.SetRootBone(NodeObject(assets, skin.skeleton));
            }
            skinned.SetMesh(built.mesh);
            // Comes after SetMesh, so the renderer already has the mesh whose blend shapes these
            // indices count.
            SetDefaultWeights(skinned, node, document.meshes[static_cast<std::size_t>(node.mesh)]);
            renderer = &skinned;
        } else {
            auto& rigid = object->AddComponent<Engine::MeshRenderer>();
            rigid.SetMesh(built.mesh);
            renderer = &rigid;
        }
        renderer->SetMaterials(MaterialsFor(built, assets));
        renderer->SetEnabled(false);
        assets.renderers.emplace_back(renderer);
    }
}

void AttachAnimator(const VrmDocument& document, BuiltAssets& assets) {
    Engine::HumanoidBoneMap bones;
    // The document's humanoid nodes and the map share one bone order; a bone the file leaves
    // unassigned stays an empty Ref.
    for (std::size_t b = 0; b < Engine::HumanBoneCount; ++b) bones[b] = NodeObject(assets, document.humanoid.nodes[b]);
    assets.root->AddComponent<Engine::Animator>().SetHumanoid(bones);
}

// Resolves binds to renderers and materials once, here, and hands the proxy the finished groups. A
// bind without a target is left out but its group is kept, even with nothing left in it, so its
// name and preset still reach the proxy.
void AttachBlendShapeProxy(const VrmDocument& document, BuiltAssets& assets) {
    // Renderers per file mesh: binds name meshes, and every instance of a mesh follows them.
    std::vector<std::vector<Engine::Ref<Engine::SkinnedMeshRenderer>>> byMesh(document.meshes.size());
    for (std::size_t n = 0; n < document.nodes.size(); ++n) {
        const int mesh = document.nodes[n].mesh;
        Engine::SceneObject* object = assets.nodes[n].Get();
        if (mesh < 0 || !object) continue;
        if (auto* renderer = object->GetComponent<Engine::SkinnedMeshRenderer>())
            byMesh[static_cast<std::size_t>(mesh)].emplace_back(renderer);
    }
    // The first material of that name wins when several share it. The result is also null when the
    // name matches but no material was built, which the caller checks.
    auto materialNamed = [&](const std::string& name) -> std::shared_ptr<Engine::Material> {
        for (std::size_t m = 0; m < document.materials.size(); ++m)
            if (document.materials[m].name == name) return assets.materials[m];
        return nullptr;
    };

    auto overrideOf = [](ExpressionOverride o) {
        return o == ExpressionOverride::Block   ? BlendShapeProxy::Override::Block
               : o == ExpressionOverride::Blend ? BlendShapeProxy::Override::Blend
                                                : BlendShapeProxy::Override::None;
    };

    std::vector<BlendShapeProxy::Group> groups;
    for (const VrmBlendShapeGroup& source : document.blendShapeGroups) {
        BlendShapeProxy::Group group;
        group.name = source.name;
        group.preset = source.preset;
        group.isBinary = source.isBinary;
        group.overrideBlink = overrideOf(source.overrideBlink);
        group.overrideLookAt = overrideOf(source.overrideLookAt);
        group.overrideMouth = overrideOf(source.overrideMouth);
        // A bind with a node takes precedence over its mesh index. If two nodes draw mesh 4, a
        // bind by mesh moves both renderers, while a bind by node moves one.
        for (const VrmBlendShapeBind& bind : source.binds) {
            if (bind.node >= 0) {
                // The bind drives this node's instance of the mesh alone.
                Engine::SceneObject* object = assets.nodes[static_cast<std::size_t>(bind.node)].Get();
                auto* renderer = object ? object->GetComponent<Engine::SkinnedMeshRenderer>() : nullptr;
                if (renderer) group.morphs.push_back({{Engine::Ref(renderer)}, bind.morphTarget, bind.weight});
                continue;
            }
            if (bind.mesh < 0 || static_cast<std::size_t>(bind.mesh) >= byMesh.size() ||
                byMesh[std::size_t(bind.mesh)].empty())
                continue; // a mesh no node draws
            group.morphs.push_back({byMesh[static_cast<std::size_t>(bind.mesh)], bind.morphTarget, bind.weight});
        }
        for (const VrmMaterialValueBind& value : source.materialValues) {
            // The index is used when there is one; the name is searched only for binds without it.
            auto material = value.material >= 0 ? assets.materials[static_cast<std::size_t>(value.material)]
                                                : materialNamed(value.materialName);
            if (!material || !material->HasProperty(value.propertyName)) {
                Engine::Log::Warning("blend shape " + source.name + ": material value " + value.materialName + "." +
                                     value.propertyName + " has no such material property; left out");
                continue;
            }
            // This is the same material object the renderers hold, so a change through the group
            // shows on every submesh that uses it.
            group.materials.push_back({material, value.propertyName, value.targetValue});
        }
        groups.push_back(std::move(group));
    }
    assets.root->AddComponent<BlendShapeProxy>().SetGroups(std::move(groups), document.format == VrmFormat::Vrm1
                                                                                  ? BlendShapeProxy::Rules::Vrm1
                                                                                  : BlendShapeProxy::Rules::Vrm0);
}

void AttachNodeConstraints(const VrmDocument& document, BuiltAssets& assets) {
    if (document.nodeConstraints.empty()) return;
    std::vector<NodeConstraints::Constraint> constraints;
    for (const VrmNodeConstraint& source : document.nodeConstraints) {
        NodeConstraints::Constraint c;
        c.kind = source.kind == NodeConstraintKind::Roll  ? NodeConstraints::Kind::Roll
                 : source.kind == NodeConstraintKind::Aim ? NodeConstraints::Kind::Aim
                                                          : NodeConstraints::Kind::Rotation;
        c.destination = NodeObject(assets, source.node);
        c.source = NodeObject(assets, source.source);
        const int axis = static_cast<int>(source.axis);
        c.axis = Engine::Vector3(0.0f);
        // Axis values run in pairs, positive then negative, for x, y and z. Value 3 gives
        // component 3 / 2 = 1 and an odd remainder, so the axis is (0, -1, 0).
        c.axis[axis / 2] = axis % 2 == 0 ? 1.0f : -1.0f;
        c.weight = source.weight;
        constraints.push_back(std::move(c));
    }
    assets.root->AddComponent<NodeConstraints>().SetConstraints(std::move(constraints));
}

void AttachSecondary(Engine::Runtime& runtime, const VrmDocument& document, BuiltAssets& assets) {
    const VrmSecondaryAnimation& secondary = document.secondaryAnimation;
    std::vector<Engine::Ref<VRMSpringBoneColliderGroup>> colliderGroups;
    for (const VrmColliderGroup& source : secondary.colliderGroups) {
        Engine::SceneObject* node = NodeObject(assets, source.node).Get();
        if (!node) {
            // An empty entry keeps the list in step with the document's collider groups. Without
            // it, every later index held by a spring would point one group too far.
            colliderGroups.emplace_back();
            continue;
        }
        auto& group = node->AddComponent<VRMSpringBoneColliderGroup>();
        for (const VrmSphereCollider& c : source.colliders)
            group.colliders.push_back({c.offset, c.radius, c.capsule, c.tail});
        colliderGroups.emplace_back(&group);
    }

    // Files from the reference exporter carry a node of that name already; it takes the springs.
    Engine::Transform* existing = assets.root->GetTransform().Find("secondary");
    Engine::SceneObject& holder = existing ? existing->Owner() : runtime.CreateObject("secondary", assets.root.Get());
    // These groups name only root bones and share one set of parameters across the whole group,
    // unlike the springs below, which list each joint. Bones and collider groups that cannot be
    // resolved are skipped.
    for (const VrmSpringBoneGroup& source : secondary.boneGroups) {
        auto& spring = holder.AddComponent<VRMSpringBone>();
        spring.comment = source.comment;
        spring.stiffnessForce = source.stiffiness;
        spring.gravityPower = source.gravityPower;
        spring.gravityDir = source.gravityDir;
        spring.dragForce = source.dragForce;
        spring.center = NodeObject(assets, source.center);
        spring.hitRadius = source.hitRadius;
        for (int bone : source.bones)
            if (auto object = NodeObject(assets, bone)) spring.rootBones.push_back(object);
        for (int g : source.colliderGroups)
            if (g >= 0 && static_cast<std::size_t>(g) < colliderGroups.size() && colliderGroups[std::size_t(g)])
                spring.colliderGroups.push_back(colliderGroups[static_cast<std::size_t>(g)]);
        // Setup has to come last, once the bones, center and colliders it works from are filled
        // in.
        spring.Setup();
    }
    for (const VrmSpring& source : secondary.springs) {
        auto& spring = holder.AddComponent<VRMSpringBone>();
        spring.comment = source.name;
        spring.center = NodeObject(assets, source.center);
        // Each link joins a joint to the next and takes the parameters of the first of the two.
        // Joints A, B, C give A-B with A's values and B-C with B's; C only marks the end, so its
        // own values are unused. Writing the test as j + 1 keeps an empty list from wrapping
        // around, and a single joint gives an empty chain.
        for (std::size_t j = 0; j + 1 < source.joints.size(); ++j) {
            const VrmSpringJoint& head = source.joints[j];
            SpringParameters p{head.stiffness, head.gravityPower, head.gravityDir, head.dragForce, head.hitRadius};
            spring.chain.push_back({NodeObject(assets, head.node), NodeObject(assets, source.joints[j + 1].node), p});
        }
        // These numbers index the collider groups gathered above, not single colliders; groups
        // whose node was absent are passed over.
        for (int c : source.colliders)
            if (colliderGroups[static_cast<std::size_t>(c)])
                spring.colliderGroups.push_back(colliderGroups[std::size_t(c)]);
        spring.Setup();
    }
}

} // namespace Vrm::Build

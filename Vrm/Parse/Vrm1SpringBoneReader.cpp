/*
 * Fills the document's secondary animation from a VRM 1.0 spring-bone object. Colliders are read
 * first, one output entry for each, then the file's collider groups as lists of collider indices,
 * and last the springs, which flatten the groups they name into one collider list. The order
 * matters because each stage checks its indices against what the stage before produced. Joints and
 * colliders are checked against document.nodes, so the nodes and their parent links must be in
 * place beforehand. A bad reference adds a warning and costs only the part that depends on it.
 */
#include <algorithm>
#include <set>

#include "Vrm/Parse/AxisConversion.h"
#include "Vrm/Parse/Vrm1ExtensionReaders.h"

namespace Vrm {

namespace {

bool IsNode(int index, const VrmDocument& document) { return index >= 0 && std::size_t(index) < document.nodes.size(); }

// VRM 1.0 stores vectors as [x, y, z] in glTF axes.
glm::vec3 Vector(JsonNode value, glm::vec3 fallback) {
    // The fallback passes through the axis conversion as well, so callers must give it in glTF
    // axes.
    const glm::vec4 v = value.Vec4(glm::vec4(fallback, 0.0f));
    return Axis::Point(glm::vec3(v), Axis::Mirror::X);
}

float NonNegative(JsonNode value, float fallback) { return std::max(0.0f, value.Float(fallback)); }

// The walk starts at the parent, so a node is not its own ancestor, and a chain that names one
// node twice in a row ends there. Nodes between two joints may be skipped. Needs a valid node
// index and parent links without a cycle, or the loop would not end.
bool IsAncestor(int ancestor, int node, const VrmDocument& document) {
    for (int n = document.nodes[std::size_t(node)].parent; n >= 0; n = document.nodes[std::size_t(n)].parent)
        if (n == ancestor) return true;
    return false;
}

void ReadColliders(JsonNode list, VrmDocument& document) {
    auto& out = document.secondaryAnimation.colliderGroups;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const JsonNode entry = list.At(i);
        const int node = entry["node"].Int(-1);
        VrmColliderGroup group; // kept when broken, so indices stay right; it collides with nothing
        const JsonNode sphere = entry["shape"]["sphere"];
        const JsonNode capsule = entry["shape"]["capsule"];
        if (!IsNode(node, document)) {
            document.warnings.push_back("spring collider " + std::to_string(i) + ": node " + std::to_string(node) +
                                        " does not exist; it collides with nothing");
        } else if (capsule.IsObject() || sphere.IsObject()) {
            // A capsule wins when the shape holds both.
            const JsonNode shape = capsule.IsObject() ? capsule : sphere;
            VrmSphereCollider c;
            c.offset = Vector(shape["offset"], glm::vec3(0.0f));
            c.radius = NonNegative(shape["radius"], 0.0f);
            c.capsule = capsule.IsObject();
            // A sphere's tail equals its offset, which makes it a capsule of zero length.
            c.tail = c.capsule ? Vector(shape["tail"], glm::vec3(0.0f)) : c.offset;
            group.node = node;
            group.colliders.push_back(c);
        } else {
            document.warnings.push_back("spring collider " + std::to_string(i) +
                                        " has neither a sphere nor a capsule; it collides with nothing");
        }
        out.push_back(std::move(group));
    }
}

// Drops bad collider indices but keeps the group even if that empties it, because springs refer to
// groups by position. With 3 colliders, [0, 5, 2] becomes [0, 2] and a warning. Duplicates stay
// in; the spring loop removes them.
std::vector<std::vector<int>> ReadColliderGroups(JsonNode list, std::size_t colliderCount, VrmDocument& document) {
    std::vector<std::vector<int>> groups;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        std::vector<int> group;
        const JsonNode colliders = list.At(i)["colliders"];
        for (std::size_t c = 0; c < colliders.Size(); ++c) {
            const int index = colliders.At(c).Int(-1);
            if (index >= 0 && std::size_t(index) < colliderCount) group.push_back(index);
            else
                document.warnings.push_back("spring collider group " + std::to_string(i) + ": collider " +
                                            std::to_string(index) + " does not exist; ignored");
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace

void ReadVrm1SpringBone(JsonNode springBone, VrmDocument& document) {
    if (!springBone.IsObject()) return;
    if (springBone["specVersion"].String() != "1.0")
        document.warnings.push_back("VRMC_springBone: specVersion '" + springBone["specVersion"].String() +
                                    "' read as 1.0");
    ReadColliders(springBone["colliders"], document);
    // A file collider index doubles as an index into colliderGroups, which holds only if that
    // vector was empty before ReadColliders appended to it.
    const auto groups =
        ReadColliderGroups(springBone["colliderGroups"], document.secondaryAnimation.colliderGroups.size(), document);

    std::set<int> jointNodes; // a bone swung by two springs would fight itself
    const JsonNode springs = springBone["springs"];
    for (std::size_t s = 0; s < springs.Size(); ++s) {
        const JsonNode entry = springs.At(s);
        VrmSpring spring;
        spring.name = entry["name"].String();
        const std::string what = "spring " + std::to_string(s) + (spring.name.empty() ? "" : " (" + spring.name + ")");
        const JsonNode joints = entry["joints"];
        for (std::size_t j = 0; j < joints.Size(); ++j) {
            const JsonNode e = joints.At(j);
            VrmSpringJoint joint;
            joint.node = e["node"].Int(-1);
            // Ending the chain keeps the joints already read: with node 99 missing, [4, 5, 99, 6]
            // leaves 4 and 5, and 5 becomes the tail.
            if (!IsNode(joint.node, document)) {
                document.warnings.push_back(what + ": joint node " + std::to_string(joint.node) +
                                            " does not exist; the chain ends before it");
                break;
            }
            // The first joint has no predecessor to descend from, so it skips this test.
            if (!spring.joints.empty() && !IsAncestor(spring.joints.back().node, joint.node, document)) {
                document.warnings.push_back(what + ": joint node " + std::to_string(joint.node) +
                                            " does not descend from the joint before it; the chain ends before it");
                break;
            }
            // A spring's own nodes are added only after its joint loop, so this matches earlier
            // springs alone. Tails are not added, so a later spring may start at the node where an
            // earlier one ends.
            if (jointNodes.count(joint.node)) {
                document.warnings.push_back(what + ": joint node " + std::to_string(joint.node) +
                                            " belongs to another spring; the chain ends before it");
                break;
            }
            joint.hitRadius = NonNegative(e["hitRadius"], 0.0f);
            joint.stiffness = NonNegative(e["stiffness"], 1.0f);
            joint.gravityPower = NonNegative(e["gravityPower"], 0.0f);
            joint.gravityDir = Vector(e["gravityDir"], glm::vec3(0.0f, -1.0f, 0.0f));
            // Drag is limited at both ends, so 1.4 is read as 1.
            joint.dragForce = std::clamp(e["dragForce"].Float(0.5f), 0.0f, 1.0f);
            spring.joints.push_back(joint);
        }
        // Every joint but the last heads a swinging bone; the last is only its tail.
        for (std::size_t j = 0; j + 1 < spring.joints.size(); ++j) jointNodes.insert(spring.joints[j].node);
        // With fewer than two joints the loop above claimed no node, so a spring dropped here
        // leaves its nodes free for later ones.
        if (spring.joints.size() < 2) {
            document.warnings.push_back(what + " has fewer than two joints and does not move");
            continue;
        }
        // Groups may share colliders. Groups [0, 2] and [2, 3] give 0, 2, 3, in order of first
        // appearance.
        std::set<int> seen;
        const JsonNode colliderGroups = entry["colliderGroups"];
        for (std::size_t g = 0; g < colliderGroups.Size(); ++g) {
            const int index = colliderGroups.At(g).Int(-1);
            if (index < 0 || std::size_t(index) >= groups.size()) {
                document.warnings.push_back(what + ": collider group " + std::to_string(index) +
                                            " does not exist; ignored");
                continue;
            }
            for (int c : groups[std::size_t(index)])
                if (seen.insert(c).second) spring.colliders.push_back(c);
        }
        // An absent center leaves spring.center at -1, world space, without a warning; only one
        // that is present but invalid is reported.
        const int center = entry["center"].Int(-1);
        if (IsNode(center, document)) spring.center = center;
        else if (entry["center"].IsPresent())
            document.warnings.push_back(what + ": center node " + std::to_string(center) +
                                        " does not exist; world space used");
        document.secondaryAnimation.springs.push_back(std::move(spring));
    }
}

} // namespace Vrm

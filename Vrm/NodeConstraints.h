#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Types.h"

#include <vector>

namespace Vrm {

// The avatar's node constraints (VRM 1.0): nodes whose rotation follows another node's, such
// as twist bones and sleeves. They run every frame after the pose is final (animation and the
// head and spine rotators) and before the spring bones, whose AfterLateUpdate systems the
// importer registers after this one. Constraints come sources first, so a chain of them
// settles in one pass.
class NodeConstraints : public Engine::Component {
public:
    enum class Kind { Roll, Aim, Rotation };

    struct Constraint {
        Kind kind = Kind::Rotation;
        Engine::Ref<Engine::SceneObject> destination;
        Engine::Ref<Engine::SceneObject> source;
        Engine::Vector3 axis{1.0f, 0.0f, 0.0f}; // unit, in the destination's rest frame
        float weight = 1.0f;
    };

    explicit NodeConstraints(Engine::SceneObject& owner);

    // Takes the rest rotations from the nodes as they are now.
    void SetConstraints(std::vector<Constraint> constraints);
    std::size_t Count() const { return entries_.size(); }
    // Runs every constraint once; the frame system calls it.
    void Evaluate();

    void Awake() override;

private:
    struct Entry {
        Constraint constraint;
        Engine::Quaternion destinationRest = Engine::IdentityQuaternion();
        Engine::Quaternion sourceRest = Engine::IdentityQuaternion();
    };
    std::vector<Entry> entries_;
};

} // namespace Vrm

#pragma once

namespace Vrm {

enum class NodeConstraintKind { Roll, Aim, Rotation };

// Axes of the destination's rest frame, in engine axes.
enum class ConstraintAxis { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

// A node whose rotation follows another node's (twist bones, sleeves).
struct VrmNodeConstraint {
    NodeConstraintKind kind = NodeConstraintKind::Rotation;
    int node = -1;                                   // the destination
    int source = -1;                                 // never the destination, never a cycle
    ConstraintAxis axis = ConstraintAxis::PositiveX; // roll: X, Y or Z; aim: any
    float weight = 1.0f;                             // 0..1
};

} // namespace Vrm

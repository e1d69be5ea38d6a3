/*
 * Reads the VRM 1.0 node constraints and stores them in an order in which they can be evaluated
 * one after another. A first pass over the nodes parses each constraint, converts its axis to the
 * mirrored frame and drops invalid ones with a warning. A second pass walks from each constraint
 * to the one on its source node and appends the sources first. Constraints caught in a cycle, or
 * depending on one, are left out.
 */
#include <algorithm>
#include <string>

#include "Vrm/Parse/Vrm1ExtensionReaders.h"

namespace Vrm {

namespace {

// The mirror in X turns +X into -X and leaves Y and Z alone.
bool ParseAimAxis(const std::string& text, ConstraintAxis& axis) {
    if (text == "PositiveX") axis = ConstraintAxis::NegativeX;
    else if (text == "NegativeX") axis = ConstraintAxis::PositiveX;
    else if (text == "PositiveY") axis = ConstraintAxis::PositiveY;
    else if (text == "NegativeY") axis = ConstraintAxis::NegativeY;
    else if (text == "PositiveZ") axis = ConstraintAxis::PositiveZ;
    else if (text == "NegativeZ") axis = ConstraintAxis::NegativeZ;
    else return false;
    return true;
}

// A roll about an axis of the mirrored frame is a roll about the same axis.
bool ParseRollAxis(const std::string& text, ConstraintAxis& axis) {
    if (text == "X") axis = ConstraintAxis::PositiveX;
    else if (text == "Y") axis = ConstraintAxis::PositiveY;
    else if (text == "Z") axis = ConstraintAxis::PositiveZ;
    else return false;
    return true;
}

} // namespace

void ReadVrm1NodeConstraints(const GltfSource& source, VrmDocument& document) {
    const std::size_t nodeCount = document.nodes.size();
    // Maps a node to the index of its constraint in read, or -1. The second pass uses it to get
    // from a source node to the constraint that moves it.
    std::vector<int> constraintOf(nodeCount, -1);
    std::vector<VrmNodeConstraint> read;
    for (std::size_t n = 0; n < nodeCount; ++n) {
        const JsonNode extension = source.NodeExtension(n, "VRMC_node_constraint");
        if (!extension.IsObject()) continue;
        const std::string what = "node " + std::to_string(n) + ": constraint";
        const JsonNode c = extension["constraint"];
        VrmNodeConstraint constraint;
        constraint.node = int(n);
        JsonNode body;
        // Stays true for a rotation constraint, which has no axis to parse.
        bool axisOk = true;
        if (c["roll"].IsObject()) {
            body = c["roll"];
            constraint.kind = NodeConstraintKind::Roll;
            axisOk = ParseRollAxis(body["rollAxis"].String(), constraint.axis);
        } else if (c["aim"].IsObject()) {
            body = c["aim"];
            constraint.kind = NodeConstraintKind::Aim;
            axisOk = ParseAimAxis(body["aimAxis"].String(), constraint.axis);
        } else if (c["rotation"].IsObject()) {
            body = c["rotation"];
            constraint.kind = NodeConstraintKind::Rotation;
        } else {
            document.warnings.push_back(what + " is neither roll, aim nor rotation; ignored");
            continue;
        }
        constraint.source = body["source"].Int(-1);
        constraint.weight = std::clamp(body["weight"].Float(1.0f), 0.0f, 1.0f);
        // A node following itself is refused here, as it would be a cycle of one.
        if (constraint.source < 0 || std::size_t(constraint.source) >= nodeCount || constraint.source == int(n)) {
            document.warnings.push_back(what + " has source node " + std::to_string(constraint.source) +
                                        ", which it cannot follow; ignored");
            continue;
        }
        if (!axisOk) {
            document.warnings.push_back(what + " has an unknown axis; ignored");
            continue;
        }
        // Taken before the push, so it is the index the new constraint is about to get. Rejected
        // constraints never reach this line, and their nodes count as unconstrained.
        constraintOf[n] = int(read.size());
        read.push_back(constraint);
    }

    // Depth first over the sources, so each constraint runs after the one its source follows.
    enum class Mark { None, Visiting, Done };
    std::vector<Mark> mark(read.size(), Mark::None);
    // Also set for constraints that merely lead into a cycle: if A follows B while B and C follow
    // each other, all three are dropped.
    std::vector<bool> cyclic(read.size(), false);
    // Returns whether constraint i can be used. The lambda receives itself as an argument because
    // it cannot name itself inside its own body.
    auto visit = [&](auto& self, std::size_t i) -> bool {
        // A finished constraint only repeats its verdict, so it is neither stored nor warned about
        // twice.
        if (mark[i] == Mark::Done) return !cyclic[i];
        // Meeting a constraint that is still being visited means the walk has come back round to
        // it. The false travels back through the callers, which then mark themselves.
        if (mark[i] == Mark::Visiting) return false;
        mark[i] = Mark::Visiting;
        const int upstream = constraintOf[std::size_t(read[i].source)];
        bool ok = upstream < 0 || self(self, std::size_t(upstream));
        mark[i] = Mark::Done;
        cyclic[i] = !ok;
        // Stored after the recursion has stored its source's constraint. If node 5 follows node 4
        // and node 4 follows the unconstrained node 3, the list holds 4, then 5, whichever is
        // visited first.
        if (ok) document.nodeConstraints.push_back(read[i]);
        else
            document.warnings.push_back("node " + std::to_string(read[i].node) +
                                        ": constraint is part of a cycle of constraints; ignored");
        return ok;
    };
    // Starts from each constraint in turn, because one walk reaches only those upstream of it.
    for (std::size_t i = 0; i < read.size(); ++i) visit(visit, i);
}

} // namespace Vrm

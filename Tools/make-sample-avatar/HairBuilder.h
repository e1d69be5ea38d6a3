#pragma once

#include <vector>

#include "Curve.h"
#include "HeadShape.h"
#include "Primitive.h"
#include "Skeleton.h"

namespace SampleAvatar {

// Hair: a cap with a jagged nape, bangs, an ahoge, side locks and twin tails with bobbles.
// The side locks and twin tails hang on chains of extra bones that the constructor adds to the
// skeleton (children of the head) for the spring-bone simulation.
class HairBuilder {
public:
    HairBuilder(Skeleton& skeleton, const HeadShape& head, int detail);

    // The hair primitive and the bobbles (clothes material).
    std::vector<Primitive> build() const;

    const std::vector<int>& twinTailRoots() const { return tailRoots_; }
    const std::vector<int>& sideLockRoots() const { return lockRoots_; }

private:
    struct Chain {
        Curve curve;
        std::vector<int> bones;
        std::vector<float> at; // curve parameter of each bone
    };

    Chain addChain(Skeleton& skeleton, const char* name, int side, std::vector<glm::vec3> points,
                   std::vector<float> boneAt);
    void addCap(Primitive& hair) const;
    void addBangs(Primitive& hair) const;
    void addAhoge(Primitive& hair) const;
    void addSideLock(const Chain& chain, int side, Primitive& hair) const;
    void addTwinTail(const Chain& chain, Primitive& hair, Primitive& bobbles) const;

    const HeadShape& head_;
    int detail_;
    int headBone_;
    std::vector<Chain> tails_;
    std::vector<Chain> locks_;
    std::vector<int> tailRoots_;
    std::vector<int> lockRoots_;
};

} // namespace SampleAvatar

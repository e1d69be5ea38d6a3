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
    std::vector<Primitive> Build() const;

    const std::vector<int>& TwinTailRoots() const { return tailRoots_; }
    const std::vector<int>& SideLockRoots() const { return lockRoots_; }

private:
    struct Chain {
        Curve curve;
        std::vector<int> bones;
        std::vector<float> at; // curve parameter of each bone
    };

    Chain AddChain(Skeleton& skeleton, const char* name, int side, std::vector<glm::vec3> points,
                   std::vector<float> boneAt);
    void AddCap(Primitive& hair) const;
    void AddBangs(Primitive& hair) const;
    void AddAhoge(Primitive& hair) const;
    void AddSideLock(const Chain& chain, int side, Primitive& hair) const;
    void AddTwinTail(const Chain& chain, Primitive& hair, Primitive& bobbles) const;

    const HeadShape& head_;
    int detail_;
    int headBone_;
    std::vector<Chain> tails_;
    std::vector<Chain> locks_;
    std::vector<int> tailRoots_;
    std::vector<int> lockRoots_;
};

} // namespace SampleAvatar

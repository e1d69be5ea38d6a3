#pragma once

#include <vector>

#include "BoneChain.h"
#include "HeadShape.h"
#include "Primitive.h"
#include "Skeleton.h"

namespace SampleAvatar {

// Head, skin and clothes: a top with a ribbon, a pleated skirt over bloomers, puffed sleeves,
// knee socks and shoes. Returns the skin primitive and the clothes primitive.
class BodyBuilder {
public:
    BodyBuilder(const Skeleton& skeleton, const HeadShape& head, int detail);

    std::vector<Primitive> build() const;

private:
    void addHeadAndNeck(Primitive& skin) const;
    void addTorso(Primitive& clothes) const;
    void addSkirt(Primitive& clothes) const;
    void addRibbon(Primitive& clothes) const;
    void addArm(int side, Primitive& skin, Primitive& clothes) const;
    void addHand(int side, Primitive& skin) const;
    void addLeg(int side, Primitive& skin, Primitive& clothes) const;

    BoneChain torsoChain() const;
    BoneChain armChain(int side) const;
    BoneChain legChain(int side) const;
    int bone(const char* name) const { return skeleton_.find(name); }
    int sidedBone(int side, const char* part) const;

    const Skeleton& skeleton_;
    const HeadShape& head_;
    int detail_;
};

} // namespace SampleAvatar

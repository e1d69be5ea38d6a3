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

    std::vector<Primitive> Build() const;

private:
    void AddHeadAndNeck(Primitive& skin) const;
    void AddTorso(Primitive& clothes) const;
    void AddSkirt(Primitive& clothes) const;
    void AddRibbon(Primitive& clothes) const;
    void AddArm(int side, Primitive& skin, Primitive& clothes) const;
    void AddHand(int side, Primitive& skin) const;
    void AddLeg(int side, Primitive& skin, Primitive& clothes) const;

    BoneChain TorsoChain() const;
    BoneChain ArmChain(int side) const;
    BoneChain LegChain(int side) const;
    int BoneIndex(const char* name) const { return skeleton_.Find(name); }
    int SidedBone(int side, const char* part) const;

    const Skeleton& skeleton_;
    const HeadShape& head_;
    int detail_;
};

} // namespace SampleAvatar

#pragma once

#include <vector>

#include "FaceShape.h"
#include "HeadShape.h"
#include "Primitive.h"
#include "Skeleton.h"

namespace SampleAvatar {

// The drawn-on face: eyes (white, iris, lashes), brows, nose, mouth and the blush that the joy
// expression reveals. Every feature is a thin decal over the head and carries every face morph.
class FaceBuilder {
public:
    FaceBuilder(const HeadShape& head, const Skeleton& skeleton, const std::vector<FaceTarget>& targets, int detail);

    std::vector<Primitive> Build() const;

private:
    void AddEyes(Primitive& white, Primitive& iris, Primitive& lines) const;
    void AddBrows(Primitive& lines) const;
    void AddMouth(Primitive& mouth) const;
    void AddDetails(Primitive& lines, Primitive& cheek) const;

    const HeadShape& head_;
    const std::vector<FaceTarget>& targets_;
    int detail_;
    int headBone_;
};

} // namespace SampleAvatar

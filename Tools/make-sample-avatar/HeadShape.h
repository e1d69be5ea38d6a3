#pragma once

#include <glm/vec3.hpp>

namespace SampleAvatar {

// The head: an ellipsoid whose lower half narrows towards the chin. Face features are laid
// onto its front as thin decals, so the surface is also needed as a function of (x, y).
class HeadShape {
public:
    HeadShape(glm::vec3 centre, glm::vec3 radii);

    // Point at polar angle theta (0 = top) and azimuth alpha (0 = front, -Z; negative = left, -X).
    glm::vec3 Point(float theta, float alpha) const;
    // Point of the front surface at (x, y), lifted by `lift` along the surface normal.
    glm::vec3 Front(float x, float y, float lift) const;
    glm::vec3 FrontNormal(float x, float y) const;

    glm::vec3 Centre() const { return centre_; }
    glm::vec3 Radii() const { return radii_; }

private:
    float Taper(float y) const;
    glm::vec3 FrontSurface(float x, float y) const;

    glm::vec3 centre_;
    glm::vec3 radii_;
};

} // namespace SampleAvatar

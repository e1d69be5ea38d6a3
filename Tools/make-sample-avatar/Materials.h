#pragma once

namespace SampleAvatar {

// Material slots; material i uses texture i.
enum MaterialId : int {
    SkinMaterial,
    ClothesMaterial,
    HairMaterial,
    EyeWhiteMaterial,
    EyeIrisMaterial,
    FaceLineMaterial,
    MouthMaterial,
    CheekMaterial,
    MaterialCount
};

} // namespace SampleAvatar

#pragma once

#include "Engine/Rendering/Texture.h"

#include <string>
#include <vector>

namespace Engine {

class Runtime;

// What one quality level costs. The three levels:
//   0 "Very Low": no MSAA, no outlines, textures filtered bilinear at most, no anisotropy;
//   1 "Medium":   no MSAA, outlines, trilinear filtering;
//   2 "Ultra":    4x MSAA (or the device's maximum), outlines, trilinear and anisotropic filtering.
struct QualityLevel {
    std::string name;
    int msaaSamples = 1;
    bool outlines = false;
    FilterMode maxFilter = FilterMode::Trilinear;
    bool anisotropic = false;
};

class QualitySettings {
public:
    static QualitySettings& Of(Runtime& runtime);
    QualitySettings();

    const std::vector<QualityLevel>& Levels() const { return levels_; }
    int GetQualityLevel() const { return level_; }
    // Throws std::out_of_range for an index that names no level. Without applyExpensiveChanges
    // the MSAA sample count (a new multisample buffer) stays as it was until a later switch
    // that applies expensive changes.
    void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    // The level in force, with the MSAA samples actually applied.
    QualityLevel Current() const;

private:
    std::vector<QualityLevel> levels_;
    int level_ = 1;
    int appliedMsaa_ = 1;
};

} // namespace Engine

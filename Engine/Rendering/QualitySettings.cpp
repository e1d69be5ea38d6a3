/*
 * Keeps the table of quality levels and two separate pieces of state: the index of the chosen
 * level and the MSAA sample count in force, which can lag behind it.
 */
#include "Engine/Rendering/QualitySettings.h"

#include "Engine/Core/Runtime.h"

#include <stdexcept>
#include <string>

namespace Engine {

QualitySettings& QualitySettings::Of(Runtime& runtime) { return runtime.Service<QualitySettings>(); }

QualitySettings::QualitySettings()
    : levels_{
          {"Very Low", 1, false, FilterMode::Bilinear, false},
          {"Medium", 1, true, FilterMode::Trilinear, false},
          {"Ultra", 4, true, FilterMode::Trilinear, true},
      } {
    appliedMsaa_ = levels_[static_cast<std::size_t>(level_)].msaaSamples;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    // Checked before anything is written, so a throw leaves the current level as it was.
    if (index < 0 || index >= static_cast<int>(levels_.size()))
        throw std::out_of_range("no quality level " + std::to_string(index) + " (there are " +
                                std::to_string(levels_.size()) + ")");
    level_ = index;
    // Switching from level 1 to 2 without this gives Ultra's outlines and filtering with 1 sample
    // still.
    if (applyExpensiveChanges) appliedMsaa_ = levels_[static_cast<std::size_t>(index)].msaaSamples;
}

QualityLevel QualitySettings::Current() const {
    QualityLevel level = levels_[static_cast<std::size_t>(level_)];
    level.msaaSamples = appliedMsaa_;
    return level;
}

} // namespace Engine

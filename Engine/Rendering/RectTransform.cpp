/*
 * Computes a UI rectangle from its parent's, and reads the layout fields from scene settings.
 * Nothing is cached, so each call of ComputeRect uses the fields as they are then.
 */
#include "Engine/Rendering/RectTransform.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneSettings.h"

#include <algorithm>

namespace Engine {

Rect RectTransform::ComputeRect(const Rect& parent) const {
    Vector2 parentMin(parent.x, parent.y), parentSize(parent.width, parent.height);
    Vector2 lo = parentMin + anchorMin_ * parentSize;
    Vector2 hi = parentMin + anchorMax_ * parentSize;
    Vector2 size = (hi - lo) + sizeDelta_;
    // The divisions below need a positive sizeDelta; with an empty parent the unscaled size stays.
    if (aspectMode_ != AspectMode::None && sizeDelta_.x > 0 && sizeDelta_.y > 0 && parent.width > 0 &&
        parent.height > 0) {
        float sx = parent.width / sizeDelta_.x, sy = parent.height / sizeDelta_.y;
        // For a 1920x1080 parent and a 100x100 sizeDelta the ratios are 19.2 and 10.8: enveloping
        // gives 1920x1920, fitting 1080x1080.
        float scale = aspectMode_ == AspectMode::EnvelopeParent ? std::max(sx, sy) : std::min(sx, sy);
        size = sizeDelta_ * scale;
    }
    // With the default fields and a 200x100 parent at the origin, the anchor point is (100, 50)
    // and the corner (50, 0).
    Vector2 anchorPoint = lo + (hi - lo) * pivot_ + anchoredPosition_;
    Vector2 corner = anchorPoint - size * pivot_;
    return {corner.x, corner.y, size.x, size.y};
}

namespace {
void ReadVector2(const SceneSettings& s, std::string_view key, Vector2& out) {
    auto v = s.Get(key);
    // An absent key keeps the field's current value.
    if (!v) return;
    if (!v->IsArray() || v->Size() != 2) {
        Log::Warning("RectTransform: " + std::string(key) + " must be [x, y]");
        return;
    }
    out = Vector2(v->At(0).AsFloat(), v->At(1).AsFloat());
}
} // namespace

void RectTransform::Deserialize(const SceneSettings& s) {
    ReadVector2(s, "anchorMin", anchorMin_);
    ReadVector2(s, "anchorMax", anchorMax_);
    ReadVector2(s, "pivot", pivot_);
    ReadVector2(s, "anchoredPosition", anchoredPosition_);
    ReadVector2(s, "sizeDelta", sizeDelta_);
    std::string mode;
    s.Read("aspectMode", mode);
    if (mode == "None") aspectMode_ = AspectMode::None;
    else if (mode == "EnvelopeParent") aspectMode_ = AspectMode::EnvelopeParent;
    else if (mode == "FitInParent") aspectMode_ = AspectMode::FitInParent;
    else if (!mode.empty()) Log::Warning("RectTransform: unknown aspectMode " + mode);
}

} // namespace Engine

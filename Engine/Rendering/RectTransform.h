#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Rendering/Rect.h"

namespace Engine {

// How a UI rectangle follows its parent's aspect.
enum class AspectMode {
    None,
    // Keeps the aspect of sizeDelta and grows until it covers the parent (centred on the anchors).
    EnvelopeParent,
    // Keeps the aspect of sizeDelta and grows until it touches the parent's sides.
    FitInParent,
};

// Layout of a UI element inside its parent's rectangle, in canvas pixels (origin bottom left).
// The anchors are fractions of the parent; sizeDelta is the size beyond the anchors' span; the
// pivot is the point of the rectangle that sits at the anchors plus anchoredPosition.
class RectTransform : public Component {
public:
    using Component::Component;

    const Vector2& AnchorMin() const { return anchorMin_; }
    const Vector2& AnchorMax() const { return anchorMax_; }
    void SetAnchors(const Vector2& min, const Vector2& max) {
        anchorMin_ = min;
        anchorMax_ = max;
    }
    const Vector2& Pivot() const { return pivot_; }
    void SetPivot(const Vector2& pivot) { pivot_ = pivot; }
    const Vector2& AnchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(const Vector2& p) { anchoredPosition_ = p; }
    const Vector2& SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const Vector2& size) { sizeDelta_ = size; }
    AspectMode GetAspectMode() const { return aspectMode_; }
    void SetAspectMode(AspectMode mode) { aspectMode_ = mode; }

    Rect ComputeRect(const Rect& parent) const;

    // Settings: anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta ([x, y] each) and
    // aspectMode ("None", "EnvelopeParent", "FitInParent").
    void Deserialize(const SceneSettings& settings) override;

private:
    Vector2 anchorMin_{0.5f};
    Vector2 anchorMax_{0.5f};
    Vector2 pivot_{0.5f};
    Vector2 anchoredPosition_{0.0f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    AspectMode aspectMode_ = AspectMode::None;
};

} // namespace Engine

#pragma once

#include "Canvas.h"
#include "PreviewRig.h"

namespace PreviewPose {

// Front: seen from where the figure faces (its left on the picture's right). Side: seen from
// its right, facing the picture's right.
enum class View { Front, Side };

// Draws the rig's bones as a stick figure standing on the ground line at `ground` (pixels);
// `scale` is pixels per metre. The figure's left side is blue, its right side red.
void DrawFigure(Canvas& canvas, const PreviewRig& rig, View view, glm::vec2 ground, float scale);

} // namespace PreviewPose

#pragma once

namespace Engine {

class Runtime;

// Steps every enabled Animator on an active object once per frame, in FramePhase::Animation,
// by the frame's (scaled) delta time. Install once per runtime.
class AnimationSystem {
public:
    static void Install(Runtime& runtime);
};

} // namespace Engine

#pragma once

namespace Engine {

class GraphicsDevice;
class Runtime;

// The immediate-mode GUI pass in FramePhase::Gui: starts a GUI frame over the whole screen,
// dispatches OnGUI for Layout and then for Repaint, and draws the result over the screen
// picture (after the cameras). The device must stay alive while the runtime runs frames.
class GuiSystem {
public:
    static void Install(Runtime& runtime, GraphicsDevice& device);
};

} // namespace Engine

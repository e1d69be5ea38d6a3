#pragma once

#include <cstddef>

namespace Engine {

class GraphicsDevice;
class Renderer;
class Runtime;

// How far a call of RenderSystem::WarmUpNext got.
enum class WarmUpProgress {
    Done,    // nothing is left of the renderer's warm-up
    More,    // a piece was done; call again
    Waiting, // the next piece waits for a program linking on the upload thread; call again later
};

// Renders the runtime's cameras in FramePhase::Render: the screen picture is cleared, every
// enabled renderer is prepared once (skinning, morphs), then each enabled camera (ascending
// depth) draws into its target texture, or onto the screen without one; canvases without a
// camera go over the screen last. Without a window (Screen::HasWindow) there is no screen
// picture: only cameras with a target draw. The quality level in force picks MSAA, outlines and filtering.
// The device must stay alive while the runtime runs frames; without it nothing is drawn.
class RenderSystem {
public:
    static void Install(Runtime& runtime, GraphicsDevice& device);
    // Instead of Install: only the per-frame preparation of every enabled renderer (skin
    // matrices, morph blends and their uploads) runs, and nothing is drawn, so the CPU side of
    // a frame can be measured without the draw calls.
    static void InstallPreparationOnly(Runtime& runtime, GraphicsDevice& device);
    // Compiles and links every shader program a draw of the renderer can use (its outline pass
    // too, whatever the quality level) on the current device, so that its first draw compiles
    // none. Returns how many programs were new; 0 without a current device.
    static int CompilePrograms(const Renderer& renderer);
    // The same programs, those not made yet, each compiled and linked by a job of its own on
    // the upload threads of the runtime's device (the current device without a render system),
    // so that the main thread only finishes them. Returns how many were submitted; 0 without a
    // device or an upload thread, and CompilePrograms does the work.
    static int CompileProgramsInBackground(Runtime& runtime, const Renderer& renderer);
    // The next piece of the work of the renderer's first draw, done ahead: its GL data is
    // prepared as a frame would, each of its programs compiled and linked (the outline's too,
    // whatever the quality level), and each submesh drawn with each into a small off-screen
    // target made like the cameras' targets (multisampled as they draw at the quality level in
    // force). The first frame that draws the renderer then
    // leaves nothing to the driver either (which finishes a program for the state of its first
    // draw). Start with `cursor` 0 and call again until it returns Done; each call does one
    // piece, or none while the piece's program still links in the background (Waiting: the
    // cursor stays). Without an installed render system the first call compiles the programs.
    static WarmUpProgress WarmUpNext(Runtime& runtime, Renderer& renderer, std::size_t& cursor);
    // Draw calls of the last rendered frame.
    static std::size_t LastFrameDrawCalls(Runtime& runtime);
};

} // namespace Engine

#pragma once

namespace Engine {

class Runtime;

// Application-wide settings of a runtime.
class Application {
public:
    static Application& Of(Runtime& runtime);

    // Frames per second the frame pacing aims at; -1 leaves the pace to the runner.
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

private:
    int targetFrameRate_ = -1;
};

} // namespace Engine

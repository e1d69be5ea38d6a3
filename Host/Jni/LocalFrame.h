#pragma once

#include "Engine/Platform/HostInterop.h"

#include <jni.h>

namespace Host::Jni {

// Frees every local reference made while it lives. Native code called from Java keeps its
// local references until it returns, and an attached native thread until it detaches, so a
// call made every frame needs its own frame.
class LocalFrame {
public:
    LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
        if (env_->PushLocalFrame(capacity) != 0) {
            env_->ExceptionClear();
            throw Engine::HostInteropError("the Java VM has no room for local references");
        }
    }
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

} // namespace Host::Jni

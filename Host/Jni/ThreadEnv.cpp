#include "Host/Jni/ThreadEnv.h"

#include "Engine/Platform/HostInterop.h"

namespace Host::Jni {

namespace {

// Lives as long as the thread it attached; a thread attached by its creator is left alone.
struct Detacher {
    JavaVM* vm = nullptr;
    ~Detacher() {
        if (vm) vm->DetachCurrentThread();
    }
};

} // namespace

JNIEnv* ThreadEnv(JavaVM* vm) {
    if (!vm) throw Engine::HostInteropError("no Java VM to call the host in");
    void* env = nullptr;
    const jint state = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (state == JNI_OK) return static_cast<JNIEnv*>(env);
    if (state != JNI_EDETACHED) throw Engine::HostInteropError("the Java VM does not offer JNI 1.6");

    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("stage-native"), nullptr};
    if (vm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK)
        throw Engine::HostInteropError("cannot attach this thread to the Java VM");
    thread_local Detacher detacher;
    detacher.vm = vm;
    return static_cast<JNIEnv*>(env);
}

} // namespace Host::Jni

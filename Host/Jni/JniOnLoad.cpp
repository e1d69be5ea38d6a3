// Only in the shared library the host app loads: System.loadLibrary runs this once.
#include "Engine/Core/Log.h"
#include "Host/Jni/JavaText.h"
#include "Host/Jni/StageNatives.h"

#include <jni.h>

#include <string>

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    JNIEnv* jni = static_cast<JNIEnv*>(env);
    // Here FindClass sees the classes of the loader that loaded this library.
    const char* className = HOST_BRIDGE_PACKAGE "/DorozarStage";
    jclass stage = jni->FindClass(className);
    if (!stage || Host::Jni::RegisterStageNatives(jni, stage) != JNI_OK) {
        Engine::Log::Error(std::string("cannot register the natives of ") + className + ": " +
                           Host::Jni::TakeJavaException(jni));
        return JNI_ERR;
    }
    jni->DeleteLocalRef(stage);
    return JNI_VERSION_1_6;
}

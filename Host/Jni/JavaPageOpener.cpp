/*
 * Shows a page by up to three ways in turn: the host's opener object, a static method of the stage
 * class, then the platform. The constructor and SetHostOpener keep the global references and
 * method ids that Open uses. A Java exception in Open is logged and ends the attempt, so the
 * platform's turn comes only when there is no host opener and the static method is absent or
 * answers false.
 */
#include "Host/Jni/JavaPageOpener.h"

#include "Engine/Core/Log.h"
#include "Engine/Platform/HostInterop.h"
#include "Engine/Platform/SystemBrowser.h"
#include "Host/Jni/JavaText.h"
#include "Host/Jni/LocalFrame.h"
#include "Host/Jni/ThreadEnv.h"

namespace Host::Jni {

JavaPageOpener::JavaPageOpener(JavaVM* vm, JNIEnv* env, jclass stageClass) : vm_(vm) {
    // The class passed in is a local reference that ends with the native call, so a global one is
    // needed to use it in later frames.
    stageClass_ = static_cast<jclass>(env->NewGlobalRef(stageClass));
    openInSystemBrowser_ = env->GetStaticMethodID(stageClass, "openInSystemBrowser", "(Ljava/lang/String;)Z");
    // A class without it (one a test registered the natives on) has only the platform's way.
    if (!openInSystemBrowser_) TakeJavaException(env);
}

JavaPageOpener::~JavaPageOpener() {
    try {
        JNIEnv* env = ThreadEnv(vm_);
        if (hostOpener_) env->DeleteGlobalRef(hostOpener_);
        if (stageClass_) env->DeleteGlobalRef(stageClass_);
    } catch (const Engine::HostInteropError&) {
        // The VM is going away with its references.
    }
}

void JavaPageOpener::SetHostOpener(JNIEnv* env, jobject opener) {
    jmethodID open = nullptr;
    if (opener) {
        LocalFrame frame(env, 2);
        jclass type = env->GetObjectClass(opener);
        // Looked up before the old opener is released, so an unsuitable object throws and the
        // former opener stays in use.
        open = env->GetMethodID(type, "open", "(Ljava/lang/String;)V");
        if (!open)
            throw Engine::HostInteropError("the opener has no method void open(String): " + TakeJavaException(env));
    }
    if (hostOpener_) env->DeleteGlobalRef(hostOpener_);
    hostOpener_ = opener ? env->NewGlobalRef(opener) : nullptr;
    open_ = open;
}

void JavaPageOpener::Open(const std::string& url) {
    // A JNIEnv is valid on one thread only, so the VM is what is stored and the env is asked for
    // at each call.
    JNIEnv* env = ThreadEnv(vm_);
    LocalFrame frame(env, 2);
    jstring text = ToJavaString(env, url);
    if (!text) {
        Engine::Log::Error("cannot show the sign-in page: " + TakeJavaException(env));
        return;
    }
    if (hostOpener_) {
        env->CallVoidMethod(hostOpener_, open_, text);
        if (std::string cause = TakeJavaException(env); !cause.empty())
            Engine::Log::Error("the host's page opener failed: " + cause);
        // A host opener has the last word: even when it throws, no other way is tried.
        return;
    }
    if (openInSystemBrowser_) {
        const bool opened = env->CallStaticBooleanMethod(stageClass_, openInSystemBrowser_, text);
        // Checked before opened is used, as a call that threw has no meaningful result.
        if (std::string cause = TakeJavaException(env); !cause.empty()) {
            Engine::Log::Error("cannot show the sign-in page: " + cause);
            return;
        }
        if (opened) return;
    }
    Engine::SystemBrowser::OpenWithPlatform(url);
}

} // namespace Host::Jni

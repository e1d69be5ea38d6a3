/*
 * Carries host log entries to a Java object. Set looks up onLog, swaps the global reference in the
 * one shared Listener, then installs or removes Deliver as the host log's handler. Deliver copies
 * what it needs under the listener's mutex and calls Java after releasing it, so onLog can itself
 * call Set without a deadlock.
 */
#include "Host/Jni/JavaLogListener.h"

#include "Host/HostLog.h"
#include "Host/Jni/JavaText.h"
#include "Host/Jni/LocalFrame.h"
#include "Host/Jni/ThreadEnv.h"

#include <mutex>

namespace Host::Jni {

namespace {

struct Listener {
    std::mutex mutex;
    JavaVM* vm = nullptr;
    jobject object = nullptr; // global reference
    jmethodID onLog = nullptr;
};

Listener& Current() {
    // Never destroyed: threads may still log while the process exits.
    static Listener* listener = new Listener();
    return *listener;
}

void Deliver(void*, int level, const char* text) {
    Listener& listener = Current();
    JNIEnv* env = nullptr;
    jobject object = nullptr;
    jmethodID onLog = nullptr;
    try {
        std::lock_guard lock(listener.mutex);
        // Another thread may have picked up this handler just before Set removed the listener.
        if (!listener.object) return;
        env = ThreadEnv(listener.vm);
        // A local reference of its own: the listener may be replaced while this call runs.
        object = env->NewLocalRef(listener.object);
        onLog = listener.onLog;
    } catch (const Engine::HostInteropError& e) {
        // Written straight to the default output, since an entry logged through the engine would
        // come back here.
        HostLog::WriteDefault(Engine::LogLevel::Error, e.what());
        return;
    }
    if (!object) return;
    try {
        LocalFrame frame(env, 2);
        jstring javaText = ToJavaString(env, text);
        if (javaText) env->CallVoidMethod(object, onLog, static_cast<jint>(level), javaText);
        // Clears whatever ToJavaString or onLog threw, so that it does not surface in the Java
        // code that happened to cause the entry.
        TakeJavaException(env);
    } catch (const Engine::HostInteropError&) {}
    // On an attached native thread no return to Java would free this reference.
    env->DeleteLocalRef(object);
}

} // namespace

void JavaLogListener::Set(JNIEnv* env, jobject object) {
    jmethodID onLog = nullptr;
    if (object) {
        LocalFrame frame(env, 2);
        // Done before the shared state is touched: an object without onLog throws here and the
        // previous listener stays in place.
        onLog = env->GetMethodID(env->GetObjectClass(object), "onLog", "(ILjava/lang/String;)V");
        if (!onLog)
            throw Engine::HostInteropError("the log listener has no method void onLog(int, String): " +
                                           TakeJavaException(env));
    }
    Listener& listener = Current();
    {
        std::lock_guard lock(listener.mutex);
        if (listener.object) env->DeleteGlobalRef(listener.object);
        listener.object = object ? env->NewGlobalRef(object) : nullptr;
        listener.onLog = onLog;
        if (!listener.vm) env->GetJavaVM(&listener.vm);
    }
    // Must follow the release of the mutex: SetHandler replays the backlog through Deliver on this
    // thread, and Deliver locks the same mutex.
    HostLog::Instance().SetHandler(object ? &Deliver : nullptr, nullptr);
}

} // namespace Host::Jni

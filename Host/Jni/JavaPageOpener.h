#pragma once

#include <jni.h>

#include <string>

namespace Host::Jni {

// How a stage made from Java shows the sign-in page. The host's opener (an object with
// `void open(String)`) when it set one; otherwise the stage class's own
// `static boolean openInSystemBrowser(String)`, which starts Android's view intent and answers
// false where the Android classes are missing; then the platform's way.
class JavaPageOpener {
public:
    // stageClass: the class the natives belong to (the opener keeps a global reference).
    JavaPageOpener(JavaVM* vm, JNIEnv* env, jclass stageClass);
    ~JavaPageOpener();
    JavaPageOpener(const JavaPageOpener&) = delete;
    JavaPageOpener& operator=(const JavaPageOpener&) = delete;

    // null: the default again.
    void SetHostOpener(JNIEnv* env, jobject opener);
    // On the thread that runs the frame. Failures go to the log.
    void Open(const std::string& url);

private:
    JavaVM* vm_;
    jclass stageClass_ = nullptr; // global reference
    jmethodID openInSystemBrowser_ = nullptr;
    jobject hostOpener_ = nullptr; // global reference
    jmethodID open_ = nullptr;
};

} // namespace Host::Jni

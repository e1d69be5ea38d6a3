#pragma once

#include <jni.h>

namespace Host::Jni {

// The JNI environment of the calling thread. A thread the JVM does not know yet is attached
// (as a daemon, so it never holds up the JVM's shutdown) and detached again when it ends.
// Throws Engine::HostInteropError when the thread cannot be attached.
JNIEnv* ThreadEnv(JavaVM* vm);

} // namespace Host::Jni

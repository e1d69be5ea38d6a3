#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace Host::Jni {

// A new local Java string; nullptr with an exception pending when the JVM could not make one.
jstring ToJavaString(JNIEnv* env, std::string_view utf8);
// The text of a Java string; empty for null.
std::string FromJavaString(JNIEnv* env, jstring text);

// Clears the pending Java exception and returns its Throwable.toString(); empty when none is
// pending. Every JNI call that can throw is followed by this before the next JNI call.
std::string TakeJavaException(JNIEnv* env);

} // namespace Host::Jni

#pragma once

#include <jni.h>

namespace Host::Jni {

// The process's Java log listener (an object with `void onLog(int level, String text)`): the
// host log's handler while one is set. Entries come from any thread; one the JVM does not know
// is attached. A listener that throws has its exception cleared; the entry is then lost to it.
class JavaLogListener {
public:
    // null: the default log output again.
    static void Set(JNIEnv* env, jobject listener);
};

} // namespace Host::Jni

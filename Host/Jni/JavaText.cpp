/*
 * Converts text between UTF-8 and Java strings by way of UTF-16, and turns a pending Java
 * exception into text. JNI's own UTF functions are avoided because their modified UTF-8 encodes
 * U+0000 and characters above U+FFFF differently.
 */
#include "Host/Jni/JavaText.h"

#include "Host/Jni/Utf16.h"

namespace Host::Jni {

jstring ToJavaString(JNIEnv* env, std::string_view utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

std::string FromJavaString(JNIEnv* env, jstring text) {
    if (!text) return {};
    // The length counts UTF-16 units, not characters: one character above U+FFFF takes two.
    std::u16string units(static_cast<std::size_t>(env->GetStringLength(text)), u'\0');
    env->GetStringRegion(text, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return Utf16ToUtf8(units);
}

std::string TakeJavaException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return {};
    // Must come before the lookups below, which may not run with an exception pending.
    env->ExceptionClear();

    // Stays when a lookup fails or toString throws, so a caller that tests for an empty result
    // still notices the exception.
    std::string text = "a Java exception whose text could not be read";
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID toString = throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto javaText = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (!env->ExceptionCheck()) text = FromJavaString(env, javaText);
        if (javaText) env->DeleteLocalRef(javaText);
    }
    // toString itself may have thrown (or the lookups failed); that one is not the caller's.
    env->ExceptionClear();
    if (throwable) env->DeleteLocalRef(throwable);
    env->DeleteLocalRef(thrown);
    return text;
}

} // namespace Host::Jni

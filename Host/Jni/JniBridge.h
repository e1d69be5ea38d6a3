#pragma once

#include "Engine/Platform/HostInterop.h"

#include <jni.h>

#include <map>
#include <mutex>
#include <string>

namespace Host {

// The host app's bridge through JNI. Each call makes a new instance of the class with its
// public no-argument constructor and calls the public instance method whose signature follows
// from the arguments (a string as java.lang.String, int32 as int, bool as boolean, returning
// void), then drops the instance. A missing class or method, or a Java exception, is cleared
// and thrown as Engine::HostInteropError carrying the exception's text.
//
// Any thread may call: one the JVM does not know is attached. Classes are looked up through
// the given class loader, because FindClass on a thread attached from native code sees only
// the system class path, never the app's classes. Found classes and methods are kept.
class JniBridge : public Engine::HostInterop {
public:
    // classLoader: a loader that sees the host's classes (the bridge keeps a global reference
    // of its own), or nullptr to use FindClass of the calling thread. package: where a simple
    // class name lives, as a JNI path ("com/dorozar/ivaz"); empty for the default package.
    JniBridge(JavaVM* vm, jobject classLoader, std::string package);
    ~JniBridge() override;
    JniBridge(const JniBridge&) = delete;
    JniBridge& operator=(const JniBridge&) = delete;

    // className: a simple name of the package, or a full one with '.' or '/' separators.
    void Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) override;
    bool HasClass(std::string_view className) override;

    // The JNI method signature for these arguments, e.g. "(III)V".
    static std::string Signature(std::span<const Engine::HostValue> args);

private:
    // The full name with dots, as Class.getName() has it.
    std::string BinaryName(std::string_view className) const;
    // A kept global reference; throws HostInteropError when the class cannot be loaded.
    jclass ResolveClass(JNIEnv* env, const std::string& binaryName);
    jclass LoadClass(JNIEnv* env, const std::string& binaryName);
    // A kept public instance method or constructor ("<init>"); throws HostInteropError.
    jmethodID ResolveMethod(JNIEnv* env, const std::string& binaryName, jclass type, std::string_view method,
                            const std::string& signature);
    // Whether a method or constructor is public (Member.getModifiers()).
    bool IsPublic(JNIEnv* env, jclass type, jmethodID id);

    JavaVM* vm_;
    jobject classLoader_ = nullptr; // global reference
    jmethodID loadClass_ = nullptr;
    jmethodID getModifiers_ = nullptr;
    std::string package_;

    std::mutex mutex_; // the caches; never held while Java code runs
    std::map<std::string, jclass, std::less<>> classes_;
    std::map<std::string, jmethodID, std::less<>> methods_; // "<class>.<method><signature>"
};

} // namespace Host

/*
 * Calls a method of a Java class, both chosen by name at run time. Invoke completes the class
 * name, resolves class, constructor and method, converts the arguments, makes an instance and
 * calls it; a Java exception on the way is cleared and becomes a HostInteropError. Classes and
 * method ids that were found are cached under mutex_, while the lookups run unlocked, since
 * loading a class can run Java code that calls back into the bridge. Failed lookups are not cached
 * and are tried again at the next call.
 */
#include "Host/Jni/JniBridge.h"

#include "Host/Jni/JavaText.h"
#include "Host/Jni/LocalFrame.h"
#include "Host/Jni/ThreadEnv.h"

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

namespace Host {

namespace {

constexpr jint PublicModifier = 0x0001; // java.lang.reflect.Modifier.PUBLIC

// The pending exception's text in parentheses, for an error message; empty when none.
std::string Cause(JNIEnv* env) {
    const std::string text = Jni::TakeJavaException(env);
    return text.empty() ? std::string() : " (" + text + ")";
}

// A system class and one of its methods; the bridge cannot work without them.
jmethodID SystemMethod(JNIEnv* env, const char* className, const char* method, const char* signature) {
    // The frame frees the class reference on return. The method id is no reference and stays valid
    // while its class is loaded.
    Jni::LocalFrame frame(env, 4);
    jclass type = env->FindClass(className);
    jmethodID id = type ? env->GetMethodID(type, method, signature) : nullptr;
    if (!id) throw Engine::HostInteropError(std::string("the Java VM lacks ") + className + "." + method + Cause(env));
    return id;
}

} // namespace

JniBridge::JniBridge(JavaVM* vm, jobject classLoader, std::string package) : vm_(vm), package_(std::move(package)) {
    JNIEnv* env = Jni::ThreadEnv(vm_);
    // Taken from the Member interface, so one id serves both the Method and the Constructor
    // objects that IsPublic reads.
    getModifiers_ = SystemMethod(env, "java/lang/reflect/Member", "getModifiers", "()I");
    if (classLoader) {
        loadClass_ = SystemMethod(env, "java/lang/ClassLoader", "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        // The global reference is taken last, because the destructor does not run when a
        // constructor throws: a failed lookup above leaves nothing to release.
        classLoader_ = env->NewGlobalRef(classLoader);
        if (!classLoader_) throw Engine::HostInteropError("cannot keep the host's class loader" + Cause(env));
    }
}

JniBridge::~JniBridge() {
    JNIEnv* env = nullptr;
    try {
        env = Jni::ThreadEnv(vm_);
    } catch (const Engine::HostInteropError&) {
        return; // the references go with the JVM
    }
    // Only the classes are references; the method ids in methods_ need no release.
    for (auto& [name, type] : classes_) env->DeleteGlobalRef(type);
    if (classLoader_) env->DeleteGlobalRef(classLoader_);
}

// The order and types of the arguments pick the Java overload: a string, a bool and an int32 give
// "(Ljava/lang/String;ZI)V".
std::string JniBridge::Signature(std::span<const Engine::HostValue> args) {
    std::string signature = "(";
    for (const auto& arg : args) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) signature += "Ljava/lang/String;";
                else if constexpr (std::is_same_v<T, bool>) signature += "Z";
                else signature += "I";
            },
            arg);
    }
    return signature + ")V";
}

std::string JniBridge::BinaryName(std::string_view className) const {
    std::string name;
    // Only a name without separators gets the package: with package "a/b", "Host" becomes
    // "a.b.Host", while "c/Host" becomes "c.Host".
    if (className.find_first_of("./") == std::string_view::npos && !package_.empty()) name = package_ + "/";
    name += className;
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

jclass JniBridge::LoadClass(JNIEnv* env, const std::string& binaryName) {
    // Frees the name and the found class on return, so what is handed back has to be the global
    // reference made below.
    Jni::LocalFrame frame(env, 4);
    jobject found = nullptr;
    if (classLoader_) {
        jstring name = Jni::ToJavaString(env, binaryName);
        if (name) found = env->CallObjectMethod(classLoader_, loadClass_, name);
    } else {
        std::string path = binaryName;
        // FindClass wants slashes where ClassLoader.loadClass wants dots.
        std::replace(path.begin(), path.end(), '.', '/');
        found = env->FindClass(path.c_str());
    }
    // Clears the exception of either branch, or of a failed string, before the next JNI call.
    const std::string cause = Cause(env);
    if (!found) throw Engine::HostInteropError("no host class " + binaryName + cause);
    auto global = static_cast<jclass>(env->NewGlobalRef(found));
    if (!global) throw Engine::HostInteropError("cannot keep the host class " + binaryName + Cause(env));
    return global;
}

jclass JniBridge::ResolveClass(JNIEnv* env, const std::string& binaryName) {
    {
        std::lock_guard lock(mutex_);
        // Entries are removed only in the destructor, so the reference stays valid for the
        // bridge's lifetime after the lock is released.
        if (auto it = classes_.find(binaryName); it != classes_.end()) return it->second;
    }
    jclass loaded = LoadClass(env, binaryName);
    std::lock_guard lock(mutex_);
    // Two threads may load the same class at once. The first entry stays, and both return that
    // one.
    auto [it, inserted] = classes_.emplace(binaryName, loaded);
    if (!inserted) env->DeleteGlobalRef(loaded); // another thread was first
    return it->second;
}

bool JniBridge::IsPublic(JNIEnv* env, jclass type, jmethodID id) {
    Jni::LocalFrame frame(env, 2);
    // JNI calls private methods as readily as public ones, so the access rule has to be checked by
    // hand through reflection.
    jobject member = env->ToReflectedMethod(type, id, JNI_FALSE);
    const jint modifiers = member ? env->CallIntMethod(member, getModifiers_) : 0;
    const std::string cause = Cause(env);
    if (!member || !cause.empty()) throw Engine::HostInteropError("cannot read a host method's modifiers" + cause);
    return (modifiers & PublicModifier) != 0;
}

jmethodID JniBridge::ResolveMethod(JNIEnv* env, const std::string& binaryName, jclass type, std::string_view method,
                                   const std::string& signature) {
    // The signature is part of the key to keep overloads apart, as in "a.b.Host.show(I)V" and
    // "a.b.Host.show(Z)V".
    std::string key = binaryName + "." + std::string(method) + signature;
    {
        std::lock_guard lock(mutex_);
        if (auto it = methods_.find(key); it != methods_.end()) return it->second;
    }
    const std::string name(method);
    jmethodID id = env->GetMethodID(type, name.c_str(), signature.c_str());
    // Taken before IsPublic, which makes JNI calls of its own and may not start with an exception
    // pending.
    const std::string cause = Cause(env);
    const bool constructor = name == "<init>";
    const std::string what = constructor ? "public constructor " + binaryName + signature
                                         : "public method " + binaryName + "." + name + signature;
    if (!id || !IsPublic(env, type, id)) throw Engine::HostInteropError("no " + what + cause);
    std::lock_guard lock(mutex_);
    // If another thread was first, its entry holds the same id and nothing needs freeing.
    methods_.emplace(std::move(key), id);
    return id;
}

void JniBridge::Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) {
    JNIEnv* env = Jni::ThreadEnv(vm_);
    // Room for one reference per argument, as each may become a Java string, plus four for the
    // instance and the like. Leaving the frame is what drops the instance.
    Jni::LocalFrame frame(env, static_cast<jint>(args.size()) + 4);
    const std::string binaryName = BinaryName(className);
    jclass type = ResolveClass(env, binaryName);
    jmethodID constructor = ResolveMethod(env, binaryName, type, "<init>", "()V");
    // Both methods are resolved before an instance is made, so an unknown method throws without
    // the host's constructor having run.
    jmethodID target = ResolveMethod(env, binaryName, type, method, Signature(args));

    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A jvalue is a union, and the member written must match the letter Signature chose: l for
        // a string, z for Z, i for I.
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    values[i].l = Jni::ToJavaString(env, value);
                    if (!values[i].l) throw Engine::HostInteropError("cannot pass a string to the host" + Cause(env));
                } else if constexpr (std::is_same_v<T, bool>) {
                    values[i].z = value ? JNI_TRUE : JNI_FALSE;
                } else {
                    values[i].i = value;
                }
            },
            args[i]);
    }

    jobject instance = env->NewObject(type, constructor);
    if (const std::string cause = Jni::TakeJavaException(env); !cause.empty() || !instance)
        throw Engine::HostInteropError("new " + binaryName + "() threw " + cause);
    env->CallVoidMethodA(instance, target, values.data());
    if (const std::string cause = Jni::TakeJavaException(env); !cause.empty())
        throw Engine::HostInteropError(binaryName + "." + std::string(method) + " threw " + cause);
}

bool JniBridge::HasClass(std::string_view className) {
    try {
        JNIEnv* env = Jni::ThreadEnv(vm_);
        // The class stays cached, so a later Invoke need not load it. Its constructor and methods
        // are not checked here.
        ResolveClass(env, BinaryName(className));
        return true;
    } catch (const Engine::HostInteropError&) {
        return false;
    }
}

} // namespace Host

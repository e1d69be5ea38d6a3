/*
 * Implements the native methods of the Java stage class. StageCreate builds a JavaStage and
 * returns its address as a number; the calls on a stage turn that number back into the pointer,
 * and StageDestroy deletes the object, after which the handle must not be used. Arguments the
 * checks reject raise IllegalArgumentException, while failures inside Guarded are logged and the
 * Java caller sees a normal return.
 */
#include "Host/Jni/StageNatives.h"

#include "Engine/Core/Log.h"
#include "Engine/Platform/SystemBrowser.h"
#include "Host/Jni/JavaLogListener.h"
#include "Host/Jni/JavaPageOpener.h"
#include "Host/Jni/JavaText.h"
#include "Host/Jni/JniBridge.h"
#include "Host/Stage.h"
#include "Host/StageHandle.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace Host::Jni {

namespace {

// What a Java handle points at: the stage, the bridge it calls the host through, and the way
// it shows pages.
struct JavaStage {
    std::unique_ptr<JniBridge> bridge;
    std::unique_ptr<JavaPageOpener> pages;
    stage_t* stage = nullptr;
    // Runs before the members are destroyed, so the bridge and the page opener, which the stage
    // reaches through raw pointers, are still there while it shuts down.
    ~JavaStage() { stage_destroy(stage); }
};

// The step through intptr_t matches the pointer's width where that is less than the 64 bits of a
// jlong.
JavaStage* FromHandle(jlong handle) { return reinterpret_cast<JavaStage*>(static_cast<std::intptr_t>(handle)); }

// Misuse from Java is answered in Java's terms.
void ThrowIllegalArgument(JNIEnv* env, const char* message) {
    // An exception already pending is kept, and FindClass may not run with one. ThrowNew only
    // marks the exception as pending and native code runs on, so callers return right after this.
    if (env->ExceptionCheck()) return;
    jclass type = env->FindClass("java/lang/IllegalArgumentException");
    if (type) env->ThrowNew(type, message);
}

// Keeps null apart from empty: a null Java string ends up as a null pointer in the config, "" as a
// pointer to an empty string.
std::optional<std::string> OptionalText(JNIEnv* env, jstring text) {
    if (!text) return std::nullopt;
    return FromJavaString(env, text);
}

// The pointer aims into the optional, which has to outlive its use.
const char* OrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

jobject ClassLoaderOf(JNIEnv* env, jclass type) {
    jclass classType = env->FindClass("java/lang/Class");
    jmethodID getClassLoader =
        classType ? env->GetMethodID(classType, "getClassLoader", "()Ljava/lang/ClassLoader;") : nullptr;
    // The class object itself is the receiver here, as getClassLoader is an instance method of
    // java.lang.Class.
    jobject loader = getClassLoader ? env->CallObjectMethod(type, getClassLoader) : nullptr;
    if (const std::string cause = TakeJavaException(env); !cause.empty())
        throw Engine::HostInteropError("cannot read the host's class loader (" + cause + ")");
    return loader; // null for the bootstrap loader: FindClass serves then
}

// Nothing may unwind into the JVM.
template <class Fn> void Guarded(const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Engine::Log::Exception(std::string(what) + ": " + e.what());
    } catch (...) {
        Engine::Log::Exception(std::string(what) + ": unknown error");
    }
}

// Name and signature must match the Java declarations, or registration fails. "(JII)V" stands for
// a long and two ints with no result; the class argument that static natives receive is not part
// of it.
const JNINativeMethod Natives[] = {
    {const_cast<char*>("create"),
     const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;IIILjava/lang/String;Ljava/lang/String;)J"),
     reinterpret_cast<void*>(&StageCreate)},
    {const_cast<char*>("setDisplay"), const_cast<char*>("(JII)V"), reinterpret_cast<void*>(&StageSetDisplay)},
    {const_cast<char*>("nativeSetUrlOpener"), const_cast<char*>("(JLjava/lang/Object;)V"),
     reinterpret_cast<void*>(&StageSetUrlOpener)},
    {const_cast<char*>("nativeSetLogListener"), const_cast<char*>("(Ljava/lang/Object;)V"),
     reinterpret_cast<void*>(&StageSetLogListener)},
    {const_cast<char*>("sendMessage"), const_cast<char*>("(JLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&StageSendMessage)},
    {const_cast<char*>("runFrame"), const_cast<char*>("(JF)V"), reinterpret_cast<void*>(&StageRunFrame)},
    {const_cast<char*>("destroy"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&StageDestroy)},
};

} // namespace

jint RegisterStageNatives(JNIEnv* env, jclass type) {
    // On failure the result is negative and a Java exception is usually pending, which is left for
    // the caller to take.
    return env->RegisterNatives(type, Natives, static_cast<jint>(std::size(Natives)));
}

jlong StageCreate(JNIEnv* env, jclass caller, jstring assetsDir, jstring sceneFile, jint seed, jint displayWidth,
                  jint displayHeight, jstring caBundleFile, jstring caBundlePem) {
    // Filled only as the last step, so a throw or an early return on the way frees what was built
    // and the method answers 0.
    std::unique_ptr<JavaStage> created;
    Guarded("DorozarStage.create", [&] {
        JavaVM* vm = nullptr;
        if (env->GetJavaVM(&vm) != JNI_OK) throw Engine::HostInteropError("no Java VM behind this call");
        jobject loader = ClassLoaderOf(env, caller);
        auto bridge = std::make_unique<JniBridge>(vm, loader, HOST_BRIDGE_PACKAGE);
        // The bridge holds a global reference of its own by now.
        if (loader) env->DeleteLocalRef(loader);
        auto pages = std::make_unique<JavaPageOpener>(vm, env, caller);

        // These four own the text the config points at, so they have to live until stage_create
        // returns.
        const std::optional<std::string> assets = OptionalText(env, assetsDir);
        const std::optional<std::string> scene = OptionalText(env, sceneFile);
        const std::optional<std::string> caFile = OptionalText(env, caBundleFile);
        const std::optional<std::string> caPem = OptionalText(env, caBundlePem);
        stage_config config;
        // Comes before the assignments, which it could otherwise overwrite.
        stage_config_init(&config);
        config.assets_dir = OrNull(assets);
        config.scene_file = OrNull(scene);
        // Java has no unsigned int, so a seed of -1 arrives as 4294967295.
        config.seed = static_cast<std::uint32_t>(seed);
        config.headless_graphics = 0; // the host's GL context is current on this thread
        config.display_width = displayWidth;
        config.display_height = displayHeight;
        config.ca_bundle_file = OrNull(caFile);
        config.ca_bundle_pem = OrNull(caPem);

        auto javaStage = std::make_unique<JavaStage>();
        javaStage->stage = stage_create(&config);
        if (!javaStage->stage) return; // logged by stage_create
        javaStage->bridge = std::move(bridge);
        javaStage->pages = std::move(pages);
        Stage* stage = StageOf(javaStage->stage);
        stage->SetHostInterop(javaStage->bridge.get());
        JavaPageOpener* opener = javaStage->pages.get();
        // The lambda holds a bare pointer; JavaStage owns both the opener and the stage and
        // destroys the stage first.
        Engine::SystemBrowser::Of(stage->GetRuntime()).SetOpener([opener](const std::string& url) {
            opener->Open(url);
        });
        created = std::move(javaStage);
    });
    // Ownership passes to the Java side, which has to give the handle to StageDestroy once. A
    // failed creation releases a null pointer, which becomes 0.
    return static_cast<jlong>(reinterpret_cast<std::intptr_t>(created.release()));
}

void StageSetDisplay(JNIEnv* env, jclass, jlong stage, jint width, jint height) {
    if (!stage) return ThrowIllegalArgument(env, "setDisplay: no stage");
    if (width < 1 || height < 1) return ThrowIllegalArgument(env, "setDisplay: the display must be at least 1 x 1");
    stage_set_display(FromHandle(stage)->stage, width, height);
}

void StageSetUrlOpener(JNIEnv* env, jclass, jlong stage, jobject opener) {
    if (!stage) return ThrowIllegalArgument(env, "setUrlOpener: no stage");
    // Not run through Guarded: an object without a fitting open method is the caller's mistake, so
    // the message goes back as a Java exception. The lookup's own exception was cleared while that
    // message was built.
    try {
        FromHandle(stage)->pages->SetHostOpener(env, opener);
    } catch (const std::exception& e) {
        ThrowIllegalArgument(env, e.what());
    }
}

void StageSetLogListener(JNIEnv* env, jclass, jobject listener) {
    try {
        // Takes no handle because the listener belongs to the process, not to one stage.
        JavaLogListener::Set(env, listener);
    } catch (const std::exception& e) {
        ThrowIllegalArgument(env, e.what());
    }
}

void StageSendMessage(JNIEnv* env, jclass, jlong stage, jstring object, jstring method, jstring text) {
    if (!stage) return ThrowIllegalArgument(env, "sendMessage: no stage");
    // A null text is allowed and is sent as an empty string.
    if (!object || !method) return ThrowIllegalArgument(env, "sendMessage: object and method must not be null");
    Guarded("DorozarStage.sendMessage", [&] {
        const std::string objectName = FromJavaString(env, object);
        const std::string methodName = FromJavaString(env, method);
        const std::string argument = FromJavaString(env, text);
        stage_send_message(FromHandle(stage)->stage, objectName.c_str(), methodName.c_str(), argument.c_str());
    });
}

void StageRunFrame(JNIEnv* env, jclass, jlong stage, jfloat step) {
    if (!stage) return ThrowIllegalArgument(env, "runFrame: no stage");
    // The negated comparison also catches NaN, for which every comparison is false; isfinite then
    // rejects infinity. A step of 0 passes.
    if (!(step >= 0.0f) || !std::isfinite(step))
        return ThrowIllegalArgument(env, "runFrame: the step must be a finite number of seconds >= 0");
    // A failing frame is logged by the stage; the host's thread carries on.
    stage_run_frame(FromHandle(stage)->stage, step);
}

void StageDestroy(JNIEnv*, jclass, jlong stage) {
    // A handle of 0 becomes a null pointer, for which delete does nothing.
    Guarded("DorozarStage.destroy", [&] { delete FromHandle(stage); });
}

// Gives native code the stage behind a Java handle. JavaStage keeps ownership, so the result is
// good only until StageDestroy.
stage_t* StageHandle(jlong stage) { return stage ? FromHandle(stage)->stage : nullptr; }

} // namespace Host::Jni

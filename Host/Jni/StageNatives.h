#pragma once

#include "Host/StageApi.h"

#include <jni.h>

// The native methods of the host app's Java class <package>.DorozarStage:
//   static native long create(String assetsDir, String sceneFile, int seed, int displayWidth,
//                             int displayHeight, String caBundleFile, String caBundlePem);
//   static native void setDisplay(long stage, int width, int height);
//   private static native void nativeSetUrlOpener(long stage, Object opener);
//   private static native void nativeSetLogListener(Object listener);
//   static native void sendMessage(long stage, String object, String method, String text);
//   static native void runFrame(long stage, float step);
//   static native void destroy(long stage);
// JNI_OnLoad registers them; a host (or a test) can also register them on a class of its own.
namespace Host::Jni {

// Registers the natives on `type`; JNI_OK, or an error with a Java exception pending.
jint RegisterStageNatives(JNIEnv* env, jclass type);

// The stage, on the calling thread's current GL context, with a JNI bridge whose class loader
// is that of `caller`, and `caller`'s page opener (JavaPageOpener). A null assetsDir fails; a
// null sceneFile takes the default; a 0 x 0 display follows the first requested resolution;
// null CA bundles leave the system store. Returns 0 when the stage cannot be made (the log
// says why). The other calls belong to the creating thread, except StageSendMessage, which any
// thread may make, and StageSetLogListener, which is for the process.
jlong StageCreate(JNIEnv* env, jclass caller, jstring assetsDir, jstring sceneFile, jint seed, jint displayWidth,
                  jint displayHeight, jstring caBundleFile, jstring caBundlePem);
void StageSetDisplay(JNIEnv* env, jclass caller, jlong stage, jint width, jint height);
// An object with `void open(String url)`, or null for the default.
void StageSetUrlOpener(JNIEnv* env, jclass caller, jlong stage, jobject opener);
// An object with `void onLog(int level, String text)`, or null for the default.
void StageSetLogListener(JNIEnv* env, jclass caller, jobject listener);
// Queues the message for the next frame. A null text is an empty text.
void StageSendMessage(JNIEnv* env, jclass caller, jlong stage, jstring object, jstring method, jstring text);
void StageRunFrame(JNIEnv* env, jclass caller, jlong stage, jfloat step);
// 0 is ignored.
void StageDestroy(JNIEnv* env, jclass caller, jlong stage);

// The C handle behind a Java handle (nullptr for 0), for C++ code beside the Java host.
stage_t* StageHandle(jlong stage);

} // namespace Host::Jni

#pragma once

#include "Host/StageApi.h"

#include <jni.h>

// The native methods of the host app's Java class <package>.DorozarStage:
//   static native long create(String assetsDir, String sceneFile, int seed);
//   static native void sendMessage(long stage, String object, String method, String text);
//   static native void runFrame(long stage, float step);
//   static native void destroy(long stage);
// JNI_OnLoad registers them; a host (or a test) can also register them on a class of its own.
namespace Host::Jni {

// Registers the four natives on `type`; JNI_OK, or an error with a Java exception pending.
jint RegisterStageNatives(JNIEnv* env, jclass type);

// The stage, on the calling thread's current GL context, with a JNI bridge whose class loader
// is that of `caller`. A null assetsDir or sceneFile takes the default. Returns 0 when the
// stage cannot be made (the log says why). The other calls belong to the creating thread,
// except StageSendMessage, which any thread may make.
jlong StageCreate(JNIEnv* env, jclass caller, jstring assetsDir, jstring sceneFile, jint seed);
// Queues the message for the next frame. A null text is an empty text.
void StageSendMessage(JNIEnv* env, jclass caller, jlong stage, jstring object, jstring method, jstring text);
void StageRunFrame(JNIEnv* env, jclass caller, jlong stage, jfloat step);
// 0 is ignored.
void StageDestroy(JNIEnv* env, jclass caller, jlong stage);

// The C handle behind a Java handle (nullptr for 0), for C++ code beside the Java host.
stage_t* StageHandle(jlong stage);

} // namespace Host::Jni

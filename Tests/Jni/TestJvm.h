#pragma once

#include <jni.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One JVM per process (the JVM allows no second one): made on first use with the test classes
// on its class path and the stage library on its library path, and kept until the process ends.
namespace JniTest {

JavaVM* Vm();
// The main thread's environment (the thread that made the JVM).
JNIEnv* Env();
// A class on the class path; fails the test when missing.
jclass Class(const char* path);
// Clears and returns a pending exception's text (empty when none).
std::string TakeException();

// The recording host classes (jnitest.Recorder).
std::vector<std::string> TakeCalls();
int TakeConstructed();
std::string LastTextCodePoints();
void FailOn(const std::string& method);

// Every JVM test starts with an empty recorder and no pending exception.
class JvmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace JniTest

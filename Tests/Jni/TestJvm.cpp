/*
 * Starts the one JVM of the test process and wraps the JNI calls that the tests share. Vm creates
 * it on first use, Env gives the calling thread's environment, and the functions below them call
 * static methods of the Java Recorder class. Java exceptions are cleared at once and turned into
 * C++ exceptions or text, so that none is pending at the next JNI call. JvmTest resets the
 * recorder before each test and checks afterwards that no exception was left.
 */
#include "TestJvm.h"

#include "Host/Jni/JavaText.h"

#include <stdexcept>

// Under the leak checker: the JVM is never torn down, so what it allocated for itself is still
// held at exit. Its own allocators are named here; what our code allocates is still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:os::malloc\nleak:os::strdup\nleak:os::realloc\n"; }

namespace JniTest {

namespace {

// The options hold bare pointers into the two path strings, so both must live until
// JNI_CreateJavaVM returns. The thread that runs this becomes the JVM's main thread.
JavaVM* CreateVm() {
    std::string classPath = std::string("-Djava.class.path=") + JNI_TEST_CLASSES;
    std::string libraryPath = std::string("-Djava.library.path=") + JNI_STAGE_LIBRARY_DIR;
    JavaVMOption options[] = {
        {classPath.data(), nullptr},
        {libraryPath.data(), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr}, // misuse of JNI aborts instead of passing
        {const_cast<char*>("-Xrs"), nullptr},        // leave the process's signals to the test runner
        {const_cast<char*>("-Xmx64m"), nullptr},
        {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_6;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    // An option the JVM does not know makes the creation fail, so a mistyped one cannot go
    // unnoticed.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    if (JNI_CreateJavaVM(&vm, &env, &args) != JNI_OK) throw std::runtime_error("cannot create the test JVM");
    return vm;
}

// For methods the test classes must have: a missing one throws with the Java error's text, so
// callers need not check the id.
jmethodID Static(jclass type, const char* name, const char* signature) {
    jmethodID id = Env()->GetStaticMethodID(type, name, signature);
    if (!id) throw std::runtime_error(std::string("test class lacks ") + name + ": " + TakeException());
    return id;
}

jclass RecorderClass() {
    // FindClass gives a local reference, which is not valid on other threads or after its frame
    // ends. The global one can be kept in a static and is held until the process ends.
    static jclass recorder = static_cast<jclass>(Env()->NewGlobalRef(Class("jnitest/Recorder")));
    return recorder;
}

// To be called straight after a Java call, before its result is used.
void ThrowIfPending(const char* what) {
    if (std::string text = TakeException(); !text.empty()) throw std::runtime_error(what + (": " + text));
}

} // namespace

JavaVM* Vm() {
    // A static local is set up once, even with several threads. If CreateVm throws, it stays unset
    // and the next call tries again.
    static JavaVM* vm = CreateVm();
    return vm;
}

JNIEnv* Env() {
    void* env = nullptr;
    // GetEnv does not attach the thread, so a thread of the test's own must call
    // AttachCurrentThread first.
    if (Vm()->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) throw std::runtime_error("this thread has no JNI environment");
    return static_cast<JNIEnv*>(env);
}

jclass Class(const char* path) {
    jclass type = Env()->FindClass(path);
    if (!type) throw std::runtime_error(std::string("no test class ") + path + ": " + TakeException());
    return type;
}

std::string TakeException() { return Host::Jni::TakeJavaException(Env()); }

std::vector<std::string> TakeCalls() {
    JNIEnv* env = Env();
    auto calls = static_cast<jobjectArray>(
        env->CallStaticObjectMethod(RecorderClass(), Static(RecorderClass(), "take", "()[Ljava/lang/String;")));
    ThrowIfPending("Recorder.take");
    std::vector<std::string> result;
    for (jsize i = 0; i < env->GetArrayLength(calls); ++i) {
        // Each element is a new local reference. Dropping it in the loop keeps their number steady
        // however many calls were recorded.
        auto call = static_cast<jstring>(env->GetObjectArrayElement(calls, i));
        result.push_back(Host::Jni::FromJavaString(env, call));
        env->DeleteLocalRef(call);
    }
    env->DeleteLocalRef(calls);
    return result;
}

int TakeConstructed() {
    const jint count = Env()->CallStaticIntMethod(RecorderClass(), Static(RecorderClass(), "takeConstructed", "()I"));
    ThrowIfPending("Recorder.takeConstructed");
    return count;
}

std::string LastTextCodePoints() {
    JNIEnv* env = Env();
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(
        RecorderClass(), Static(RecorderClass(), "lastTextCodePoints", "()Ljava/lang/String;")));
    ThrowIfPending("Recorder.lastTextCodePoints");
    std::string result = Host::Jni::FromJavaString(env, text);
    env->DeleteLocalRef(text);
    return result;
}

void FailOn(const std::string& method) {
    JNIEnv* env = Env();
    jstring name = Host::Jni::ToJavaString(env, method);
    env->CallStaticVoidMethod(RecorderClass(), Static(RecorderClass(), "failOn", "(Ljava/lang/String;)V"), name);
    ThrowIfPending("Recorder.failOn");
    env->DeleteLocalRef(name);
}

void JvmTest::SetUp() {
    Env()->CallStaticVoidMethod(RecorderClass(), Static(RecorderClass(), "reset", "()V"));
    ThrowIfPending("Recorder.reset");
}

void JvmTest::TearDown() {
    // The text is taken only when the check fails, which also clears the exception so that it
    // cannot spoil the next test.
    EXPECT_FALSE(Env()->ExceptionCheck()) << "a Java exception was left pending: " << TakeException();
}

} // namespace JniTest

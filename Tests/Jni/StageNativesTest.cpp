/*
 * Calls the stage's native methods from static Java methods and checks what the Java host gets
 * back. JavaStage makes the calls and gathers the exceptions they raise; BridgeProbe, placed on an
 * object in the stage, turns frames and messages into HostBridge calls, which the test JVM records
 * for TakeCalls. The tests send a message, run a frame and then look at the result. Tests on
 * LocalStage register the natives from this binary and can reach the Runtime behind a handle,
 * while those on DorozarStage see only the Java side. The last test needs no stage: it calls a
 * separately compiled bridge class directly.
 */
#include "HostGlContext.h"
#include "TestJvm.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/MessageTable.h"
#include "Engine/Core/Runtime.h"
#include "Host/Jni/JavaText.h"
#include "Host/Jni/JniBridge.h"
#include "Host/Jni/LocalFrame.h"
#include "Host/Jni/StageNatives.h"
#include "Host/Stage.h"
#include "Host/StageHandle.h"
#include "Scripts/HostBridge.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdarg>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

class StageNatives : public JniTest::JvmTest {};
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Reports to the host the way stage components do: at Start, every Update, and on messages.
class BridgeProbe : public Engine::Component {
public:
    using Component::Component;

    // Message names are bound to member functions that take the text of the message. The test
    // sends "Fullscreen" and "Loaded" to reach them.
    const Engine::MessageTable* Messages() const override {
        // Built on the first call and shared by all probes, so the returned pointer stays valid
        // until the process ends.
        static const Engine::MessageTable table{
            Engine::MessageTable::Method<BridgeProbe>("Fullscreen", &BridgeProbe::Fullscreen),
            Engine::MessageTable::Method<BridgeProbe>("Loaded", &BridgeProbe::Loaded),
        };
        return &table;
    }
    void Start() override { HostBridge::onStart(); }
    // Counts before reporting, so the first Update says 1. The tests use the number to tell which
    // frames really ran.
    void Update() override { HostBridge::onUpdateFrame(720, 1280, ++frames_); }
    // Only the exact text "true" gives true; "True" or an empty text gives false.
    void Fullscreen(const std::string& text) { HostBridge::onChangedFullscreen(text == "true"); }
    void Loaded(const std::string& path) { HostBridge::onVrmLoadedFromPath(path); }

private:
    int frames_ = 0;
};

// Calls the natives as the host does: through static methods of a Java class. Each call takes
// the Java exception it raised, if any, into Thrown().
class JavaStage {
public:
    // Looks up all four methods at once, so a class that lacks one fails here and not in the
    // middle of a test. Looking up a static method also initialises the class, so a library loaded
    // by its static initialiser is in place by the end of this constructor.
    explicit JavaStage(jclass type) : env_(JniTest::Env()), type_(type) {
        create_ = Method("create", "(Ljava/lang/String;Ljava/lang/String;IIILjava/lang/String;Ljava/lang/String;)J");
        send_ = Method("sendMessage", "(JLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        runFrame_ = Method("runFrame", "(JF)V");
        destroy_ = Method("destroy", "(J)V");
    }

    // A null argument is passed on as a Java null, which is how the tests ask for the stage's own
    // scene or leave out the assets folder.
    jlong Create(const char* sceneFile = nullptr, const char* assetsDir = STAGE_SOURCE_DIR "/Assets") {
        Host::Jni::LocalFrame frame(env_, 2);
        jstring scene = sceneFile ? Host::Jni::ToJavaString(env_, sceneFile) : nullptr;
        jstring assets = assetsDir ? Host::Jni::ToJavaString(env_, assetsDir) : nullptr;
        // The Java method takes the assets folder before the scene, the other way round from this
        // method's parameters.
        const jlong stage =
            env_->CallStaticLongMethod(type_, create_, assets, scene, jint{1}, jint{720}, jint{1280}, nullptr, nullptr);
        // The exception has to be cleared before the next JNI call, so it is taken here even
        // though the result is returned first to the test. After an exception the number returned
        // means nothing until Thrown() has been read.
        Take();
        return stage;
    }
    void Send(jlong stage, const char* object, const char* method, const char* text) {
        Host::Jni::LocalFrame frame(env_, 4);
        env_->CallStaticVoidMethod(type_, send_, stage, Host::Jni::ToJavaString(env_, object),
                                   Host::Jni::ToJavaString(env_, method), Host::Jni::ToJavaString(env_, text));
        Take();
    }
    void RunFrame(jlong stage, float step) {
        env_->CallStaticVoidMethod(type_, runFrame_, stage, step);
        Take();
    }
    void Destroy(jlong stage) {
        env_->CallStaticVoidMethod(type_, destroy_, stage);
        Take();
    }
    // The exceptions thrown since the last look, one per line.
    std::string Thrown() { return std::exchange(thrown_, std::string()); }

private:
    // A failed lookup leaves a Java exception pending. TakeException clears it and puts its text
    // into the C++ exception, which ends the test.
    jmethodID Method(const char* name, const char* signature) {
        jmethodID id = env_->GetStaticMethodID(type_, name, signature);
        if (!id) throw std::runtime_error(std::string("no native ") + name + ": " + JniTest::TakeException());
        return id;
    }
    // Adds to the text and does not replace it, so two failing calls give two lines, and an empty
    // Thrown() means that no call since the last look raised anything.
    void Take() {
        if (std::string text = JniTest::TakeException(); !text.empty()) thrown_ += text + "\n";
    }

    // A JNI environment belongs to one thread, so a JavaStage can be used only on the thread that
    // made it. The class is kept as the reference passed in, which must stay valid as long as this
    // object.
    JNIEnv* env_;
    jclass type_;
    jmethodID create_, send_, runFrame_, destroy_;
    std::string thrown_;
};

} // namespace

TEST_F(StageNatives, AStageMadeThroughTheNativesCallsTheHostThroughJni) {
    JNIEnv* env = JniTest::Env();
    // Made before the stage and destroyed after it, as the frames run on the host's context.
    HostGlContext context;
    Engine::LogCapture log;
    jclass localStage = JniTest::Class("jnitest/LocalStage");
    ASSERT_EQ(Host::Jni::RegisterStageNatives(env, localStage), JNI_OK) << JniTest::TakeException();
    JavaStage natives(localStage);
    // Not one of the four methods JavaStage knows, so the test looks it up and calls it by hand.
    jmethodID sendFromNewThread = env->GetStaticMethodID(localStage, "sendFromNewThread",
                                                         "(JLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    ASSERT_NE(sendFromNewThread, nullptr) << JniTest::TakeException();

    const jlong stage = natives.Create();
    ASSERT_NE(stage, 0);
    // The handle can be turned back into a stage here because this binary registered the natives
    // itself. A handle from DorozarStage belongs to the engine inside the loaded library and must
    // not be opened this way.
    Engine::Runtime& runtime = Host::StageOf(Host::Jni::StageHandle(stage))->GetRuntime();
    runtime.CreateObject("Probe").AddComponent<BridgeProbe>();
    JniTest::TakeCalls(); // whatever the stage scene reported while loading

    {
        Host::Jni::LocalFrame frame(env, 4);
        env->CallStaticVoidMethod(localStage, sendFromNewThread, stage, Host::Jni::ToJavaString(env, "Probe"),
                                  Host::Jni::ToJavaString(env, "Fullscreen"), Host::Jni::ToJavaString(env, "true"));
        // This call did not go through JavaStage, so nothing has taken its exception yet.
        ASSERT_EQ(JniTest::TakeException(), "");
    }
    natives.RunFrame(stage, 1.0f / 30);
    ASSERT_EQ(natives.Thrown(), "");
    EXPECT_EQ(log.Count(Engine::LogLevel::Error) + log.Count(Engine::LogLevel::Exception), 0u)
        << "a frame on the host's context went wrong";
    // A superset in any order, because the components of the stage scene may report calls of their
    // own in the same frame.
    EXPECT_THAT(JniTest::TakeCalls(), ::testing::IsSupersetOf({"onChangedFullscreen(boolean true)", "onStart()",
                                                               "onUpdateFrame(int 720, int 1280, int 1)"}));

    // A host method that throws reaches the message dispatcher, which logs it; the next
    // call goes through.
    JniTest::FailOn("onVrmLoadedFromPath");
    natives.Send(stage, "Probe", "Loaded", "x.vrm");
    natives.RunFrame(stage, 1.0f / 30);
    ASSERT_EQ(natives.Thrown(), "");
    EXPECT_TRUE(log.Contains("java.lang.IllegalStateException: host refused onVrmLoadedFromPath"));
    // The refused call is still recorded, and frame number 2 shows that the probe's Update ran in
    // spite of the exception.
    EXPECT_THAT(JniTest::TakeCalls(), ::testing::IsSupersetOf({"onVrmLoadedFromPath(String \"x.vrm\")",
                                                               "onUpdateFrame(int 720, int 1280, int 2)"}));

    // Misuse is answered with Java exceptions, and the stage carries on.
    natives.RunFrame(stage, -1.0f);
    // Thrown() also empties the text, so each misuse is judged by its own exception.
    EXPECT_THAT(natives.Thrown(), HasSubstr("java.lang.IllegalArgumentException"));
    natives.Send(0, "Probe", "Loaded", "x");
    EXPECT_THAT(natives.Thrown(), HasSubstr("java.lang.IllegalArgumentException"));
    natives.RunFrame(stage, 1.0f / 30);
    // The count goes from 2 to 3: the frame refused for its negative step never reached Update.
    EXPECT_THAT(JniTest::TakeCalls(), Contains("onUpdateFrame(int 720, int 1280, int 3)"));
    natives.Destroy(stage);
    // Destroying a zero handle is accepted quietly, unlike sending to one, so a host may destroy
    // the result of a failed Create.
    natives.Destroy(0);
    EXPECT_EQ(natives.Thrown(), "");
}

// Failure is told by a zero handle and a log entry, not by a Java exception, so a host has to
// check the result of create.
TEST_F(StageNatives, AStageThatCannotBeMadeIsZero) {
    Engine::LogCapture log;
    jclass localStage = JniTest::Class("jnitest/LocalStage");
    // Registered again here so that this test also works when run alone.
    ASSERT_EQ(Host::Jni::RegisterStageNatives(JniTest::Env(), localStage), JNI_OK);
    JavaStage natives(localStage);
    EXPECT_EQ(natives.Create("no/such/scene.json"), 0);
    EXPECT_EQ(natives.Thrown(), "");
    EXPECT_TRUE(log.Contains("no/such/scene.json"));
    EXPECT_EQ(natives.Create(nullptr, nullptr), 0);
    EXPECT_TRUE(log.Contains("no assets folder"));
}

// The library as the host app loads it: DorozarStage's static initialiser loads it, and
// JNI_OnLoad registers the natives. It carries its own engine, so only the Java side shows.
TEST_F(StageNatives, TheHostAppLoadsTheLibraryAndRunsAStage) {
    HostGlContext context;
    JavaStage natives(JniTest::Class(HOST_BRIDGE_PACKAGE "/DorozarStage"));
    const jlong stage = natives.Create();
    // Looked at before the handle, so that a failure shows the Java exception and not just a zero.
    ASSERT_EQ(natives.Thrown(), "") << "loading the library or registering its natives failed";
    ASSERT_NE(stage, 0);

    // A native thread that attaches itself to the JVM. It cannot borrow the JavaStage above, whose
    // environment belongs to the main thread, so it finds the class and method again.
    std::thread sender([&] {
        JNIEnv* env = nullptr;
        JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("host-sender"), nullptr};
        // A failed assertion leaves only this lambda; the test itself goes on to the join and the
        // frames.
        ASSERT_EQ(JniTest::Vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), &args), JNI_OK);
        {
            jclass type = env->FindClass(HOST_BRIDGE_PACKAGE "/DorozarStage");
            jmethodID send = type ? env->GetStaticMethodID(type, "sendMessage",
                                                           "(JLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")
                                  : nullptr;
            // After a failed lookup an exception is pending and no Java method may be called. The
            // call is skipped, and the check below reports the exception.
            if (send)
                env->CallStaticVoidMethod(type, send, stage, Host::Jni::ToJavaString(env, "NativeMessageEventProvider"),
                                          Host::Jni::ToJavaString(env, "ReceiveNormalizedVolume"),
                                          Host::Jni::ToJavaString(env, "0.5"));
            EXPECT_EQ(Host::Jni::TakeJavaException(env), "");
        }
        // An attached thread must detach before it ends. Detaching also frees the local references
        // made above.
        JniTest::Vm()->DetachCurrentThread();
    });
    // Joined before the frames, so the message has been sent by the time the first of them runs.
    sender.join();
    for (int frame = 0; frame < 3; ++frame) natives.RunFrame(stage, 1.0f / 30);
    EXPECT_EQ(natives.Thrown(), "");
    // NaN needs a case of its own, because every ordered comparison with it is false and a plain
    // test for a negative step would let it through.
    natives.RunFrame(stage, std::nanf(""));
    EXPECT_THAT(natives.Thrown(), HasSubstr("java.lang.IllegalArgumentException"));
    natives.Destroy(stage);
    // The library still answers after its stage is destroyed, and reports a missing scene just as
    // the natives registered in this binary do.
    EXPECT_EQ(natives.Create("no/such/scene.json"), 0);
    EXPECT_EQ(natives.Thrown(), "");
}

namespace {

// A static String method of the test host's hooks with no argument, or a void one with a stage.
std::string HookText(const char* method) {
    JNIEnv* env = JniTest::Env();
    jclass hooks = JniTest::Class(HOST_BRIDGE_PACKAGE "/HostHooks");
    jmethodID id = env->GetStaticMethodID(hooks, method, "()Ljava/lang/String;");
    // The failure comes back as text, so it shows up in the caller's matcher. It is not empty, so
    // it also ends the loops that wait for a hook to have something.
    if (!id) return "no hook " + std::string(method) + ": " + JniTest::TakeException();
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(hooks, id));
    // Taken before the string is touched, as a pending exception rules out most JNI calls.
    const std::string thrown = JniTest::TakeException();
    std::string result = thrown.empty() ? Host::Jni::FromJavaString(env, text) : "thrown: " + thrown;
    if (text) env->DeleteLocalRef(text);
    return result;
}

// The variable arguments go to JNI as they are, so their C++ types must fit the signature exactly:
// "(J)V" needs a jlong, and a plain int would be misread. Returns an empty string on success and
// the failure's text otherwise.
std::string Hook(const char* method, const char* signature, ...) {
    JNIEnv* env = JniTest::Env();
    jclass hooks = JniTest::Class(HOST_BRIDGE_PACKAGE "/HostHooks");
    jmethodID id = env->GetStaticMethodID(hooks, method, signature);
    if (!id) return "no hook " + std::string(method) + ": " + JniTest::TakeException();
    va_list args;
    va_start(args, signature);
    env->CallStaticVoidMethodV(hooks, id, args);
    va_end(args);
    return JniTest::TakeException();
}

} // namespace

// The host app's hooks on the loaded library: its page opener, the default one that starts
// Android's view intent (on stand-ins of the Android classes), and its log listener.
TEST_F(StageNatives, TheHostAppShowsTheSignInPageAndHearsTheLog) {
    HostGlContext context;
    JavaStage natives(JniTest::Class(HOST_BRIDGE_PACKAGE "/DorozarStage"));
    const jlong stage = natives.Create();
    ASSERT_NE(stage, 0) << natives.Thrown();
    // Sent and run before the listener is set, so that the log has a warning to hand over once it
    // is.
    natives.Send(stage, "NoSuchObject", "Method", "");
    natives.RunFrame(stage, 1.0f / 30);
    ASSERT_EQ(Hook("listenToLog", "()V"), "");
    EXPECT_THAT(HookText("takeLog"), HasSubstr("1 ")) << "a warning written before the listener came, as level 1";

    ASSERT_EQ(Hook("recordPages", "(J)V", stage), "");
    natives.RunFrame(stage, 1.0f / 30);
    // No stored token: the link starts with the sign-in page.
    natives.Send(stage, "VarneloClient", "CoordinateWithVarnelo", "");
    std::string pages;
    // The page may take several frames to be asked for. The loop stops at the first text and gives
    // up after 10 frames, when the checks below fail on an empty string.
    for (int frame = 0; frame < 10 && pages.empty(); ++frame) {
        natives.RunFrame(stage, 1.0f / 30);
        pages = HookText("takePages");
    }
    EXPECT_THAT(pages, ::testing::StartsWith("https://"));
    EXPECT_THAT(pages, HasSubstr("code_challenge="));

    ASSERT_EQ(Hook("defaultPages", "(J)V", stage), "");
    natives.Send(stage, "VarneloClient", "CoordinateWithVarnelo", "");
    for (int frame = 0; frame < 3; ++frame) natives.RunFrame(stage, 1.0f / 30);
    // Without an activity the default opener leaves a log entry; the natives raise nothing, as the
    // last check on Thrown() confirms.
    EXPECT_THAT(HookText("takeLog"), HasSubstr("no current activity")) << "the host named none";
    ASSERT_EQ(Hook("useStandInActivity", "()V"), "");
    natives.Send(stage, "VarneloClient", "CoordinateWithVarnelo", "");
    std::string started;
    for (int frame = 0; frame < 10 && started.empty(); ++frame) {
        natives.RunFrame(stage, 1.0f / 30);
        started = HookText("takeStarted");
    }
    // The hook gives the intent's action and its address in one string, so one match covers both.
    EXPECT_THAT(started, ::testing::StartsWith("android.intent.action.VIEW https://"));

    natives.Send(stage, "NoOtherObject", "Method", "");
    natives.RunFrame(stage, 1.0f / 30);
    // A different object name from the first one, so an entry left from the earlier message cannot
    // satisfy this match.
    EXPECT_THAT(HookText("takeLog"), HasSubstr("NoOtherObject"));
    ASSERT_EQ(Hook("stopListening", "()V"), "");
    EXPECT_EQ(natives.Thrown(), "");
    natives.Destroy(stage);
}

// The generated skeleton of the host's bridge class, compiled on its own as a host app compiles
// it, takes every call the stage makes.
TEST_F(StageNatives, TheGeneratedBridgeSkeletonHasEveryCall) {
    JNIEnv* env = JniTest::Env();
    jclass loaders = JniTest::Class("jnitest/Loaders");
    // The skeleton and the recording class share a name. A class loader made for the skeleton's
    // folder lets the bridge find the skeleton and not the class on the class path.
    jmethodID isolated =
        env->GetStaticMethodID(loaders, "isolatedForFolder", "(Ljava/lang/String;)Ljava/lang/ClassLoader;");
    ASSERT_NE(isolated, nullptr) << JniTest::TakeException();
    jobject loader =
        env->CallStaticObjectMethod(loaders, isolated, Host::Jni::ToJavaString(env, JNI_TEST_SKELETON_CLASSES));
    ASSERT_NE(loader, nullptr) << JniTest::TakeException();
    Host::JniBridge bridge(JniTest::Vm(), loader, HOST_BRIDGE_PACKAGE);
    Engine::Runtime runtime;
    // The HostBridge functions below take no bridge argument; they reach this one through the
    // runtime. The runtime is declared after the bridge and so is destroyed before it.
    runtime.SetHostInterop(&bridge);
    // A method missing from the skeleton, or one with other parameter types, would surface here as
    // an exception.
    EXPECT_NO_THROW({
        HostBridge::onStart();
        HostBridge::onChangedFullscreen(true);
        HostBridge::onUpdateFrame(720, 1280, 3);
        HostBridge::onVrmLoadedFromPath("a");
        HostBridge::onFailedToLoadVrmFromPath("a");
        HostBridge::onEncryptedVrmLoadedFromPath("a");
        HostBridge::onFailedToLoadEncryptedVrmFromPath("a");
        HostBridge::onStartAnimation("WIN00");
        HostBridge::onRequestLoadRefreshToken();
        HostBridge::onRequestStoreRefreshToken("t");
        HostBridge::onRequestDeleteRefreshToken();
        HostBridge::onFailedToCoordinateWithVarnelo();
        HostBridge::onReceiveUserProfileFromOmbra("{}");
        HostBridge::onReceivedItems("[]");
        HostBridge::onVrmLoaded("f");
        HostBridge::onFailedToLoadVrm("f");
    });
    EXPECT_TRUE(JniTest::TakeCalls().empty()) << "the skeleton, not the test's recording class, was called";
    env->DeleteLocalRef(loader);
}

/*
 * Checks calls from native code into Java against a real JVM: which method is reached, with which
 * argument types and text, and how failures come back. Some tests go through the HostBridge
 * functions, which find the bridge set on the runtime; others call Invoke on a bridge directly.
 * The Java side records what it receives, and the tests take that record and compare it as text.
 * Failures are expected as HostInteropError, with no Java exception left pending on the thread.
 */
#include "TestJvm.h"

#include "Engine/Core/Runtime.h"
#include "Host/Jni/JavaText.h"
#include "Host/Jni/JniBridge.h"
#include "Host/Jni/LocalFrame.h"
#include "Host/Jni/ThreadEnv.h"
#include "Scripts/HostBridge.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using Engine::HostInteropError;
using Engine::HostValue;
class JniBridgeCalls : public JniTest::JvmTest {};
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Catches HostInteropError alone, so an exception of another type still fails the test. The
// placeholder text makes a missing error show up readably when the substring match fails.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const HostInteropError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST_F(JniBridgeCalls, EachBridgeCallMakesANewInstanceAndCallsTheMethodWithJavaTypes) {
    // Each expected string spells out the Java parameter types, so a call that reached an overload
    // with other types would not match. The integers include a negative value and the largest
    // 32-bit one; the texts include an empty string and one with quotes in it.
    const struct {
        std::function<void()> call;
        std::string seen;
    } cases[] = {
        {[] { HostBridge::onStart(); }, "onStart()"},
        {[] { HostBridge::onChangedFullscreen(true); }, "onChangedFullscreen(boolean true)"},
        {[] { HostBridge::onChangedFullscreen(false); }, "onChangedFullscreen(boolean false)"},
        {[] { HostBridge::onUpdateFrame(720, 1280, 7); }, "onUpdateFrame(int 720, int 1280, int 7)"},
        {[] { HostBridge::onUpdateFrame(-1, 0, 2147483647); }, "onUpdateFrame(int -1, int 0, int 2147483647)"},
        {[] { HostBridge::onVrmLoadedFromPath("/a/b.vrm"); }, "onVrmLoadedFromPath(String \"/a/b.vrm\")"},
        {[] { HostBridge::onFailedToLoadVrmFromPath("x"); }, "onFailedToLoadVrmFromPath(String \"x\")"},
        {[] { HostBridge::onEncryptedVrmLoadedFromPath("e"); }, "onEncryptedVrmLoadedFromPath(String \"e\")"},
        {[] { HostBridge::onFailedToLoadEncryptedVrmFromPath("f"); },
         "onFailedToLoadEncryptedVrmFromPath(String \"f\")"},
        {[] { HostBridge::onStartAnimation("WIN00"); }, "onStartAnimation(String \"WIN00\")"},
        {[] { HostBridge::onRequestLoadRefreshToken(); }, "onRequestLoadRefreshToken()"},
        {[] { HostBridge::onRequestStoreRefreshToken("r"); }, "onRequestStoreRefreshToken(String \"r\")"},
        {[] { HostBridge::onRequestDeleteRefreshToken(); }, "onRequestDeleteRefreshToken()"},
        {[] { HostBridge::onFailedToCoordinateWithVarnelo(); }, "onFailedToCoordinateWithVarnelo()"},
        {[] { HostBridge::onReceiveUserProfileFromOmbra("{\"a\":1}"); },
         "onReceiveUserProfileFromOmbra(String \"{\"a\":1}\")"},
        {[] { HostBridge::onReceivedItems(""); }, "onReceivedItems(String \"\")"},
        {[] { HostBridge::onVrmLoaded("id1"); }, "onVrmLoaded(String \"id1\")"},
        {[] { HostBridge::onFailedToLoadVrm("id2"); }, "onFailedToLoadVrm(String \"id2\")"},
    };
    Engine::Runtime runtime;
    Host::JniBridge bridge(JniTest::Vm(), nullptr, HOST_BRIDGE_PACKAGE);
    runtime.SetHostInterop(&bridge);
    for (const auto& c : cases) {
        c.call();
        // Taking the calls also empties the record, so each case must produce exactly its own
        // call. The constructor count is taken the same way: a bridge that kept its Java object
        // would give 0 from the second case on.
        EXPECT_THAT(JniTest::TakeCalls(), ElementsAre(c.seen));
        EXPECT_EQ(JniTest::TakeConstructed(), 1) << c.seen;
    }
}

TEST_F(JniBridgeCalls, TextReachesJavaAsTheSameCharacters) {
    Host::JniBridge bridge(JniTest::Vm(), nullptr, HOST_BRIDGE_PACKAGE);
    // The middle column is what Java saw, in hexadecimal: the bytes C3 AB arrive as the single
    // code point eb. The text with a zero inside is built with its length, 3, since the literal
    // alone would end at the zero. The literal after \xFF is split because the b would otherwise
    // be read as another hex digit.
    const struct {
        std::string utf8;
        std::string codePoints;
        std::string readBack;
    } cases[] = {
        {"Zo\xC3\xAB", "5a 6f eb", "Zo\xC3\xAB"},
        // Beyond the BMP: JNI's modified UTF-8 would mangle these.
        {"\xF0\x9F\x98\x80!", "1f600 21", "\xF0\x9F\x98\x80!"},
        {std::string("a\0b", 3), "61 0 62", std::string("a\0b", 3)},
        {"\xE3\x82\xA2\xE3\x83\x90\xE3\x82\xBF\xE3\x83\xBC", "30a2 30d0 30bf 30fc",
         "\xE3\x82\xA2\xE3\x83\x90\xE3\x82\xBF\xE3\x83\xBC"},
        // Not UTF-8: each bad byte arrives as U+FFFD.
        {"a\xFF"
         "b\xC3",
         "61 fffd 62 fffd",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const HostValue args[] = {c.utf8};
        bridge.Invoke("OmbraBridgeObject", "onVrmLoaded", args);
        // The code points check the way into Java; the recorded call below, read back as UTF-8,
        // checks the way out as well.
        EXPECT_EQ(JniTest::LastTextCodePoints(), c.codePoints);
        EXPECT_THAT(JniTest::TakeCalls(), ElementsAre("onVrmLoaded(String \"" + c.readBack + "\")"));
    }
}

TEST_F(JniBridgeCalls, AJavaExceptionBecomesAnInteropErrorWithItsTextAndIsCleared) {
    Engine::Runtime runtime;
    Host::JniBridge bridge(JniTest::Vm(), nullptr, HOST_BRIDGE_PACKAGE);
    runtime.SetHostInterop(&bridge);
    JniTest::FailOn("onVrmLoaded");

    EXPECT_THAT(ErrorOf([] { HostBridge::onVrmLoaded("id"); }),
                HasSubstr("java.lang.IllegalStateException: host refused onVrmLoaded"));
    // Most JNI functions must not be called while an exception is pending, so one left behind
    // would break the next call. The call that follows shows that the bridge still works.
    EXPECT_FALSE(JniTest::Env()->ExceptionCheck());
    HostBridge::onFailedToLoadVrm("id");
    // The refused call is listed too: the Java side records it before it throws.
    EXPECT_THAT(JniTest::TakeCalls(), ElementsAre("onVrmLoaded(String \"id\")", "onFailedToLoadVrm(String \"id\")"));

    // A host whose bridge class throws in its constructor.
    Host::JniBridge broken(JniTest::Vm(), nullptr, "jnitest/broken");
    EXPECT_THAT(ErrorOf([&] { broken.Invoke("OmbraBridgeObject", "onStart", {}); }),
                HasSubstr("java.lang.UnsupportedOperationException: bridge unavailable"));
    EXPECT_FALSE(JniTest::Env()->ExceptionCheck());
}

TEST_F(JniBridgeCalls, AMissingClassOrMethodIsAnInteropError) {
    Host::JniBridge bridge(JniTest::Vm(), nullptr, HOST_BRIDGE_PACKAGE);
    Host::JniBridge elsewhere(JniTest::Vm(), nullptr, "jnitest/nowhere");
    const HostValue text[] = {std::string("x")};
    const HostValue flag[] = {true};
    // The signature in the messages follows from the arguments passed: none gives ()V, a string
    // (Ljava/lang/String;)V and a bool (Z)V. Packages are given with slashes, while the message
    // names the class with dots.
    const struct {
        std::function<void()> call;
        std::string error;
    } cases[] = {
        {[&] { elsewhere.Invoke("OmbraBridgeObject", "onStart", {}); },
         "no host class jnitest.nowhere.OmbraBridgeObject"},
        {[&] { bridge.Invoke("NoSuchBridge", "onStart", {}); }, "no host class com.dorozar.ivaz.NoSuchBridge"},
        {[&] { bridge.Invoke("OmbraBridgeObject", "onNoSuchThing", {}); }, "onNoSuchThing()V"},
        // The right name with other argument types is another method.
        {[&] { bridge.Invoke("OmbraBridgeObject", "onUpdateFrame", text); }, "onUpdateFrame(Ljava/lang/String;)V"},
        {[&] { bridge.Invoke("OmbraBridgeObject", "onStart", flag); }, "onStart(Z)V"},
        {[&] { bridge.Invoke("OmbraBridgeObject", "onPrivate", {}); }, "no public method"},
        {[&] { bridge.Invoke("OmbraBridgeObject", "onStatic", {}); }, "no public method"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(ErrorOf(c.call), HasSubstr(c.error));
        EXPECT_FALSE(JniTest::Env()->ExceptionCheck()) << c.error;
    }
    // None of the failed lookups may have reached a Java method, and the same bridge must still
    // find a valid one afterwards.
    EXPECT_THAT(JniTest::TakeCalls(), ::testing::IsEmpty());
    bridge.Invoke("OmbraBridgeObject", "onStart", {});
    EXPECT_THAT(JniTest::TakeCalls(), ElementsAre("onStart()"));
}

TEST_F(JniBridgeCalls, HasClassIsARealClassLookup) {
    Host::JniBridge bridge(JniTest::Vm(), nullptr, HOST_BRIDGE_PACKAGE);
    // A bare class name is looked up in the bridge's package, while a name with its own package,
    // written with dots or slashes, is taken as it is. A failed lookup must return false and leave
    // no exception pending.
    EXPECT_TRUE(bridge.HasClass(ANDROID_ACTIVTY_NAME));
    EXPECT_TRUE(bridge.HasClass("OmbraBridgeObject"));
    EXPECT_TRUE(bridge.HasClass("java/lang/String"));
    EXPECT_FALSE(bridge.HasClass("com.dorozar.ivaz.NoSuchActivity"));
    EXPECT_FALSE(JniTest::Env()->ExceptionCheck());
    EXPECT_FALSE(bridge.HasClass("NoSuchBridge"));
    EXPECT_FALSE(JniTest::Env()->ExceptionCheck());
}

// A stage thread made in native code is attached for its calls, finds the app's classes
// through the app's class loader (FindClass there would see only the system class path), and
// leaves the JVM when it ends.
TEST_F(JniBridgeCalls, ANativeThreadIsAttachedAndSeesTheClassesOfTheHostLoader) {
    JNIEnv* env = JniTest::Env();
    Host::Jni::LocalFrame frame(env, 8);
    jclass loaders = JniTest::Class("jnitest/Loaders");
    jmethodID forFolder = env->GetStaticMethodID(loaders, "forFolder", "(Ljava/lang/String;)Ljava/lang/ClassLoader;");
    jmethodID threadExists = env->GetStaticMethodID(loaders, "threadExists", "(Ljava/lang/String;)Z");
    // A failed method lookup returns null and leaves a Java exception pending, whose text explains
    // the failure here.
    ASSERT_TRUE(forFolder && threadExists) << JniTest::TakeException();
    jobject loader =
        env->CallStaticObjectMethod(loaders, forFolder, Host::Jni::ToJavaString(env, JNI_TEST_ISOLATED_CLASSES));
    ASSERT_EQ(JniTest::TakeException(), "");
    ASSERT_NE(loader, nullptr);

    Host::JniBridge withLoader(JniTest::Vm(), loader, "jnitest/isolated");
    Host::JniBridge withoutLoader(JniTest::Vm(), nullptr, "jnitest/isolated");
    // A local reference is valid only on the thread that made it, so the new thread needs a global
    // one to use this class.
    jclass globalLoaders = static_cast<jclass>(env->NewGlobalRef(loaders));
    std::string withoutError;
    bool attachedWhileRunning = false;
    std::thread stageThread([&] {
        withLoader.Invoke("OmbraBridgeObject", "onStart", {});
        withLoader.Invoke("OmbraBridgeObject", "onStart", {}); // the kept class and method
        // Expected to fail: with no loader given, the lookup on this thread cannot see the
        // isolated classes. The error is kept as text and checked after the join.
        withoutError = ErrorOf([&] { withoutLoader.Invoke("OmbraBridgeObject", "onStart", {}); });
        JNIEnv* threadEnv = Host::Jni::ThreadEnv(JniTest::Vm());
        Host::Jni::LocalFrame threadFrame(threadEnv, 4);
        attachedWhileRunning = threadEnv->CallStaticBooleanMethod(globalLoaders, threadExists,
                                                                  Host::Jni::ToJavaString(threadEnv, "stage-native"));
        Host::Jni::TakeJavaException(threadEnv);
    });
    // Once the join returns, the thread's results can be read here and the thread has ended, so it
    // must also have left the JVM by the lookup below.
    stageThread.join();

    // The prefix shows that the calls reached the class from the separate folder and not the
    // ordinary bridge class of the same name.
    EXPECT_THAT(JniTest::TakeCalls(), ElementsAre("isolated.onStart()", "isolated.onStart()"));
    EXPECT_THAT(withoutError, HasSubstr("no host class jnitest.isolated.OmbraBridgeObject"));
    EXPECT_TRUE(attachedWhileRunning);
    const bool attachedAfterwards =
        env->CallStaticBooleanMethod(loaders, threadExists, Host::Jni::ToJavaString(env, "stage-native"));
    ASSERT_EQ(JniTest::TakeException(), "");
    EXPECT_FALSE(attachedAfterwards) << "the thread stayed attached after it ended";
    // A global reference keeps its class alive until it is deleted explicitly; the local frame
    // does not release it.
    env->DeleteGlobalRef(globalLoaders);
}

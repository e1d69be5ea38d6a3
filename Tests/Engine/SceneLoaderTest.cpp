/*
 * Loads scenes from JSON files written to the temp directory and checks the objects built, the
 * order of component calls and the handling of errors. The fixture registers two component types
 * by name, and one of them journals its settings when it is deserialized and when it wakes.
 * Structural faults make the load throw and leave nothing behind, whereas an unknown component
 * type or a bad setting is logged and loading goes on.
 */
#include "Probe.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Core/SceneSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Engine;
using EngineTests::Journal;
using ::testing::ElementsAre;

namespace {

class Target : public Component {
public:
    using Component::Component;
};

// Records what it saw of its settings when it woke up.
class Settled : public Component {
public:
    using Component::Component;
    // Static because the registry creates the component from its type name, which leaves no place
    // to pass a journal in. The fixture must set it before a scene is loaded.
    static inline Journal* journal = nullptr;

    float speed = 1;
    int count = 0;
    bool flag = false;
    std::string label = "default";
    std::filesystem::path asset;
    Ref<SceneObject> other;
    Ref<Target> target;

    // Fields keep their initial values when a key is absent, as Second shows. The journal entry
    // comes last, so a read that throws leaves no Deserialize entry.
    void Deserialize(const SceneSettings& s) override {
        s.Read("speed", speed);
        s.Read("count", count);
        s.Read("flag", flag);
        s.Read("label", label);
        s.ReadAssetPath("asset", asset);
        s.Reference("other", other);
        s.Reference("target", target);
        journal->push_back(Owner().Name() + ".Deserialize");
    }
    void Awake() override {
        // References are tested before use because they may be unset. std::to_string prints six
        // decimals, so 2.5 appears as 2.500000.
        journal->push_back(Owner().Name() + ".Awake speed=" + std::to_string(speed) + " label=" + label + " other=" +
                           (other ? other->Name() : "none") + " target=" + (target ? target->Owner().Name() : "none"));
    }
};

class SceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settled::journal = &journal;
        runtime.Registry().Register<Settled>("Settled");
        runtime.Registry().Register<Target>("Target");
    }
    // Keeps the static from pointing at a journal that dies with the fixture.
    void TearDown() override { Settled::journal = nullptr; }

    // The file is named after the running test, so tests do not share files, while a second call
    // within one test overwrites the first.
    std::filesystem::path Write(const std::string& text) {
        auto path = std::filesystem::path(::testing::TempDir()) /
                    (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(path) << text;
        return path;
    }

    Journal journal;
    // Declared after the journal, so it is destroyed first. Relative asset paths are resolved
    // against assetsDir.
    Runtime runtime{Runtime::Options{.assetsDir = "/assets"}};
};

} // namespace

TEST_F(SceneLoaderTest, BuildsObjectsAppliesSettingsBeforeAwakeAndResolvesReferences) {
    LogCapture log;
    // First refers to Second, and Second to its parent Stage, before either is defined, so names
    // can only be resolved once the whole list is known. The type Missing is deliberately not
    // registered.
    runtime.LoadScene(Write(R"({"objects":[
      {"name":"First","position":[1,2,3],"rotation":[0,1,0,0],"scale":[2,2,2],
       "components":[{"type":"Settled","settings":{"speed":2.5,"label":"hi","count":4,"flag":true,
                       "asset":"Animation/x.json","other":"Second","target":"Second"}}]},
      {"name":"Second","parent":"Stage","active":true,"components":[{"type":"Target"},{"type":"Settled"}]},
      {"name":"Stage","components":[{"type":"Missing"},{"type":"Target","enabled":false}]}
    ]})"));

    // Both components are deserialized before either wakes, so First can already see Second in its
    // Awake. The same name gives the object for one field and its Target component for the other.
    EXPECT_THAT(journal, ElementsAre("First.Deserialize", "Second.Deserialize",
                                     "First.Awake speed=2.500000 label=hi other=Second target=Second",
                                     "Second.Awake speed=1.000000 label=default other=none target=none"));
    SceneObject* first = runtime.Find("First");
    ASSERT_NE(first, nullptr);
    auto* settled = first->GetComponent<Settled>();
    ASSERT_NE(settled, nullptr);
    EXPECT_EQ(settled->count, 4);
    EXPECT_TRUE(settled->flag);
    EXPECT_EQ(settled->asset, std::filesystem::path("/assets/Animation/x.json"));
    EXPECT_EQ(first->GetTransform().LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(first->GetTransform().LocalRotation(), Quat(0, 1, 0, 0));
    EXPECT_EQ(first->GetTransform().LocalScale(), Vector3(2, 2, 2));

    SceneObject* stage = runtime.Find("Stage");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(runtime.Find("Second")->GetTransform().Parent(), &stage->GetTransform());
    // This component follows the unknown type in the list, so finding it shows that only the
    // unknown entry was skipped.
    EXPECT_FALSE(stage->GetComponent<Target>()->Enabled());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("Missing"));
}

TEST_F(SceneLoaderTest, BadFilesThrowWithAMessageAndLeaveNoHalfBuiltObjects) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The cases are truncated JSON, a missing object list, a position with two numbers, and an
    // unknown parent. In the last one the first object is valid, so an empty journal proves that
    // the failure came before any component was deserialized or woken.
    for (const Case& c : {Case{"{\"objects\":[", "invalid JSON"}, Case{"{}", "objects"},
                          Case{R"({"objects":[{"name":"A","position":[1,2]}]})", "[x, y, z]"},
                          Case{R"({"objects":[{"name":"A","components":[{"type":"Settled"}]},
                                              {"name":"B","parent":"Nowhere"}]})",
                               "Nowhere"}}) {
        // Adds the case's JSON to any failure message, as all cases share the same assertions.
        SCOPED_TRACE(c.text);
        journal.clear();
        try {
            runtime.LoadScene(Write(c.text));
            // Records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_TRUE(runtime.Objects().empty());
        EXPECT_TRUE(journal.empty());
    }
    EXPECT_THROW(runtime.LoadScene("/nonexistent/scene.json"), std::exception);

    // A good load afterwards works and the runtime keeps running.
    runtime.LoadScene(Write(R"({"objects":[{"name":"A"}]})"));
    EXPECT_NE(runtime.Find("A"), nullptr);
    runtime.RunFrame(0.1f);
}

TEST_F(SceneLoaderTest, BadSettingsAreLoggedAndTheComponentStillWakes) {
    LogCapture log;
    runtime.LoadScene(
        Write(R"({"objects":[{"name":"A","components":[{"type":"Settled","settings":{"speed":"fast"}}]}]})"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("speed")) << log.Entries().front().text;
    // No Deserialize entry appears because reading speed, the first setting, failed. The component
    // wakes with its defaults.
    EXPECT_THAT(journal, ElementsAre("A.Awake speed=1.000000 label=default other=none target=none"));
}

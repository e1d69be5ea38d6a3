/*
 * Checks how a controller graph in JSON becomes indexed layers, states, transitions and
 * parameters. Graph and clip files are written to a temporary directory, because states refer to
 * clips by file name, and a behaviour registry supplies the objects that the graph names. One test
 * walks through a fully loaded graph; the other feeds broken graphs to Parse and looks for a
 * telling fragment in the AnimationAssetError text.
 */
#include "ProbeBehaviour.h"
#include "TempDir.h"

#include "Engine/Animation/AnimationAssetError.h"
#include "Engine/Animation/AnimatorController.h"
#include "Engine/Animation/StateMachineBehaviourRegistry.h"
#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Covers the forms a graph may use: a transition with several sources, one from "Any", a state
// that overrides its clip's loop flag, two states sharing a clip, and a behaviour name that the
// test does not register.
constexpr const char* Graph = R"({
  "parameters": [{"name": "WaitMotion", "type": "Int", "default": 2}],
  "layers": [{
    "name": "Base Layer", "defaultState": "IDLE", "behaviours": ["Probe"],
    "states": [
      {"name": "IDLE", "clip": "idle.clip.json"},
      {"name": "SHOT", "clip": "shot.clip.json", "speed": 2, "behaviours": ["Probe", "Missing"]},
      {"name": "HOLD", "clip": "idle.clip.json", "loop": false}
    ],
    "transitions": [
      {"from": ["SHOT", "HOLD"], "to": "IDLE", "hasExitTime": true, "exitTime": 0.9, "duration": 0.25,
       "conditions": [{"parameter": "WaitMotion", "mode": "NotEquals", "value": 5}]},
      {"from": "Any", "to": "HOLD", "conditions": [{"parameter": "WaitMotion", "mode": "Greater", "value": 8}]}
    ]
  }]
})";

} // namespace

TEST(AnimatorController, LoadsParametersStatesTransitionsClipsAndBehaviours) {
    TempDir dir;
    dir.Write("idle.clip.json", R"({"duration": 2, "loop": true, "keys": [{"time": 0}]})");
    dir.Write("shot.clip.json", R"({"duration": 1, "keys": [{"time": 0}]})");
    dir.Write("stage.controller.json", Graph);
    StateMachineBehaviourRegistry registry;
    registry.Register<ProbeBehaviour>("Probe");
    // Capturing starts before Load because the message about the unregistered behaviour is logged
    // while loading.
    LogCapture log;
    auto controller = AnimatorController::Load(dir.Path() / "stage.controller.json", registry);

    ASSERT_EQ(controller->Parameters().size(), 1u);
    EXPECT_EQ(controller->Parameters()[0].defaultValue, 2);
    // Lookups take the hash of the name and return an index into Parameters(), or -1 when nothing
    // matches.
    EXPECT_EQ(controller->FindParameter(Animator::StringToHash("WaitMotion")), 0);
    EXPECT_EQ(controller->FindParameter(Animator::StringToHash("Other")), -1);
    ASSERT_EQ(controller->Layers().size(), 1u);
    const auto& layer = controller->Layers()[0];
    EXPECT_EQ(layer.defaultState, 0);
    // States are found by short name or by the path prefixed with the layer name; the result is an
    // index in declaration order, the same numbering that transition destinations use.
    EXPECT_EQ(layer.FindState("SHOT"), 1);
    EXPECT_EQ(layer.FindState("Base Layer.HOLD"), 2);
    EXPECT_EQ(layer.FindState("NONE"), -1);
    EXPECT_EQ(layer.behaviours.size(), 1u);

    const auto& idle = layer.states[0];
    const auto& shot = layer.states[1];
    const auto& hold = layer.states[2];
    EXPECT_EQ(shot.fullPath, "Base Layer.SHOT");
    EXPECT_EQ(shot.fullPathHash, Animator::StringToHash("Base Layer.SHOT"));
    EXPECT_TRUE(idle.loop);
    EXPECT_FALSE(shot.loop);
    EXPECT_FALSE(hold.loop);         // the state overrides its clip
    EXPECT_EQ(idle.clip, hold.clip); // one clip file, loaded once
    // Length is that of the clip and is not divided by the state's speed: the clip lasts 1 second
    // and SHOT plays at speed 2, yet the result stays 1.
    EXPECT_EQ(shot.Length(), 1.0f);
    EXPECT_EQ(shot.speed, 2.0f);
    // SHOT lists two behaviours but keeps one. An unregistered name is logged and skipped, and the
    // load still succeeds.
    EXPECT_EQ(shot.behaviours.size(), 1u);
    EXPECT_TRUE(log.Contains("\"Missing\""));

    // The single transition from SHOT and HOLD is stored on both states. The one from "Any" goes
    // into the layer's own list, so it does not add to these counts.
    ASSERT_EQ(shot.transitions.size(), 1u);
    ASSERT_EQ(hold.transitions.size(), 1u);
    const auto& back = shot.transitions[0];
    EXPECT_EQ(back.destination, 0);
    EXPECT_TRUE(back.hasExitTime);
    EXPECT_FLOAT_EQ(back.exitTime, 0.9f);
    EXPECT_FLOAT_EQ(back.duration, 0.25f);
    ASSERT_EQ(back.conditions.size(), 1u);
    // The condition is NotEquals 5, so 4 passes and 5 itself does not.
    EXPECT_TRUE(back.conditions[0].Holds(4));
    EXPECT_FALSE(back.conditions[0].Holds(5));
    ASSERT_EQ(layer.anyStateTransitions.size(), 1u);
    EXPECT_EQ(layer.anyStateTransitions[0].destination, 2);
    // The JSON gives no hasExitTime here, so this also pins the default.
    EXPECT_FALSE(layer.anyStateTransitions[0].hasExitTime);
}

TEST(AnimatorController, BadGraphsFailWithTheReason) {
    TempDir dir;
    dir.Write("idle.clip.json", R"({"duration": 1, "keys": [{"time": 0}]})");
    // A valid states list spliced into many cases, so that those graphs fail at the intended fault
    // and not at a missing state or clip.
    auto states = std::string(R"("states": [{"name": "IDLE", "clip": "idle.clip.json"}])");
    struct Case {
        std::string json, reason;
    };
    // Some graphs hold a second fault, which fixes the order of checks: a Float parameter beside
    // an empty layer list must be reported as a parameter error, so parameters are read before
    // layers. Likewise the doubled state "A" has no clip, yet the duplicate is what must be named.
    const Case cases[] = {
        {"{}", "\"layers\" is missing"},
        {R"({"layers": []})", "no layer"},
        {R"({"layers": [{"name": "L", "states": []}]})", "has no state"},
        {R"({"layers": [{"name": "L", "defaultState": "X", )" + states + "}]}", "default state \"X\""},
        {R"({"layers": [{"name": "L", "states": [{"name": "A", "clip": "gone.clip.json"}]}]})", "gone.clip.json"},
        {R"({"layers": [{"name": "L", )" + states + R"(, "transitions": [{"from": "IDLE", "to": "X"}]}]})",
         "state \"X\" does not exist"},
        {R"({"layers": [{"name": "L", )" + states + R"(, "transitions": [{"from": "Y", "to": "IDLE"}]}]})",
         "state \"Y\" does not exist"},
        {R"({"layers": [{"name": "L", )" + states +
             R"(, "transitions": [{"from": "IDLE", "to": "IDLE", "conditions": [{"parameter": "P", "mode": "Equals"}]}]}]})",
         "parameter \"P\" does not exist"},
        {R"({"parameters": [{"name": "P"}], "layers": [{"name": "L", )" + states +
             R"(, "transitions": [{"from": "IDLE", "to": "IDLE", "conditions": [{"parameter": "P", "mode": "If"}]}]}]})",
         "unknown condition mode \"If\""},
        {R"({"parameters": [{"name": "P", "type": "Float"}], "layers": []})", "only \"Int\""},
        {R"({"parameters": [{"name": "P"}, {"name": "P"}], "layers": [{"name": "L", )" + states + "}]}",
         "\"P\" is declared twice"},
        {R"({"layers": [{"name": "L", "states": [{"name": "A"}, {"name": "A"}]}]})", "state \"A\" is declared twice"},
        {R"({"parameters": [{"name": "P", "default": 0.5}], "layers": []})", "integer"},
        {"{", "parse"},
    };
    // Left empty, since none of these graphs names a behaviour.
    StateMachineBehaviourRegistry registry;
    for (const Case& c : cases) {
        try {
            // Clip names are resolved against this directory, which holds idle.clip.json but not
            // gone.clip.json.
            AnimatorController::Parse(c.json, dir.Path(), registry);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const AnimationAssetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    try {
        AnimatorController::Load(dir.Path() / "absent.controller.json", registry);
        ADD_FAILURE();
    } catch (const AnimationAssetError& e) {
        // The message has to carry the file name, so that a failed load can be traced to its
        // asset.
        EXPECT_NE(std::string(e.what()).find("absent.controller.json"), std::string::npos);
    }
}

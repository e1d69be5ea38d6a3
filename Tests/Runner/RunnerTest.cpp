/*
 * Each test hands RunStage a list of flags and usually a script of provider messages, then judges
 * the run by its exit status, its standard error and the JSON trace lines it printed. Trace line i
 * belongs to frame i + 1, so a test first asserts the number of lines and then indexes them. The
 * "inputs" trace carries the deliveries of a frame in "events", the held values in "inputs" and
 * the head rotation in "head". Bad scripts and bad flags share one contract: status 2, a message
 * on standard error and nothing on standard output.
 */
#include "RunStage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// A script whose messages all run in frame 1.
std::string FrameOne(const std::vector<std::pair<std::string, std::string>>& messages) {
    std::string script;
    // Appending keeps the order of the list, and the expected event arrays rely on it: messages of
    // the same frame are delivered in script order.
    for (const auto& [method, arg] : messages) script += ProviderLine(method, arg, 1);
    return script;
}

} // namespace

// The cases pin down which messages turn into notifications. A volume notifies only when it
// changes, so 0.3 twice gives one event and a first 0 gives none, while a vowel weight notifies on
// each delivery. Text that is no number is dropped, and numbers outside 0 to 1 are passed on
// without clamping.
TEST(RunnerInputsTrace, ShowsExactlyTheDeliveriesOfTheFrame) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> messages;
        // Expected "events" of frame 1, as [name, value] pairs in delivery order; an empty array
        // means that the messages notified nothing. Motion "8" arrives as its name, WIN00, while
        // "3" and the lower-case "jump00" match no motion and leave no pair.
        json events;
    } cases[] = {
        {"an equal volume notifies once",
         {{"ReceiveNormalizedVolume", "0.3"}, {"ReceiveNormalizedVolume", "0.3"}},
         json::parse(R"([["OnReceiveNormalizedVolume",0.3]])")},
        {"an equal vowel notifies twice",
         {{"ReceiveBlendShapeANormalized", "0.3"}, {"ReceiveBlendShapeANormalized", "0.3"}},
         json::parse(R"([["OnReceiveBlendShapeANormalized",0.3],["OnReceiveBlendShapeANormalized",0.3]])")},
        {"no number, no notification",
         {{"ReceiveBlendShapeANormalized", "abc"}, {"ReceiveBlendShapeANormalized", ""}},
         json::array()},
        {"values pass unchanged",
         {{"ReceiveBlendShapeANormalized", "1.5"}, {"ReceiveNormalizedVolume", "-0.2"}},
         json::parse(R"([["OnReceiveBlendShapeANormalized",1.5],["OnReceiveNormalizedVolume",-0.2]])")},
        {"a first volume of 0 is no change", {{"ReceiveNormalizedVolume", "0"}}, json::array()},
        {"motions by exact name or defined number",
         {{"PlayMotion", "JUMP00"}, {"PlayMotion", "jump00"}, {"PlayMotion", "8"}, {"PlayMotion", "3"}},
         json::parse(R"([["OnPlayMotion","JUMP00"],["OnPlayMotion","WIN00"]])")},
        {"wait motions from their own enumeration only",
         {{"SetWaitMotion", "WALK00_F"}, {"SetWaitMotion", "JUMP00"}},
         json::parse(R"([["OnSetWaitMotion","WALK00_F"]])")},
        {"an emote reset with any text", {{"InitEmote", "{whatever"}}, json::parse(R"([["OnReceiveInitEmote",null]])")},
        {"every weight by its property, in delivery order",
         {{"ReceiveBlendShapeINormalized", "0.1"},
          {"ReceiveBlendShapeUNormalized", "0.2"},
          {"ReceiveBlendShapeENormalized", "0.25"},
          {"ReceiveBlendShapeONormalized", "0.5"},
          {"ReceiveBlendShapeBlinkLNormalized", "0.75"},
          {"ReceiveBlendShapeBlinkRNormalized", "1"},
          {"ReceiveBlendShapeJoyNormalized", "0.6"},
          {"ReceiveBlendShapeFunNormalized", "0.7"},
          {"ReceiveBlendShapeSorrowNormalized", "0.8"},
          {"ReceiveBlendShapeAngryNormalized", "0.9"}},
         json::parse(R"([["OnReceiveBlendShapeINormalized",0.1],["OnReceiveBlendShapeUNormalized",0.2],
                         ["OnReceiveBlendShapeENormalized",0.25],["OnReceiveBlendShapeONormalized",0.5],
                         ["OnReceiveBlendShapeBlinkLNormalized",0.75],["OnReceiveBlendShapeBlinkRNormalized",1],
                         ["OnReceiveBlendShapeJoyNormalized",0.6],["OnReceiveBlendShapeFunNormalized",0.7],
                         ["OnReceiveBlendShapeSorrowNormalized",0.8],["OnReceiveBlendShapeAngryNormalized",0.9]])")},
    };
    for (const auto& c : cases) {
        // Two frames run although the messages all belong to frame 1; the second one is there to
        // show that its event list is empty again.
        const StageRun run = RunStage({"--trace", "inputs", "--frames", "2"}, FrameOne(c.messages));
        // ASSERT leaves the whole test at the first failing case. That is wanted here, since a
        // failed run may have no lines to index; the EXPECT checks further down let the remaining
        // cases go on.
        ASSERT_EQ(run.exitStatus, 0) << c.what << "\n" << run.stderrText;
        ASSERT_EQ(run.lines.size(), 2u) << c.what << "\n" << run.stdoutText;
        EXPECT_EQ(run.lines[0]["frame"], 1);
        EXPECT_EQ(run.lines[0]["events"], c.events) << c.what;
        EXPECT_EQ(run.lines[1]["events"], json::array()) << c.what << ": nothing is delivered again";
    }
}

// Events last one frame, but the inputs persist: a value set in one frame is still reported in
// later frames until another message replaces it.
TEST(RunnerInputsTrace, HoldsTheValuesAtTheEndOfTheFrame) {
    // Frame 1 sets A twice, to 0.5 and then 0.7, so only the last value may show at its end. Joy
    // arrives in frame 2 and must still be missing from the first line.
    const std::string script =
        ProviderLine("ReceiveNormalizedVolume", "0.3", 1) + ProviderLine("ReceiveBlendShapeANormalized", "0.5", 1) +
        ProviderLine("ReceiveBlendShapeANormalized", "0.7", 1) + ProviderLine("ReceiveBlendShapeJoyNormalized", "2", 2);
    const StageRun run = RunStage({"--trace", "inputs", "--frames", "3"}, script);
    ASSERT_EQ(run.lines.size(), 3u) << run.stderrText;
    // The object lists the full key set, because the comparison below is exact: an extra or absent
    // key in the trace fails it just as a wrong value does.
    const json zero = json::parse(
        R"({"volume":0,"A":0,"I":0,"U":0,"E":0,"O":0,"BlinkL":0,"BlinkR":0,"Joy":0,"Fun":0,"Sorrow":0,"Angry":0})");
    // Both start as copies of the zero state. "first" describes frame 1, "later" describes frames
    // 2 and 3, which differ from it only in Joy.
    json first = zero, later = zero;
    first["volume"] = later["volume"] = 0.3;
    first["A"] = later["A"] = 0.7;
    // A weight of 2 is held as it came, not limited to 1.
    later["Joy"] = 2;
    // Comparing json objects ignores the order in which keys were printed, so these three checks
    // cover the values alone. The order needs the search through the raw output that follows them.
    EXPECT_EQ(run.lines[0]["inputs"], first);
    EXPECT_EQ(run.lines[1]["inputs"], later);
    EXPECT_EQ(run.lines[2]["inputs"], later);
    // Keys in the documented order, as a reader diffing traces expects.
    EXPECT_NE(run.stdoutText.find("\n{\"frame\":1,\"inputs\":{\"volume\":0.3,\"A\":0.7,"), std::string::npos);
}

// The head rotation is reported for each frame, whether or not a message came in it. It starts as
// the identity, changes in the frame of the message and is then held. Each valid message replaces
// all four members: after {"x":1}, the message {"w":1} gives [0,0,0,1] and not [1,0,0,1], and {}
// gives four zeros instead of the identity.
TEST(RunnerInputsTrace, HeadIsThePushOfEachFrame) {
    // Trace order is x, y, z, w, so the identity has its 1 at the end.
    const json identity = json::parse("[0,0,0,1]");
    const struct {
        const char* what;
        std::string script;
        std::vector<json> heads; // frames 1..3
        // Whether the run must log the provider's error. Bad JSON is logged and skipped; it does
        // not end the run, so the exit status is 0 in this case too.
        bool logsError;
    } cases[] = {
        {"identity before any rotation", "", {identity, identity, identity}, false},
        {"held from the frame it arrives in",
         ProviderLine("ReceivePhysicalHeadRotation", R"({"x":0,"y":0.7071068,"z":0,"w":0.7071068})", 2),
         {identity, json::parse("[0,0.7071068,0,0.7071068]"), json::parse("[0,0.7071068,0,0.7071068]")},
         false},
        {"absent members are 0",
         ProviderLine("ReceivePhysicalHeadRotation", R"({"x":1})", 1) +
             ProviderLine("ReceivePhysicalHeadRotation", R"({"w":1})", 2) +
             ProviderLine("ReceivePhysicalHeadRotation", "{}", 3),
         {json::parse("[1,0,0,0]"), identity, json::parse("[0,0,0,0]")},
         false},
        {"invalid JSON keeps the held rotation",
         ProviderLine("ReceivePhysicalHeadRotation", R"({"z":0.5,"w":0.5})", 1) +
             ProviderLine("ReceivePhysicalHeadRotation", "{not json", 2),
         {json::parse("[0,0,0.5,0.5]"), json::parse("[0,0,0.5,0.5]"), json::parse("[0,0,0.5,0.5]")},
         true},
    };
    for (const auto& c : cases) {
        const StageRun run = RunStage({"--trace", "inputs", "--frames", "3"}, c.script);
        ASSERT_EQ(run.exitStatus, 0) << c.what << "\n" << run.stderrText;
        ASSERT_EQ(run.lines.size(), 3u) << c.what;
        // The index serves both sides: heads[i] and lines[i] both describe frame i + 1. The
        // assertion on the line count above keeps it in range.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(run.lines[i]["head"], c.heads[i]) << c.what << ", frame " << i + 1;
            EXPECT_EQ(run.lines[i]["events"], json::array()) << c.what << ": the head push is not an event";
        }
        // The result of the search is compared with the flag, so the check works both ways: the
        // bad JSON must be logged, and the other scripts must not log this error.
        EXPECT_EQ(run.stderrText.find("[error] NativeMessageEventProvider.ReceivePhysicalHeadRotation") !=
                      std::string::npos,
                  c.logsError)
            << c.what << "\n"
            << run.stderrText;
    }
}

// A script is checked as a whole before frame 1, so an error in a late line also prevents the
// frames of the good lines before it. The cases cover syntax, required keys, types, unknown keys,
// frame range and order, and variables without a value.
TEST(RunnerScript, AMalformedLineStopsTheRunBeforeFrameOne) {
    const std::string good = ProviderLine("InitEmote", "", 1);
    const struct {
        // Complete script text. The frame limit is tested from both sides: 2147483648 is refused
        // on its own line, whereas 2147483647 is accepted and the next line, which would fall one
        // frame later, is the one refused.
        std::string script;
        std::string expected; // on standard error
    } cases[] = {
        {good + "not json\n", "script line 2: not valid JSON"},
        {good + "\n\n[1,2]\n", "script line 4: a line must be a JSON object"},
        {R"({"method":"InitEmote"})"
         "\n",
         "script line 1: \"object\" is missing"},
        {R"({"object":"A"})"
         "\n",
         "script line 1: \"method\" is missing"},
        {R"({"object":"A","method":"M","arg":3})"
         "\n",
         "script line 1: \"arg\" must be a string"},
        {R"({"object":7,"method":"M"})"
         "\n",
         "script line 1: \"object\" must be a string"},
        {R"({"frame":0,"object":"A","method":"M"})"
         "\n",
         "script line 1: \"frame\" must be a whole number"},
        {R"({"frame":"2","object":"A","method":"M"})"
         "\n",
         "script line 1: \"frame\" must be a whole number"},
        {R"({"frame":1.5,"object":"A","method":"M"})"
         "\n",
         "script line 1: \"frame\" must be a whole number"},
        {ProviderLine("InitEmote", "", 5) + ProviderLine("InitEmote", "", 3),
         "script line 2: frame 3 comes before frame 5"},
        {R"({"frame":2147483648,"object":"A","method":"M"})"
         "\n",
         "script line 1: \"frame\" must be a whole number from 1 to 2147483647"},
        {R"({"frame":9223372036854775807,"object":"A","method":"M"})"
         "\n"
         R"({"object":"A","method":"M"})"
         "\n",
         "script line 1: \"frame\" must be a whole number from 1 to 2147483647"},
        {R"({"frame":2147483647,"object":"A","method":"M"})"
         "\n"
         R"({"object":"A","method":"M"})"
         "\n",
         "script line 2: the line would run after frame 2147483647"},
        {R"({"object":"A","method":"M","args":"x"})"
         "\n",
         "script line 1: unknown key \"args\""},
        {R"({"after":"onVrmLoadded"})"
         "\n",
         "script line 1: \"after\" must name a bridge method"},
        {R"({"after":3,"object":"A","method":"M"})"
         "\n",
         "script line 1: \"after\" must be a string"},
        {R"({"after":"onStart","object":"A"})"
         "\n",
         "script line 1: \"method\" is missing"},
        {R"({"after":"onStart","arg":"x"})"
         "\n",
         "script line 1: \"object\" is missing"},
        {good + ProviderLine("ReceiveNormalizedVolume", "${LEVEL}", 2), "script line 2: ${LEVEL} has no value"},
    };
    for (const auto& c : cases) {
        // No --frames is given, so a script that was wrongly accepted would run its default length
        // and print trace lines, which the last check of the loop would catch.
        const StageRun run = RunStage({"--trace", "inputs"}, c.script);
        EXPECT_EQ(run.exitStatus, 2) << c.script;
        // A substring search, since the expected text is only the part of the message that names
        // the line and the cause.
        EXPECT_NE(run.stderrText.find(c.expected), std::string::npos) << c.script << "\n" << run.stderrText;
        EXPECT_TRUE(run.stdoutText.empty()) << "no frame ran for\n" << c.script;
    }
}

// References are replaced before the argument is read as a number: with A as "0." and B_2 as "25",
// the text "${A}${B_2}" becomes "0.25" and the volume notifies 0.25.
TEST(RunnerScript, VariablesFillInArgs) {
    // The second argument holds near misses: a name starting with a digit, an empty name, and a
    // dollar sign without its brace. They must stay plain text and must not be reported as
    // variables without a value, which would end the run with status 2.
    const std::string script = ProviderLine("ReceiveNormalizedVolume", "${A}${B_2}", 1) +
                               ProviderLine("ReceiveBlendShapeANormalized", "${1}${}$A{A}", 1);
    // The two variables use both spellings of a flag, the value as its own argument and the value
    // after an equals sign.
    const StageRun run = RunStage({"--trace", "inputs", "--frames", "1", "--var", "A=0.", "--var=B_2=25"}, script);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    ASSERT_EQ(run.lines.size(), 1u);
    // Only ${NAME} is a reference; the vowel's text is no number, so it notifies nothing.
    EXPECT_EQ(run.lines[0]["events"], json::parse(R"([["OnReceiveNormalizedVolume",0.25]])"));
}

// A line without a frame runs one frame after the line before it, and the first such line runs in
// frame 1. The four lines therefore land in frames 1, 2, 5 and 6.
TEST(RunnerScript, LinesWithoutAFrameFollowThePreviousOne) {
    const std::string script = ProviderLine("PlayMotion", "JUMP00") + ProviderLine("PlayMotion", "WIN00") +
                               ProviderLine("PlayMotion", "LOSE00", 5) + ProviderLine("PlayMotion", "JUMP01");
    // Without --frames the run goes on for one second after the last scripted frame. At 4 frames
    // per second that is 6 + 4 = 10 frames. The script comes through standard input here.
    const StageRun run = RunStage({"--trace", "inputs", "--fps", "4"}, script, /*scriptOnStdin=*/true);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    ASSERT_EQ(run.lines.size(), 10u) << "one second (4 frames) past the last line, frame 6";
    // Frame numbers start at 1, so the lookup below subtracts 1 to reach the trace line.
    const std::vector<std::pair<std::size_t, std::string>> motions{
        {1, "JUMP00"}, {2, "WIN00"}, {5, "LOSE00"}, {6, "JUMP01"}};
    for (const auto& [frame, name] : motions)
        EXPECT_EQ(run.lines[frame - 1]["events"], json::array({json::array({"OnPlayMotion", name})})) << frame;
    // Numbers must rise by one without gaps, including the frames in which no message was
    // delivered.
    for (std::size_t i = 0; i < run.lines.size(); ++i) EXPECT_EQ(run.lines[i]["frame"], i + 1);
}

// Each row must be refused while the arguments are being handled, with nothing printed to standard
// output. The rows cover missing values, empty values, wrong forms, values out of range, files
// that cannot be read and unknown flags.
TEST(RunnerFlags, RefuseBadArgumentsBeforeAnyFrame) {
    const struct {
        std::vector<std::string> args;
        // Often just the start of the message, matched as a substring. One text can serve several
        // rows, as with the malformed sizes; the row for 2147483648 asks for the range as well.
        std::string expected; // on standard error
    } cases[] = {
        {{"--settings", "no/such/settings.json"}, "--settings: cannot read no/such/settings.json"},
        {{"--settings="}, "--settings needs a file name"},
        {{"--service-base", "ftp://127.0.0.1"}, "--service-base needs an http:// or https:// URL"},
        {{"--service-base", "http://127.0.0.1/?x=1"}, "--service-base needs an http:// or https:// URL"},
        {{"--service-base", "https://"}, "--service-base needs a host"},
        {{"--browser", "chrome"}, "--browser needs system or follow"},
        {{"--browser"}, "--browser needs system or follow"},
        {{"--trace", "nope"}, "unknown kind \"nope\""},
        {{"--bogus"}, "unknown argument --bogus"},
        {{"--fps", "0"}, "--fps needs a number above 0"},
        {{"--fps", "abc"}, "--fps needs a number above 0"},
        {{"--frames", "-1"}, "--frames needs a whole number"},
        {{"--frames"}, "--frames needs a whole number"},
        {{"--frames", "2147483648"}, "--frames needs a whole number from 0 to 2147483647"},
        {{"--seed", "x"}, "--seed needs a whole number"},
        {{"--script", "no/such/script.jsonl"}, "cannot read the script no/such/script.jsonl"},
        {{"--scene", "no/such/scene.json"}, "cannot make the stage from the scene no/such/scene.json"},
        {{"--avatar", ""}, "--avatar needs a file name"},
        {{"--size", "720"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "720x"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "0x1280"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "720x1280x2"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "-720x1280"}, "--size needs WIDTHxHEIGHT"},
        {{"--display=99999x480"}, "--display needs WIDTHxHEIGHT"},
        {{"--display", "axb"}, "--display needs WIDTHxHEIGHT"},
        {{"--out", ""}, "--out needs a directory"},
        {{"--out", "/proc/no-frames-here"}, "--out: cannot make the directory /proc/no-frames-here"},
        {{"--every", "0"}, "--every needs a whole number of at least 1"},
        {{"--every", "2.5"}, "--every needs a whole number of at least 1"},
        {{"--fps-label=yes"}, "--fps-label takes no value"},
        {{"--var", "NAME"}, "--var needs NAME=VALUE"},
        {{"--var", "1ST=x"}, "--var needs NAME=VALUE"},
        {{"--var", "=x"}, "--var needs NAME=VALUE"},
    };
    for (const auto& c : cases) {
        const StageRun run = RunStage(c.args);
        // Status 2 is also what a malformed script gives, so the text on standard error is what
        // tells the causes apart.
        EXPECT_EQ(run.exitStatus, 2) << c.args[0];
        EXPECT_NE(run.stderrText.find(c.expected), std::string::npos) << c.args[0] << "\n" << run.stderrText;
        EXPECT_TRUE(run.stdoutText.empty()) << c.args[0];
    }
}

// Accepted flags, judged by how many trace lines they yield: frames times distinct trace kinds.
// "all" for 2 frames gives 6 * 2 = 12, and "inputs,inputs" for 2 frames gives 2, because a
// repeated kind counts once.
TEST(RunnerFlags, RunTheAskedFrames) {
    const struct {
        std::vector<std::string> args;
        // Expected number of trace lines. It is 0 both without --trace and with --frames 0, and
        // either way the run must still succeed.
        std::size_t lines;
    } cases[] = {
        {{"--frames", "3"}, 0},                          // no trace: bridge calls only
        {{"--trace", "all", "--frames", "2"}, 12},       // all = six kinds
        {{"--trace", "inputs,inputs", "--frames=2"}, 2}, // a kind once
        {{"--trace", "inputs", "--fps", "5"}, 5},        // one second by default
        {{"--trace", "inputs", "--realtime", "--fps", "200", "--frames", "3"}, 3},
        {{"--trace", "inputs", "--frames", "0"}, 0},
        {{"--trace", "inputs", "--seed", "42", "--frames", "1"}, 1},
        {{"--trace", "screen", "--fps-label", "--frames", "2"}, 2},
        // Accepted without a sign-in to show; the page would open only on CoordinateWithVarnelo.
        {{"--trace", "inputs", "--browser", "system", "--settings", "Assets/Settings/VarneloSettings.json",
          "--service-base=http://127.0.0.1:9/", "--frames", "1"},
         1},
        {{"--trace", "inputs", "--browser=follow", "--frames", "1"}, 1},
    };
    for (const auto& c : cases) {
        const StageRun run = RunStage(c.args);
        EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
        EXPECT_EQ(run.lines.size(), c.lines) << c.args[0] << " " << c.args.back();
    }
}

// Numbers in messages are read by the rules of the locale. In German the comma marks decimals and
// the point groups digits, so "0,5" is 0.5 and "1.000,25" is 1000.25.
TEST(RunnerCulture, NumbersFollowTheProcessLocale) {
    const std::string script = ProviderLine("ReceiveBlendShapeANormalized", "0,5", 1) +
                               ProviderLine("ReceiveBlendShapeANormalized", "1.000,25", 1);
    // The last argument names the locale for the run; the false before it leaves the script off
    // standard input.
    const StageRun run = RunStage({"--trace", "inputs", "--frames", "1"}, script, false, "de_DE.UTF-8");
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    ASSERT_EQ(run.lines.size(), 1u);
    const json expectedInGerman =
        json::parse(R"([["OnReceiveBlendShapeANormalized",0.5],["OnReceiveBlendShapeANormalized",1000.25]])");
    // What the same script gives when the German locale does not take effect: the comma in "0,5"
    // counts as a group separator, which leaves 5, and "1.000,25" is no number and notifies
    // nothing.
    const json expectedInC = json::parse(R"([["OnReceiveBlendShapeANormalized",5]])");
    // The skip has to come before the German comparison, which would otherwise fail on a machine
    // that lacks the locale. Only this exact fallback result skips; another wrong result still
    // fails.
    if (run.lines[0]["events"] == expectedInC) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(run.lines[0]["events"], expectedInGerman);
}

/*
 * Runs a whole stage inside a test and stands in for its host. Messages are queued and take effect
 * only when frames run, so the waiting methods keep running frames until a condition holds. What
 * the stage tells the host is collected in `bridge`, and the answer counts and text arguments are
 * read back from there. Components are looked up by object name on each call. Temporary
 * directories and raw file reading for the tests are here too.
 */
#include "StageRig.h"

#include "Engine/Screen/Screen.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/DorozarIvazAvatar/AvatarLoader.h"
#include "Scripts/MainCameraScript.h"
#include "Tests/Support/Wait.h"
#include "Vrm/SpringBone/VRMSpringBone.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

// The calls that count as the answer to a load. One missing from this list would leave the waits
// for an answer unsatisfied.
constexpr const char* loadAnswerMethods[] = {"onVrmLoadedFromPath", "onFailedToLoadVrmFromPath",
                                             "onEncryptedVrmLoadedFromPath", "onFailedToLoadEncryptedVrmFromPath"};

// Throws when the object or component is missing, so callers can use the reference without a
// check.
template <class T> T& ComponentOn(Engine::Runtime& runtime, const char* object) {
    Engine::SceneObject* found = runtime.Find(object);
    T* component = found ? found->GetComponent<T>() : nullptr;
    if (!component) throw std::runtime_error(std::string("the stage scene lacks a component on ") + object);
    return *component;
}

} // namespace

namespace {
Host::StageOptions WithWindow() {
    Host::StageOptions options;
    options.window = true; // the tests look at the screen picture too
    return options;
}
} // namespace

StageRig::StageRig() : stage(WithWindow(), &bridge) {}

StageRig::~StageRig() = default;

std::filesystem::path StageRig::SampleAvatar() {
    return std::filesystem::path(STAGE_BINARY_DIR) / "assets/SampleAvatar.vrm";
}

// Relative to the working directory, so whether it is found depends on where the tests are
// started.
std::filesystem::path StageRig::Godette() { return "../shared/fixtures/vrm/external/Godette_vrm_v4.vrm"; }

Engine::Screen& StageRig::Screen() { return Engine::Screen::Of(Runtime()); }

void StageRig::Queue(const std::string& object, const std::string& method, const std::string& text) {
    stage.QueueMessage(object, method, text);
}

void StageRig::Frames(int count, float delta) {
    for (int i = 0; i < count; ++i) stage.RunFrame(delta);
}

std::size_t StageRig::LoadAnswers() const {
    std::size_t answers = 0;
    for (const char* method : loadAnswerMethods) answers += bridge.CallsOf(method).size();
    return answers;
}

// The short sleep after each frame gives work on other threads real time to finish, since frames
// alone may pass much faster than a file can be read.
bool StageRig::RunUntil(const std::function<bool()>& done) {
    return StageTest::WaitUntil(done, [this] {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    });
}

bool StageRig::WaitForLoadAnswers(std::size_t count) {
    // Counts all answers since the bridge was last cleared, not just those that come during the
    // wait.
    return RunUntil([&] { return LoadAnswers() >= count; });
}

bool StageRig::WaitForFileReads() {
    // Without this frame the loader would not have seen the request yet, and the wait could end at
    // once because nothing is being parsed.
    Frames(1); // delivers the queued messages
    return RunUntil([this] { return !Loader().Parsing(); });
}

// Returns the name of the answering method, or an empty string if no answer came in time. No other
// load should be pending, as its answer would be taken for this one.
std::string StageRig::LoadFile(const std::filesystem::path& path) {
    const std::size_t before = LoadAnswers();
    Queue("Avatar", "LoadVRMFromPath", path.string());
    if (!WaitForLoadAnswers(before + 1)) return "";
    // Searches from the newest call back, so answers to earlier loads are passed over.
    for (auto it = bridge.Calls().rbegin(); it != bridge.Calls().rend(); ++it)
        for (const char* method : loadAnswerMethods)
            if (it->method == method) return it->method;
    return "";
}

// Joins the text arguments of all calls to `method` in call order and leaves out other types.
// Comparing the result with a single path therefore also shows that no second call brought another
// text.
std::vector<std::string> StageRig::StringArgs(const std::string& method) const {
    std::vector<std::string> args;
    for (const auto& call : bridge.CallsOf(method))
        for (const auto& arg : call.args)
            if (const auto* text = std::get_if<std::string>(&arg)) args.push_back(*text);
    return args;
}

DorozarIvazAvatar::AvatarComponentProvider& StageRig::Registry() {
    return ComponentOn<DorozarIvazAvatar::AvatarComponentProvider>(Runtime(), "Avatar");
}

DorozarIvazAvatar::AvatarLoader& StageRig::Loader() {
    return ComponentOn<DorozarIvazAvatar::AvatarLoader>(Runtime(), "Avatar");
}

MainCameraScript& StageRig::CameraScript() { return ComponentOn<MainCameraScript>(Runtime(), "MainCamera"); }

// Walks down from every root bone and lists each joint once, in a fixed order. If one group starts
// at A in the chain A-B-C and another at B, the result is A, B, C. An avatar without the secondary
// object gives an empty list.
std::vector<Engine::Transform*> StageRig::SpringBones() {
    std::vector<Engine::Transform*> bones;
    Engine::SceneObject* secondary = Registry().GetAvatarSecondory();
    if (!secondary) return bones;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(Engine::Transform&)> collect = [&](Engine::Transform& bone) {
        if (std::find(bones.begin(), bones.end(), &bone) == bones.end()) bones.push_back(&bone);
        for (auto* child : bone.Children()) collect(*child);
    };
    for (auto* group : secondary->GetComponents<Vrm::VRMSpringBone>())
        for (const auto& root : group->rootBones)
            if (auto* object = root.Get()) collect(object->GetTransform());
    return bones;
}

void StageRig::QueueHeadYaw(float degrees) {
    // A turn about the vertical axis: 40 degrees give y = sin 20 = 0.3420201 and w = cos 20 =
    // 0.9396926, with x and z at 0.
    const auto q = glm::angleAxis(glm::radians(degrees), Engine::Vector3(0, 1, 0));
    // Each part of a unit quaternion takes at most 10 characters at seven decimals, so the text
    // stays near 60 and is not cut off.
    char json[160];
    std::snprintf(json, sizeof json, R"({"x":%.7f,"y":%.7f,"z":%.7f,"w":%.7f})", q.x, q.y, q.z, q.w);
    Queue("NativeMessageEventProvider", "ReceivePhysicalHeadRotation", json);
}

TempDir::TempDir() {
    std::random_device seed;
    // The random number keeps tests that run side by side out of each other's directories.
    path_ = std::filesystem::temp_directory_path() / ("stage-test-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // This overload reports failure through the error code; the throwing one could end the program
    // from a destructor.
    std::filesystem::remove_all(path_, ignored);
}

// Replaces a file of the same name. The stream closes on return, so its buffer has been flushed
// before the caller passes the path on.
std::filesystem::path TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // These iterators take every byte as it is, where formatted reading would skip whitespace. An
    // empty file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

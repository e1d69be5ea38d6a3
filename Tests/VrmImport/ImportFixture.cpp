/*
 * Shared machinery for the import tests: one headless device per suite, and a fresh runtime and
 * log capture per test. Start parses and sets the build going, RunUntilAnswered drives frames
 * until one of the two handlers has counted itself in the Answer, and Load chains both and expects
 * success.
 */
#include "ImportFixture.h"

#include "Engine/Rendering/RenderSystem.h"
#include "Tests/Support/Wait.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace VrmImportTests {

std::unique_ptr<Engine::GraphicsDevice> ImportTest::device;

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Answer::Message() const {
    // Rethrowing a null exception_ptr is undefined, so the case without an error returns early.
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "(not a std::exception)";
    }
}

void ImportTest::SetUpTestSuite() { device = Engine::GraphicsDevice::CreateHeadless(); }

void ImportTest::TearDownTestSuite() { device.reset(); }

void ImportTest::SetUp() {
    device->MakeCurrent();
    log = std::make_unique<Engine::LogCapture>();
    runtime = std::make_unique<Engine::Runtime>();
    Engine::RenderSystem::Install(*runtime, *device);
}

void ImportTest::TearDown() {
    // The order matters: the runtime goes while the device still exists, then the objects left are
    // counted, and the log is kept until its entries have been searched for GL errors.
    runtime.reset();
    EXPECT_EQ(device->LiveObjects(), 0u) << "GL objects left alive: " << device->LiveObjectsReport();
    for (const auto& entry : log->Entries())
        if (entry.text.find("GL error") != std::string::npos) ADD_FAILURE() << entry.text;
    log.reset();
}

std::unique_ptr<Vrm::ImporterContext> ImportTest::Start(const std::vector<std::uint8_t>& bytes, Answer& answer) {
    auto context = std::make_unique<Vrm::ImporterContext>(*runtime);
    // If this throws, LoadAsync is never reached and `answer` stays untouched.
    context->ParseGlb(bytes);
    // The handlers hold `answer` by reference, so it has to outlive the build.
    context->LoadAsync([&answer] { ++answer.loaded; },
                       [&answer](std::exception_ptr e) {
                           ++answer.failed;
                           answer.error = e;
                       });
    return context;
}

bool ImportTest::RunUntilAnswered(const Answer& answer) {
    return StageTest::WaitUntil([&] { return answer.loaded + answer.failed > 0; },
                                [this] {
                                    // Frames advance only here during the wait; without them the
                                    // build would not get to its answer.
                                    runtime->RunFrame(1.0f / 30.0f);
                                    // Workers decode in real time while frames here are nearly free.
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                });
}

void ImportTest::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) runtime->RunFrame(1.0f / 30.0f);
}

std::unique_ptr<Vrm::ImporterContext> ImportTest::Load(const std::filesystem::path& path) {
    Answer answer;
    auto context = Start(ReadFile(path), answer);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
    // context is therefore returned even after a failure.
    EXPECT_TRUE(RunUntilAnswered(answer)) << path << " did not finish in time";
    EXPECT_EQ(answer.loaded, 1) << path << ": " << answer.Message();
    EXPECT_EQ(answer.failed, 0);
    return context;
}

} // namespace VrmImportTests

/*
 * Follows a file download past its transfer: the bytes go to the worker pool for decryption, and
 * the result reaches the handle in a later frame on the main thread. PoolGate blocks the workers
 * so that a download can be stopped between those two stages, and RunUntilTransferDone tells when
 * it has got there. In that window the tests let frames pass, destroy the runner or change the
 * scene, then open the gate and see what arrives. A further test checks that a decryption error
 * reaches the handle unchanged.
 */
#include "ApiClientFixture.h"

#include "ApiClient/V1/Client/BinaryDecrypter.h"
#include "ApiClient/V1/Result/ApiFailureException.h"
#include "Engine/Platform/WorkerPool.h"
#include "Tools/varnelo-devserver/ItemFileCipher.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using namespace Tessaly::Varnelo::ApiClient::V1;
using ServiceTests::As;
using Bytes = std::vector<std::uint8_t>;

namespace {

class Decryption : public ServiceTests::ApiClientTest {
protected:
    // Frames until one passes without a progress report: a download in flight reports in every
    // frame, so from then on its bytes are with the decrypter.
    bool RunUntilTransferDone(const std::shared_ptr<Callbacks<Bytes>>& handle, int& reports) {
        // No count equals -1, so the first check is not taken for a quiet frame. The caller's
        // progress handler has to raise the counter, which is why it comes in by reference.
        int before = -1;
        return RunUntil([&] {
            bool quiet = reports == before;
            before = reports;
            return quiet || !handle->KeepWaiting();
        });
    }
};

// A fixed starting value makes the bytes the same in every run. The top byte of the state is used
// because the low bits of such a generator repeat after a short period.
Bytes Noise(std::size_t n) {
    Bytes b(n);
    std::uint32_t x = 12345;
    for (auto& v : b) v = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    return b;
}

// Holds every worker thread of the pool until released, so later jobs wait in its queue.
class PoolGate {
public:
    // A blocked thread cannot take a second job, so one job per thread holds the whole pool. Each
    // job has its own copy of the shared future and does not depend on the gate object still being
    // there.
    explicit PoolGate(Engine::WorkerPool& pool) : opened_(open_.get_future().share()) {
        for (unsigned i = 0; i < pool.ThreadCount(); ++i) pool.Submit([opened = opened_] { opened.wait(); });
    }
    // Also releases the workers when a failed assertion leaves the test early.
    ~PoolGate() { Open(); }
    void Open() {
        // Setting a promise twice throws, and the destructor calls Open again after an explicit
        // call.
        if (!isOpen_) open_.set_value();
        isOpen_ = true;
    }

private:
    // Must be declared before the future, which is initialised from it.
    std::promise<void> open_;
    std::shared_future<void> opened_;
    bool isOpen_ = false;
};

} // namespace

TEST_F(Decryption, FileDecryptsOnTheWorkersAndArrivesInALaterFrame) {
    const Bytes plain = Noise(3u << 20);
    server.PutItemFile("big", plain);
    // The gate has to be closed before the download starts, or the decryption could slip through
    // ahead of the blocking jobs.
    PoolGate gate(runtime.Service<Engine::WorkerPool>());

    auto handle = client->FetchFileAsync("big");
    int reports = 0;
    bool inFrame = false;
    std::thread::id deliveredOn;
    Bytes received;
    handle->On(
        [&](const Bytes& bytes) {
            inFrame = runtime.InFrame();
            deliveredOn = std::this_thread::get_id();
            received = bytes;
        },
        nullptr, [&](float) { ++reports; });
    ASSERT_TRUE(RunUntilTransferDone(handle, reports));
    ASSERT_TRUE(handle->KeepWaiting()) << "the workers are held, so the file cannot be decrypted yet";
    const int reportsAtEnd = reports;
    // Nothing may change in these frames: the transfer is over, and the job still waits in the
    // queue.
    for (int i = 0; i < 5; ++i) runtime.RunFrame(1.0f / 60);
    EXPECT_TRUE(handle->KeepWaiting());
    EXPECT_EQ(reports, reportsAtEnd) << "no progress once the transfer has finished";

    gate.Open();
    ASSERT_TRUE(Finish(handle));
    ASSERT_TRUE(handle->IsCompleted());
    EXPECT_EQ(received, plain);
    EXPECT_EQ(handle->Result(), plain);
    EXPECT_TRUE(inFrame) << "delivered where the routines step, not from the worker";
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(reports, reportsAtEnd);
}

TEST_F(Decryption, WrongPasswordFailsWithTheDecryptersError) {
    const Bytes plain = Noise(100000);
    const std::string shipped = manager->DefaultSetting()->FileDecryptPassword;
    // A copy of the default setting, so that the wrong password applies to this client alone.
    auto wrong = std::make_shared<PreferenceSetting>(*manager->DefaultSetting());
    wrong->FileDecryptPassword = shipped + "-not";
    // The padding is the only check, so a wrong key passes it now and then: take a file it fails.
    Bytes file;
    std::string expected;
    // Every round encrypts the content afresh, and the loop ends at the first file that the wrong
    // password fails on. That error text is what the download must report later.
    for (int tries = 0; tries < 64 && expected.empty(); ++tries) {
        file = VarneloDevServer::EncryptItemFile(plain, shipped);
        try {
            BinaryDecrypter(wrong->FileDecryptPassword).Decrypt(std::span<const std::uint8_t>(file));
        } catch (const DecryptionError& e) {
            expected = e.what();
        }
    }
    ASSERT_FALSE(expected.empty());
    VarneloDevServer::Fault answer;
    answer.path = "/files/item";
    answer.status = 200;
    // Sent as ready-made bytes, because PutItemFile takes plain content and this exact file is the
    // one known to fail.
    answer.body.assign(file.begin(), file.end());
    answer.contentType = "application/octet-stream";
    server.InjectFault(answer);

    VarneloApiClient misconfigured(tokens.accessToken, wrong);
    auto handle = misconfigured.FetchFileAsync("item");
    std::exception_ptr reported;
    handle->On([](const Bytes&) {}, [&](std::exception_ptr error) { reported = error; });
    ASSERT_TRUE(Finish(handle));
    std::string message;
    EXPECT_TRUE(As<DecryptionError>(handle->Error(), &message));
    EXPECT_EQ(message, expected);
    EXPECT_FALSE(As<ApiFailureException>(handle->Error()));
    // The handler and the handle must give out the same exception object.
    EXPECT_EQ(reported, handle->Error());
    EXPECT_FALSE(handle->IsCompleted());
    EXPECT_THROW(handle->Result(), std::exception);
}

TEST_F(Decryption, RunnerGoneWhileDecryptingDropsTheResult) {
    const Bytes plain = Noise(8u << 20);
    server.PutItemFile("big", plain);
    for (bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "job still queued" : "job on the workers");
        // Held until the transfer is done either way: a decryption finished by then would reach
        // the handle in the next frame, before the runner goes.
        auto gate = std::make_unique<PoolGate>(runtime.Service<Engine::WorkerPool>());
        auto fresh = std::make_shared<VarneloApiClient>(tokens.accessToken);
        auto handle = fresh->FetchFileAsync("big");
        int reports = 0, outcomes = 0;
        handle->On([&](const Bytes&) { ++outcomes; }, [&](std::exception_ptr) { ++outcomes; },
                   [&](float) { ++reports; });
        ASSERT_TRUE(RunUntilTransferDone(handle, reports));
        ASSERT_TRUE(handle->KeepWaiting());

        // With queued true the gate stays closed until the runner is gone, so the job starts
        // without it. With false the workers are let go just before, and the job may be running
        // when the runner is destroyed.
        if (!queued) gate.reset(); // the job starts on the workers as the runner goes
        runtime.DestroyImmediate(VarneloClientManager::Instance().Owner());
        gate.reset();
        // About 100 ms in all, time for the workers to finish and for a stray delivery to show up
        // in a frame.
        for (int i = 0; i < 20; ++i) {
            runtime.RunFrame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(handle->KeepWaiting()) << "pending, as any request whose runner went away";
        EXPECT_EQ(outcomes, 0);
        // The one reference left is the local variable; a higher count would mean that a job or
        // routine still keeps the handle.
        EXPECT_EQ(handle.use_count(), 1) << "nothing else holds the handle any more";
        // The manager went away with its owner, so its successor has to be pointed at the test
        // server again.
        VarneloClientManager::Instance().ApiBasePath(server.BaseUrl());
    }

    // The next manager's runner serves downloads as before.
    VarneloApiClient after(tokens.accessToken);
    auto handle = after.FetchFileAsync("big");
    ASSERT_TRUE(Finish(handle));
    ASSERT_TRUE(handle->IsCompleted());
    EXPECT_EQ(handle->Result(), plain);
}

TEST_F(Decryption, SceneChangeWhileDecryptingKeepsTheDownload) {
    const Bytes plain = Noise(1u << 20);
    server.PutItemFile("big", plain);
    // Keeps the decryption waiting so that the scene change falls between the end of the transfer
    // and the delivery.
    PoolGate gate(runtime.Service<Engine::WorkerPool>());
    auto handle = client->FetchFileAsync("big");
    int reports = 0;
    handle->On([](const Bytes&) {}, nullptr, [&](float) { ++reports; });
    ASSERT_TRUE(RunUntilTransferDone(handle, reports));

    std::filesystem::path scene = std::filesystem::temp_directory_path() / "varnelo-decryption-scene.json";
    std::ofstream(scene) << R"({"objects":[{"name":"Other"}]})";
    // The download must outlive the objects of the old scene and still complete once the gate
    // opens.
    runtime.LoadScene(scene);
    std::filesystem::remove(scene);
    gate.Open();
    ASSERT_TRUE(Finish(handle));
    ASSERT_TRUE(handle->IsCompleted());
    EXPECT_EQ(handle->Result(), plain);
}

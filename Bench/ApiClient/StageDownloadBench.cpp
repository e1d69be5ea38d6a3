// The 50 MB file through a running stage, whose frames come at 30 fps as on the phone: the
// download is sent inside a frame, as a host message's would be, and counts as done at the end of
// the frame that delivers its verdict. The baseline is the same transfer as one plain libcurl
// easy transfer in this process (the curl program's work without its process start).
//
// The longest frame while a download decrypts: every stage_run_frame timed with glFinish at its end
// (the software rasteriser works deferred), against half a 30 fps frame. The baseline decrypts the
// downloaded bytes inside a frame, on the main thread, as the download once did.

#include "BenchFile.h"
#include "StandIn.h"

#include "ApiClient/V1/Client/BinaryDecrypter.h"
#include "ApiClient/V1/Client/VarneloApiClient.h"
#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Net/WebRequest.h"
#include "Host/RecordingBridge.h"
#include "Host/Stage.h"
#include "Host/StageApi.h"
#include "Host/StageHandle.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace ApiClientBench;
using Clock = std::chrono::steady_clock;
constexpr double FrameBudgetMs = 1000.0 / 60; // half a 30 fps frame

// A headless stage at 360x640 whose frames start on a 30 fps clock.
class PacedStage {
public:
    PacedStage() {
        setenv("LP_NUM_THREADS", "2", 0);
        stage_config config;
        stage_config_init(&config);
        config.assets_dir = STAGE_ASSETS_DIR;
        config.headless_graphics = 1;
        stage_ = stage_create(&config);
        if (!stage_) return;
        Host::StageOf(stage_)->SetHostInterop(&host_);
        stage_send_message(stage_, "MainCamera", "InitScreenResolution", R"({"width":360,"height":640})");
        next_ = Clock::now();
        for (int i = 0; i < 5; ++i) Frame();
    }
    ~PacedStage() { stage_destroy(stage_); }
    PacedStage(const PacedStage&) = delete;
    PacedStage& operator=(const PacedStage&) = delete;

    bool Ok() const { return stage_ != nullptr; }
    Engine::Runtime& Runtime() { return Host::StageOf(stage_)->GetRuntime(); }
    // Sleeps to the next frame's start.
    void AwaitTick() { std::this_thread::sleep_until(next_); }
    void Frame() {
        AwaitTick();
        const auto start = Clock::now();
        stage_run_frame(stage_, 1.0f / 30);
        glFinish();
        longestMs_ = std::max(longestMs_, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        next_ += std::chrono::microseconds(33333);
        // A late frame delays the next one rather than bunching frames.
        if (Clock::now() > next_) next_ = Clock::now();
    }
    // The longest frame since the last call.
    double TakeLongestMs() { return std::exchange(longestMs_, 0.0); }

private:
    Host::RecordingBridge host_;
    stage_t* stage_ = nullptr;
    Clock::time_point next_;
    double longestMs_ = 0;
};

// Longest frames over the iterations as counters: the worst and the median iteration's, and the
// worst against the budget.
class LongestFrames {
public:
    void Add(double ms) { longest_.push_back(ms); }
    void Report(benchmark::State& state, const std::string& prefix) {
        if (longest_.empty()) return;
        std::sort(longest_.begin(), longest_.end());
        state.counters[prefix + "_longest_frame_ms"] = longest_.back();
        state.counters[prefix + "_median_longest_frame_ms"] = longest_[longest_.size() / 2];
        state.counters[prefix + "_longest_frame_per_budget"] = longest_.back() / FrameBudgetMs;
    }

private:
    std::vector<double> longest_;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

size_t Append(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::vector<std::uint8_t>*>(user);
    body->insert(body->end(), data, data + size * count);
    return size * count;
}

void CurlTransferInProcess(benchmark::State& state) {
    const std::string url = FileUrl();
    for (auto _ : state) {
        std::vector<std::uint8_t> body;
        body.reserve(FileSize + 64);
        const auto start = Clock::now();
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        const CURLcode code = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        state.SetIterationTime(Seconds(start));
        if (code != CURLE_OK || body.size() < FileSize) state.SkipWithError("curl did not fetch the file");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}
BENCHMARK(CurlTransferInProcess)->Unit(benchmark::kMillisecond)->UseManualTime();

// The file's plain GET as the service client sends it, started on the stage.
std::shared_ptr<Engine::WebRequest> SendFileRequest(const std::string& url, PacedStage& stage) {
    auto request = std::make_shared<Engine::WebRequest>(url, "GET");
    request->SetRequestHeader("Accept", "application/vnd.varnelo.v1+json");
    request->SetLimits({.maxAnswerBytes = std::size_t{256} << 20});
    request->AttachResponseBuffer();
    request->Send(stage.Runtime());
    return request;
}

void StageWebRequestAt30Fps(benchmark::State& state) {
    const std::string url = FileUrl();
    PacedStage stage;
    if (!stage.Ok()) return state.SkipWithError("no stage");
    for (auto _ : state) {
        stage.AwaitTick();
        const auto start = Clock::now();
        auto request = SendFileRequest(url, stage);
        do stage.Frame();
        while (!request->IsDone());
        state.SetIterationTime(Seconds(start));
        if (request->Result() != Engine::WebRequestResult::Success) state.SkipWithError(request->Error().c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}
BENCHMARK(StageWebRequestAt30Fps)->Unit(benchmark::kMillisecond)->UseManualTime();

void StageFetchFileAt30Fps(benchmark::State& state) {
    using namespace Tessaly::Varnelo::ApiClient::V1;
    const std::string base = StandInBase();
    PacedStage stage;
    if (!stage.Ok()) return state.SkipWithError("no stage");
    VarneloClientManager::Instance().ApiBasePath(base);
    VarneloApiClient client("");
    LongestFrames longest;
    for (auto _ : state) {
        stage.AwaitTick();
        const auto start = Clock::now();
        auto handle = client.FetchFileAsync(FileId);
        stage.TakeLongestMs();
        do stage.Frame();
        while (handle->KeepWaiting());
        state.SetIterationTime(Seconds(start));
        longest.Add(stage.TakeLongestMs());
        if (!handle->IsCompleted() || handle->Result().size() != FileSize) state.SkipWithError("download failed");
    }
    longest.Report(state, "fetch");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}
BENCHMARK(StageFetchFileAt30Fps)->Unit(benchmark::kMillisecond)->UseManualTime();

// The baseline of the longest frame: the same transfer, its bytes decrypted in the next frame on the
// main thread.
void StageDecryptOnMainThreadAt30Fps(benchmark::State& state) {
    using Tessaly::Varnelo::ApiClient::V1::BinaryDecrypter;
    const std::string url = FileUrl();
    PacedStage stage;
    if (!stage.Ok()) return state.SkipWithError("no stage");
    LongestFrames longest;
    for (auto _ : state) {
        stage.AwaitTick();
        const auto start = Clock::now();
        auto request = SendFileRequest(url, stage);
        stage.TakeLongestMs();
        do stage.Frame();
        while (!request->IsDone());
        if (request->Result() != Engine::WebRequestResult::Success) {
            state.SkipWithError(request->Error().c_str());
            break;
        }
        std::vector<std::uint8_t> file = request->TakeData();
        bool decrypted = false;
        stage.Runtime().Post([&] {
            BinaryDecrypter(FilePassword()).DecryptInPlace(file);
            decrypted = true;
        });
        stage.Frame();
        state.SetIterationTime(Seconds(start));
        longest.Add(stage.TakeLongestMs());
        if (!decrypted || file.size() != FileSize) state.SkipWithError("decryption failed");
    }
    longest.Report(state, "main_decrypt");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}
BENCHMARK(StageDecryptOnMainThreadAt30Fps)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

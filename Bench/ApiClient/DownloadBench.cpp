// Downloading the 50 MB file from the stand-in: the engine's request and the library's download
// (with its decryption) against the curl program fetching the same address.

#include "BenchFile.h"
#include "StandIn.h"

#include "ApiClient/V1/Client/VarneloApiClient.h"
#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Net/WebRequestSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace ApiClientBench;
using namespace Tessaly::Varnelo::ApiClient::V1;

// Runs frames until `done` holds, sleeping between them for at most 16 ms or until the network has
// activity. The second check skips that sleep once a frame has finished the work, so a download's
// time does not gain up to 16 ms.
template <class Done> void RunUntil(Engine::Runtime& runtime, Done done) {
    auto& pump = Engine::WebRequestSystem::Install(runtime);
    while (!done()) {
        runtime.RunFrame(1.0f / 60.0f);
        if (!done()) pump.WaitForActivity(std::chrono::milliseconds(16));
    }
}

// Into a memory-backed file, as the engine's request keeps the body in memory.
void CurlProgram(benchmark::State& state) {
    std::string url = FileUrl();
    std::string sink = "/dev/shm/varnelo-bench-" + std::to_string(getpid());
    for (auto _ : state) {
        std::string program = "curl", silent = "-sf", output = "-o";
        // The argument array needs writable, null-terminated strings, so each one is a named
        // `std::string` that outlives the spawn.
        char* argv[] = {program.data(), silent.data(), output.data(), sink.data(), url.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        // The order matters: there is a child to wait for only if the spawn succeeded, and the
        // exit code means something only after a normal exit. With `-f`, curl turns an HTTP error
        // status into a non-zero exit.
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the curl program did not fetch the file");
            break;
        }
    }
    std::remove(sink.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}
// The transfer runs in another process, so this process's CPU time would miss it. `UseRealTime`
// also adds the `/real_time` suffix by which the ratios find the result.
BENCHMARK(CurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void EngineWebRequest(benchmark::State& state) {
    std::string url = FileUrl();
    Engine::Runtime runtime;
    for (auto _ : state) {
        auto request = std::make_shared<Engine::WebRequest>(url, "GET");
        request->SetRequestHeader("Accept", "application/vnd.varnelo.v1+json");
        // The limit of 256 MiB leaves ample room for the 50 MiB body.
        request->SetLimits({.maxAnswerBytes = std::size_t{256} << 20});
        request->AttachResponseBuffer();
        request->Send();
        RunUntil(runtime, [&] { return request->IsDone(); });
        if (request->Result() != Engine::WebRequestResult::Success) state.SkipWithError(request->Error().c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}
BENCHMARK(EngineWebRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void FetchFileWithDecryption(benchmark::State& state) {
    std::string base = StandInBase();
    Engine::Runtime runtime;
    VarneloClientManager::RegisterComponents(runtime.Registry());
    VarneloClientManager::Instance().ApiBasePath(base);
    VarneloApiClient client("");
    for (auto _ : state) {
        auto handle = client.FetchFileAsync(FileId);
        RunUntil(runtime, [&] { return !handle->KeepWaiting(); });
        // The result is read only after completion, and its size is compared with the plain
        // file's, not the encrypted one's.
        if (!handle->IsCompleted() || handle->Result().size() != FileSize) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}
BENCHMARK(FetchFileWithDecryption)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Peak memory of a download with its decryption, measured in a child process (its VmHWM), as a
// multiple of the file size.

#include "PeakMemory.h"

#include "BenchFile.h"
#include "StandIn.h"

#include "ApiClient/V1/Client/VarneloApiClient.h"
#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Net/WebRequestSystem.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace ApiClientBench {

namespace {

// Returns the number after the first line that starts with `key`, or -1 if no line does.
// `std::stol` skips the padding and stops at the unit, so "VmRSS:   51200 kB" gives 51200.
long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

void PeakMemoryOfDownloadAndDecryption(benchmark::State& state) {
    std::string base = StandInBase();
    double multiple = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) return state.SkipWithError("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, which carries its printed
        // result back here.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string self = "/proc/self/exe", flag = "--peak-memory-child";
        char* argv[] = {self.data(), flag.data(), base.data(), nullptr};
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its own write end before reading, or the read loop would never
        // see the end of the stream.
        close(out[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(out[0]);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return state.SkipWithError("the measuring child failed");
        std::istringstream words(text);
        std::string key;
        double rise = 0;
        words >> key >> rise;
        // The child reports bytes, so a rise of 104857600 over a file of 52428800 gives 2.0.
        multiple = rise / static_cast<double>(FileSize);
    }
    state.counters["peak_multiple_of_file"] = multiple;
}
BENCHMARK(PeakMemoryOfDownloadAndDecryption)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Runs in a fresh process because VmHWM keeps the highest resident size reached so far: earlier
// benchmarks in the same process would hide this download's peak.
int RunPeakMemoryChild(const char* base) {
    Engine::Runtime runtime;
    Tessaly::Varnelo::ApiClient::V1::VarneloClientManager::RegisterComponents(runtime.Registry());
    Tessaly::Varnelo::ApiClient::V1::VarneloClientManager::Instance().ApiBasePath(base);
    Tessaly::Varnelo::ApiClient::V1::VarneloApiClient client("");
    auto& pump = Engine::WebRequestSystem::Install(runtime);
    // Taken after the runtime and the client exist, so their memory is not charged to the
    // download.
    long before = StatusKiB("VmRSS:");
    auto handle = client.FetchFileAsync(FileId);
    while (handle->KeepWaiting()) {
        runtime.RunFrame(1.0f / 60.0f);
        pump.WaitForActivity(std::chrono::milliseconds(16));
    }
    // A non-zero status makes the parent report an error instead of a multiple.
    if (!handle->IsCompleted() || handle->Result().size() != FileSize) return 1;
    long peak = StatusKiB("VmHWM:");
    // The status values are in KiB: a peak of 150000 over a start of 47600 gives 102400 * 1024 =
    // 104857600 bytes.
    std::printf("peak_rise_bytes %ld\n", (peak - before) * 1024);
    return 0;
}

} // namespace ApiClientBench

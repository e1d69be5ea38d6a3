// The service library's benchmarks, with the ratios against the baselines of the same run.

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Keeps each benchmark's real time per iteration (and its counters) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores each result under its run name, then passes the runs on so the usual console table
    // still appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        // Single runs, or the mean of repetitions.
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions, the single runs are stored first and the mean then replaces them,
            // because the run name is the same for both. Other aggregates, such as the median,
            // would overwrite it and are skipped.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            // The time is in the benchmark's own unit, milliseconds for all those compared here.
            // The ratios hold only while both sides use the same unit.
            seconds[run.run_name.str()] = run.GetAdjustedRealTime();
            // Counters are stored by name alone, without the benchmark's name, so two benchmarks
            // must not report the same counter name.
            for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        // Prints time `a` over time `b`, or nothing if either did not run or failed, as happens
        // when a filter selects only some benchmarks. With 40 ms and 50 ms it prints 0.800.
        auto ratio = [&](const char* label, const char* a, const char* b, const char* goal) {
            auto x = seconds.find(a), y = seconds.find(b);
            if (x == seconds.end() || y == seconds.end() || y->second == 0) return;
            std::printf("%-58s %6.3f   (goal %s)\n", label, x->second / y->second, goal);
        };
        std::printf("\n");
        // The decryption ratios put the baseline's time on top, so higher is better; the download
        // ratios below put it underneath, so lower is better.
        ratio("decrypt speed, raw cipher / DecryptInPlace (the download's)", "RawAesCbcDecrypt/real_time",
              "BinaryDecrypterDecryptInPlace/real_time", ">= 0.8");
        ratio("decrypt speed, raw cipher, fresh output / Decrypt", "RawAesCbcDecryptFreshOutput/real_time",
              "BinaryDecrypterDecrypt/real_time", ">= 0.8");
        ratio("download time, engine request / curl program", "EngineWebRequest/real_time", "CurlProgram/real_time",
              "<= 1.1");
        ratio("download time, FetchFileAsync with decryption / curl", "FetchFileWithDecryption/real_time",
              "CurlProgram/real_time", "<= 1.1 for the transfer");
        // The stage benchmarks set their own iteration time, so their names end in `/manual_time`.
        // A name that differs from the registered one drops the line silently.
        ratio("download through the stage at 30 fps / in-process curl", "StageWebRequestAt30Fps/manual_time",
              "CurlTransferInProcess/manual_time", "<= 1.1");
        ratio("FetchFileAsync with decryption at 30 fps / in-process curl", "StageFetchFileAt30Fps/manual_time",
              "CurlTransferInProcess/manual_time", "none: decryption added");
        // The prefixes must match those the stage benchmarks pass to `LongestFrames::Report`,
        // which builds the same counter names.
        auto longest = [&](const char* label, const char* prefix) {
            auto worst = counters.find(std::string(prefix) + "_longest_frame_ms");
            auto median = counters.find(std::string(prefix) + "_median_longest_frame_ms");
            if (worst == counters.end() || median == counters.end()) return;
            std::printf("%-58s %6.1f ms (median run %.1f ms; goal <= 16.7 ms)\n", label, worst->second, median->second);
        };
        longest("longest frame, FetchFileAsync with decryption at 30 fps", "fetch");
        longest("longest frame, decryption on the main thread (baseline)", "main_decrypt");
        if (auto it = counters.find("peak_multiple_of_file"); it != counters.end())
            std::printf("%-58s %6.3f   (goal <= 2.5)\n", "peak memory of download and decryption / file size",
                        it->second);
    }

private:
    std::map<std::string, double> seconds;
    std::map<std::string, double> counters;
};

} // namespace

int main(int argc, char** argv) {
    // Checked before the benchmark library sees the arguments: the memory benchmark starts this
    // same program again, and that child must do its one download and exit without running any
    // benchmarks.
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory-child") == 0)
        return ApiClientBench::RunPeakMemoryChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios need results from several benchmarks, so they are printed after the whole run.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

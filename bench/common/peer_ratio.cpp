/*
 * Collects every result of a benchmark program and prints them at the end, each with a ratio to
 * its peer where one is known. ReportRuns only stores the groups; Finalize goes over them twice,
 * first to index times by benchmark and aggregate, then to look up peers, add the counter and
 * print. The two passes make the order of benchmarks irrelevant. runWithPeers hands the reporter
 * to the library, which makes both calls.
 */
#include "bench/common/peer_ratio.h"

#include <unistd.h>
#include <utility>

namespace bench {
namespace {

using Run = benchmark::BenchmarkReporter::Run;

// The adjusted time is per iteration in the run's own unit, so dividing by units per second makes
// different units comparable: 250 ms gives 250 / 1000 = 0.25.
double secondsPerIteration(const Run& run) {
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// Single runs and the mean and median of repetitions have a ratio; a spread has none.
bool hasRatio(const Run& run) {
    return !run.error_occurred &&
           (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean" || run.aggregate_name == "median");
}

// Named by function and arguments: run settings (minimum time, warm-up) do not count.
std::string benchmarkName(const Run& run) {
    return run.run_name.function_name + (run.run_name.args.empty() ? "" : '/' + run.run_name.args);
}

std::string timeKey(const std::string& benchmark, const Run& run) {
    return benchmark + '|' + run.aggregate_name;
}

}  // namespace

PeerRatioReporter::PeerRatioReporter(std::map<std::string, std::string> peerOf)
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), peerOf_(std::move(peerOf)) {}

void PeerRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    runs_.push_back(runs);
}

void PeerRatioReporter::Finalize() {
    std::map<std::string, double> seconds;
    for (const auto& group : runs_) {
        for (const Run& run : group) {
            if (hasRatio(run)) {
                // Repetitions of one benchmark share a key, so the last one's time stays.
                seconds[timeKey(benchmarkName(run), run)] = secondsPerIteration(run);
            }
        }
    }
    for (auto& group : runs_) {
        for (Run& run : group) {
            const auto peer = peerOf_.find(benchmarkName(run));
            if (!hasRatio(run) || peer == peerOf_.end()) {
                continue;
            }
            const auto peerSeconds = seconds.find(timeKey(peer->second, run));
            // A peer that was filtered out or failed has no entry, and the run then prints without
            // the counter.
            if (peerSeconds != seconds.end() && peerSeconds->second > 0) {
                run.counters["x_peer"] = secondsPerIteration(run) / peerSeconds->second;
            }
        }
        ConsoleReporter::ReportRuns(group);
    }
    runs_.clear();
    ConsoleReporter::Finalize();
}

int runWithPeers(int argc, char** argv, std::map<std::string, std::string> peerOf) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    PeerRatioReporter reporter(std::move(peerOf));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

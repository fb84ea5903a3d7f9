#include "bench/common/peer_ratio.h"

#include <unistd.h>
#include <utility>

namespace bench {
namespace {

double secondsPerIteration(const benchmark::BenchmarkReporter::Run& run) {
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

}  // namespace

PeerRatioReporter::PeerRatioReporter(std::map<std::string, std::string> peerOf)
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), peerOf_(std::move(peerOf)) {}

void PeerRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
        // Single runs and the mean and median of repetitions; a spread has no ratio.
        if (run.error_occurred ||
            (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean" && run.aggregate_name != "median")) {
            continue;
        }
        // Named by function and arguments: run settings (minimum time, warm-up) do not count.
        const std::string name =
            run.run_name.function_name + (run.run_name.args.empty() ? "" : '/' + run.run_name.args);
        seconds_[name + '|' + run.aggregate_name] = secondsPerIteration(run);
        const auto peer = peerOf_.find(name);
        if (peer == peerOf_.end()) {
            continue;
        }
        const auto peerSeconds = seconds_.find(peer->second + '|' + run.aggregate_name);
        if (peerSeconds != seconds_.end() && peerSeconds->second > 0) {
            run.counters["x_peer"] = secondsPerIteration(run) / peerSeconds->second;
        }
    }
    ConsoleReporter::ReportRuns(shown);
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

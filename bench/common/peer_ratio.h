#pragma once
// Console output of a benchmark program with one more counter on each benchmark compared
// with a peer doing the same work: "x_peer", its real time per iteration divided by the
// peer's from the same run, so one run shows project, peer and ratio side by side.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    // peerOf: a benchmark's name (function and arguments, "BM_Read/codec:2") -> its peer's.
    explicit PeerRatioReporter(std::map<std::string, std::string> peerOf);
    // Runs are kept and printed when all have run, so a peer may run before or after the
    // benchmarks compared with it.
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::map<std::string, std::string> peerOf_;
    std::vector<std::vector<Run>> runs_;
};

// Initialises Google Benchmark, runs the benchmarks through a PeerRatioReporter and shuts
// down; answers main's exit code.
int runWithPeers(int argc, char** argv, std::map<std::string, std::string> peerOf);

}  // namespace bench

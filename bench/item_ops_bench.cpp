// What loading the plug-in and each item operation cost on the simulated
// board, against the hand-written floors of tests/costs/floors/: Google
// Benchmark times the load (host CPU per load on a fresh board), then every
// floor row is measured and printed with its ratios, a summary, the worst
// rows and the registered items that have no floor row yet.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "tests/costs/probe/cost_report.h"
#include "tests/costs/probe/cost_run.h"
#include "sim/control.h"

namespace {

// Host CPU of one load: process attach with every chain, and the host describing the entries.
void BM_PluginLoad(benchmark::State& state) {
    test_support::PluginHost host(TUNELINK_PATH);
    for (auto _ : state) {
        state.PauseTiming();
        host.Unload();
        SimSelectBoard(item_costs::kDefaultBoard);
        state.ResumeTiming();
        if (!host.Load()) state.SkipWithError(host.Error().c_str());
    }
    state.counters["board_ms"] = static_cast<double>(SimVirtualTimeUs()) / 1000.0;
    state.counters["items"] = static_cast<double>(host.Items().size());
}
BENCHMARK(BM_PluginLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

// --floors DIR reads the floor tables from DIR instead of tests/costs/floors.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string floors = ITEM_FLOOR_FOLDER;
    if (argc == 3 && std::string(argv[1]) == "--floors") {
        floors = argv[2];
        argc = 1;
    }
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Host CPU of a single call is small and noisy: the least of three runs is kept.
    constexpr int kRepeats = 3;
    test_support::PluginHost host(TUNELINK_PATH);
    item_costs::CostRun run;
    item_costs::RunFloorTable(host, item_costs::LoadFloorFolder(floors), run, kRepeats);
    item_costs::PrintCostReport(stdout, run, host);
    return run.table.errors.empty() ? 0 : 1;
}

// Average mutual information of a Lorenz x-series, N = 10^6, L = 100,
// B = 64: the plain estimator against the fast one, same run, same data.
// Prints the ratio of the two times and whether the results agree bit for
// bit. Then, over B, the two ways of finding a lag's occupied cells (the
// whole B x B table, or sorting the pairs into cell order), L = 4: the
// ratio table / sorted for each B, which places the switch between them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "common/series.h"
#include "mutual_info/average_mutual_information.h"

namespace {

constexpr std::int32_t kLength = 1000000;
constexpr std::int32_t kLargestLag = 100;
constexpr std::int32_t kBins = 64;

using phasekit::bench::kept_lorenz_x;

std::vector<double> run(void (*routine)(double*, phasekit::Series, std::int32_t,
                                        std::int32_t)) {
    const std::vector<double>& x = kept_lorenz_x(kLength);
    std::vector<double> out(kLargestLag + 1);
    routine(out.data(), phasekit::Series{x.data(), kLength}, kLargestLag, kBins);
    return out;
}

void BM_MutualInformationPlain(benchmark::State& state) {
    kept_lorenz_x(kLength);
    for (auto _ : state) benchmark::DoNotOptimize(run(&phasekit::average_mutual_information_definition));
}
BENCHMARK(BM_MutualInformationPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MutualInformationFast(benchmark::State& state) {
    kept_lorenz_x(kLength);
    for (auto _ : state) benchmark::DoNotOptimize(run(&phasekit::average_mutual_information));
}
BENCHMARK(BM_MutualInformationFast)->Unit(benchmark::kMillisecond)->MinTime(1.0);

constexpr std::int32_t kSweepLag = 4;
const std::int64_t kSweepBins[] = {16, 64, 256, 500, 1000, 2000, 10000};

std::vector<double> run_by(phasekit::JointCells cells, std::int32_t B) {
    const std::vector<double>& x = kept_lorenz_x(kLength);
    std::vector<double> out(kSweepLag + 1);
    phasekit::average_mutual_information_lags_using(cells, out.data(),
                                                    phasekit::Series{x.data(), kLength}, 0,
                                                    kSweepLag + 1, B);
    return out;
}

void BM_MutualInformationTable(benchmark::State& state) {
    kept_lorenz_x(kLength);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            run_by(phasekit::JointCells::dense_table, static_cast<std::int32_t>(state.range(0))));
}
// A benchmark's runs over the bin counts of the sweep, B its argument.
void on_each_sweep_bin_count(benchmark::internal::Benchmark* b) {
    b->ArgName("B");
    for (std::int64_t B : kSweepBins) b->Arg(B);
}

BENCHMARK(BM_MutualInformationTable)
    ->Apply(on_each_sweep_bin_count)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_MutualInformationSorted(benchmark::State& state) {
    kept_lorenz_x(kLength);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_by(phasekit::JointCells::occupied_cells,
                                        static_cast<std::int32_t>(state.range(0))));
}
BENCHMARK(BM_MutualInformationSorted)
    ->Apply(on_each_sweep_bin_count)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return phasekit::bench::run_benchmarks(argc, argv, [](std::map<std::string, double>& seconds) {
        phasekit::bench::print_plain_over_fast(
            seconds, "BM_MutualInformationPlain", "BM_MutualInformationFast",
            phasekit::bench::formatted("mutual information, N = %d, L = %d, B = %d", kLength,
                                       kLargestLag, kBins),
            [] {
                return phasekit::bench::same_bits(
                    run(&phasekit::average_mutual_information_definition),
                    run(&phasekit::average_mutual_information));
            });
        for (std::int64_t B : kSweepBins) {
            const std::string suffix = "/B:" + std::to_string(B);
            const double table = seconds["BM_MutualInformationTable" + suffix];
            const double sorted = seconds["BM_MutualInformationSorted" + suffix];
            if (!(table > 0.0 && sorted > 0.0)) continue;
            const std::int32_t bins = static_cast<std::int32_t>(B);
            const bool same =
                phasekit::bench::same_bits(run_by(phasekit::JointCells::dense_table, bins),
                                           run_by(phasekit::JointCells::occupied_cells, bins));
            std::printf("mutual information, N = %d, L = %d, B = %5d (B*B/N = %8.4f): table / "
                        "sorted = %6.2f, same bits: %s\n",
                        kLength, kSweepLag, bins, static_cast<double>(B * B) / kLength,
                        table / sorted, same ? "yes" : "NO");
        }
    });
}

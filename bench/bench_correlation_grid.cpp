// Correlation-integral grid of a Lorenz x-series (h = 0.01 from (1, 1, 1)),
// tau = 10, m = 1..10, ten radii 0.05 .. 0.5 of the range, w = 50: the plain
// cell-by-cell pair scan against the bucketed lag scan, same run, same data,
// at N = 20000; the fast path alone at N = 100000. Prints the ratio of the
// two times and whether the grids agree bit for bit. The pair counts of the
// grid alone, by each counting path this processor offers, show what the
// narrower paths cost.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "pairs/pair_counts.h"
#include "corrsum/correlation_grid.h"

namespace {

constexpr std::int32_t kLongest = 100000;
constexpr std::int32_t kCompared = 20000;
constexpr std::int32_t kDelay = 10;
constexpr std::int32_t kWindow = 50;

using phasekit::bench::kept_lorenz_x;
using phasekit::bench::kept_results;

const std::vector<std::int32_t> kDimensions = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const std::vector<double> kRadii = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5};

using GridRoutine = void (*)(double*, phasekit::Series, std::int32_t, const std::int32_t*,
                             std::int32_t, const double*, std::int32_t, std::int32_t);

std::vector<double> run(GridRoutine routine, std::int32_t N) {
    std::vector<double> out(kDimensions.size() * kRadii.size());
    routine(out.data(), phasekit::Series{kept_lorenz_x(kLongest).data(), N}, kDelay,
            kDimensions.data(), static_cast<std::int32_t>(kDimensions.size()), kRadii.data(),
            static_cast<std::int32_t>(kRadii.size()), kWindow);
    return out;
}

void BM_GridPlain20000(benchmark::State& state) {
    kept_lorenz_x(kLongest);
    for (auto _ : state)
        kept_results()["plain"] = run(phasekit::correlation_grid_definition, kCompared);
}
BENCHMARK(BM_GridPlain20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GridFast20000(benchmark::State& state) {
    kept_lorenz_x(kLongest);
    for (auto _ : state) kept_results()["fast"] = run(phasekit::correlation_grid, kCompared);
}
BENCHMARK(BM_GridFast20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GridFast100000(benchmark::State& state) {
    kept_lorenz_x(kLongest);
    for (auto _ : state) benchmark::DoNotOptimize(run(phasekit::correlation_grid, kLongest));
}
BENCHMARK(BM_GridFast100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The far counts of the same grid at N = 20000 (series scaled to its range,
// as the grid does) by one counting path.
void BM_GridCounts20000(benchmark::State& state) {
    const auto path = static_cast<phasekit::CountingPath>(state.range(0));
    if (phasekit::bench::skipped_without(state, path)) return;
    const std::vector<double>& x = kept_lorenz_x(kLongest);
    const auto [lo, hi] = std::minmax_element(x.begin(), x.begin() + kCompared);
    std::vector<double> y(x.begin(), x.begin() + kCompared);
    for (double& v : y) v = v / (*hi - *lo);
    const std::vector<std::int32_t> dims = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<double> radii = kRadii;
    std::vector<std::int64_t> far(dims.size() * radii.size());
    phasekit::PairCountScratch scratch;
    for (auto _ : state) {
        std::fill(far.begin(), far.end(), 0);
        phasekit::far_pair_counts_using(path, phasekit::VectorColumns{y.data(), kDelay, 1, kCompared, kDelay},
                                        dims.data(), static_cast<std::int32_t>(dims.size()),
                                        radii.data(), static_cast<std::int32_t>(radii.size()),
                                        kWindow, far.data(), scratch);
        benchmark::DoNotOptimize(far.data());
    }
    phasekit::release_pair_count_scratch(scratch);
}
BENCHMARK(BM_GridCounts20000)
    ->Apply(phasekit::bench::on_each_wide_path)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    using namespace phasekit::bench;
    return run_benchmarks(argc, argv, [](std::map<std::string, double>& seconds) {
        print_kept_plain_over_fast(
            seconds, "BM_GridPlain20000", "BM_GridFast20000",
            formatted("correlation grid, N = %d, 10 x 10 cells", kCompared));
        const double longest = seconds["BM_GridFast100000"];
        if (longest > 0.0) std::printf("correlation grid, N = %d, fast: %.2f s\n", kLongest, longest);
        print_runs_by_wide_path(seconds, "BM_GridCounts20000", "pair counts of the grid by path");
    });
}

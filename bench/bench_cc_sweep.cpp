// C-C sweep of a Lorenz x-series (h = 0.01 from (1, 1, 1)), N = 3000,
// T = 100: the plain sweep (16 statistics per delay, each from pair-by-pair
// correlation sums) against the fast sweep (one bucketed count per
// subseries for all dimensions and radii), same run, same data. Prints the
// ratio of the two times and whether the curves agree bit for bit. The pair
// counts of the sweep alone (every subseries of every delay, dimensions
// 1..5, four radii), by each counting path this processor offers, show
// what the narrower paths cost.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "cc/cc_statistic.h"
#include "pairs/pair_counts.h"
#include "corrsum/correlation_sum.h"

namespace {

using phasekit::bench::kept_lorenz_x;
using phasekit::bench::kept_results;

constexpr std::int32_t kLength = 3000;
constexpr std::int32_t kDelays = 100;

using SweepRoutine = void (*)(double*, double*, double*, const double*, std::int32_t,
                              std::int32_t);

std::vector<double> run(SweepRoutine routine) {
    std::vector<double> out(3 * kDelays);
    routine(out.data(), out.data() + kDelays, out.data() + 2 * kDelays,
            kept_lorenz_x(kLength).data(), kLength, kDelays);
    return out;
}

void BM_SweepPlain(benchmark::State& state) {
    kept_lorenz_x(kLength);
    for (auto _ : state) kept_results()["plain"] = run(phasekit::cc_sweep_definition);
}
BENCHMARK(BM_SweepPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SweepFast(benchmark::State& state) {
    kept_lorenz_x(kLength);
    for (auto _ : state) kept_results()["fast"] = run(phasekit::cc_sweep);
}
BENCHMARK(BM_SweepFast)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SweepCounts(benchmark::State& state) {
    const auto path = static_cast<phasekit::CountingPath>(state.range(0));
    if (phasekit::bench::skipped_without(state, path)) return;
    const std::vector<double>& x = kept_lorenz_x(kLength);
    const std::int32_t dims[5] = {1, 2, 3, 4, 5};
    const double radii[4] = {2.0, 4.0, 6.0, 8.0};
    std::vector<double> subseries(kLength);
    std::int64_t far[20];
    phasekit::PairCountScratch scratch;
    for (auto _ : state) {
        for (std::int32_t t = 1; t <= kDelays; ++t) {
            const std::int32_t L = kLength / t;
            std::int32_t nd = 0;
            while (nd < 5 && L - dims[nd] + 1 > 1) ++nd;
            for (std::int32_t s = 0; s < t; ++s) {
                for (std::int32_t j = 0; j < L; ++j) subseries[j] = x[s + j * t];
                for (std::int64_t& f : far) f = 0;
                phasekit::far_pair_counts_using(path, phasekit::VectorColumns{subseries.data(), 1, 1, L, 1},
                                                dims, nd, radii, 4, 1, far, scratch);
                benchmark::DoNotOptimize(far);
            }
        }
    }
    phasekit::release_pair_count_scratch(scratch);
}
BENCHMARK(BM_SweepCounts)
    ->Apply(phasekit::bench::on_each_wide_path)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    using namespace phasekit::bench;
    return run_benchmarks(argc, argv, [](std::map<std::string, double>& seconds) {
        print_kept_plain_over_fast(seconds, "BM_SweepPlain", "BM_SweepFast",
                                   formatted("C-C sweep, N = %d, T = %d", kLength, kDelays));
        print_runs_by_wide_path(seconds, "BM_SweepCounts", "pair counts of the sweep by path");
    });
}

// Maximum-likelihood entropy of a Lorenz x-series, n_s = 100000, fs = 100,
// tau = 10 (10000 thinned samples), m = 2 ... 6, bmax = 100, w = 20: the
// plain pair scan against the fast diagonal runs, same run, same data.
// Prints the ratio of the two times and whether the results agree bit for
// bit.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "entropy/ml_entropy.h"

namespace {

// These five values go to both all-dimensions routines, and the per-dimension run uses the same
// ones, so the three results can be compared bit for bit.
constexpr std::int32_t kLength = 100000;
constexpr std::int32_t kRate = 100;
constexpr std::int32_t kStep = 10;
constexpr std::int32_t kReserve = 100;
constexpr std::int32_t kWindow = 20;
const std::vector<std::int32_t> kDimensions = {2, 3, 4, 5, 6};

using phasekit::bench::kept_lorenz_x;

// Hands over the raw series together with kStep and gets one value per entry of kDimensions, in
// that order.
std::vector<double> run_plain() {
    const std::vector<double>& s = kept_lorenz_x(kLength);
    std::vector<double> out(kDimensions.size());
    phasekit::ml_entropy_over_dimensions_definition(
        out.data(), s.data(), kLength, kRate, kStep, kDimensions.data(),
        static_cast<std::int32_t>(kDimensions.size()), kReserve, kWindow);
    return out;
}

std::vector<double> run_fast() {
    const std::vector<double>& s = kept_lorenz_x(kLength);
    std::vector<double> out(kDimensions.size());
    phasekit::ml_entropy_over_dimensions(out.data(), s.data(), kLength, kRate, kStep,
                                         kDimensions.data(),
                                         static_cast<std::int32_t>(kDimensions.size()),
                                         kReserve, kWindow);
    return out;
}

// The fast routine called once per dimension (each call repeats the pass
// over the diagonals that ml_entropy_over_dimensions makes once).
std::vector<double> run_fast_per_dimension() {
    // Thinning happens inside this function, so its cost is part of the per-dimension time; the
    // other two runs start from the raw series as well.
    const std::vector<double>& s = kept_lorenz_x(kLength);
    const std::int32_t n = phasekit::thinned_length(kLength, kStep);
    std::vector<double> y(static_cast<std::size_t>(n));
    phasekit::thin_series(y.data(), s.data(), kLength, kStep);
    std::vector<double> out;
    // Each dimension passes through a double and is cast back below, which is exact because a
    // double holds every 32-bit integer.
    for (double m : kDimensions) {
        out.push_back(phasekit::ml_entropy(y.data(), n, kRate, kStep,
                                           static_cast<std::int32_t>(m), kReserve, kWindow));
    }
    return out;
}

void BM_EntropyPlain(benchmark::State& state) {
    // Fetching the series before the loop keeps any work of first producing it out of the timed
    // region.
    kept_lorenz_x(kLength);
    for (auto _ : state) benchmark::DoNotOptimize(run_plain());
}
// One fixed iteration for the slow scan, while the fast variants repeat until they fill the
// minimum time.
BENCHMARK(BM_EntropyPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EntropyFast(benchmark::State& state) {
    kept_lorenz_x(kLength);
    for (auto _ : state) benchmark::DoNotOptimize(run_fast());
}
BENCHMARK(BM_EntropyFast)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_EntropyFastPerDimension(benchmark::State& state) {
    kept_lorenz_x(kLength);
    for (auto _ : state) benchmark::DoNotOptimize(run_fast_per_dimension());
}
BENCHMARK(BM_EntropyFastPerDimension)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return phasekit::bench::run_benchmarks(argc, argv, [](std::map<std::string, double>& seconds) {
        // Indexing the map inserts 0.0 for a name it lacks, so a benchmark left out by a filter
        // reads as zero and the check below skips the report and its divisions.
        const double plain = seconds["BM_EntropyPlain"];
        const double fast = seconds["BM_EntropyFast"];
        const double per_dimension = seconds["BM_EntropyFastPerDimension"];
        if (plain > 0.0 && fast > 0.0 && per_dimension > 0.0) {
            // The timed loops discard their results, so all three routines run once more here,
            // untimed; this costs a further plain scan.
            const std::vector<double> a = run_plain();
            const std::vector<double> b = run_fast();
            const std::vector<double> c = run_fast_per_dimension();
            // Both fast results are checked against the plain one, so a yes also means that they
            // match each other.
            const bool same = phasekit::bench::same_bits(a, b) && phasekit::bench::same_bits(a, c);
            std::printf("entropy, n = %d thinned, m = 2..6: plain / fast = %.1f "
                        "(plain / fast per dimension = %.1f), same bits: %s\n",
                        phasekit::thinned_length(kLength, kStep), plain / fast,
                        plain / per_dimension, same ? "yes" : "NO");
            std::printf("K =");
            // Seventeen significant digits identify a double exactly, so values printed by two
            // runs can be compared without rounding doubt.
            for (double K : b) std::printf(" %.17g", K);
            std::printf("\n");
        }
    });
}

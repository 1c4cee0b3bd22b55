// Average mutual information of a Lorenz x-series, N = 10^6, L = 100,
// B = 64: the plain estimator against the fast one, same run, same data.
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

#include "common/series.h"
#include "mutual_info/average_mutual_information.h"

namespace {

constexpr std::int32_t kLength = 1000000;
constexpr std::int32_t kLargestLag = 100;
constexpr std::int32_t kBins = 64;

const std::vector<double>& lorenz_x() {
    static const std::vector<double> x = phasekit::bench::lorenz_x_series(kLength);
    return x;
}

// Both estimators share this signature, so one wrapper gives them identical input and the timings
// differ only by the routine passed in.
std::vector<double> run(void (*routine)(double*, phasekit::Series, std::int32_t,
                                        std::int32_t)) {
    const std::vector<double>& x = lorenz_x();
    // One slot per lag from 0 to kLargestLag inclusive, so 101 values for a largest lag of 100.
    std::vector<double> out(kLargestLag + 1);
    routine(out.data(), phasekit::Series{x.data(), kLength}, kLargestLag, kBins);
    return out;
}

void BM_MutualInformationPlain(benchmark::State& state) {
    // Builds the static series before the loop starts, since otherwise the first timed pass would
    // include generating a million samples.
    lorenz_x();
    for (auto _ : state) benchmark::DoNotOptimize(run(&phasekit::average_mutual_information_definition));
}
BENCHMARK(BM_MutualInformationPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MutualInformationFast(benchmark::State& state) {
    lorenz_x();
    for (auto _ : state) benchmark::DoNotOptimize(run(&phasekit::average_mutual_information));
}
BENCHMARK(BM_MutualInformationFast)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return phasekit::bench::run_benchmarks(argc, argv, [](std::map<std::string, double>& seconds) {
        // The text comes to 48 characters with the present constants. snprintf would cut a longer
        // one at 79 rather than overrun the buffer.
        char description[80];
        std::snprintf(description, sizeof description,
                      "mutual information, N = %d, L = %d, B = %d", kLength, kLargestLag, kBins);
        // The two names are lookup keys and must match the registered benchmark functions. The
        // check is handed over as a callable that runs both estimators again, because the timed
        // loops keep no output.
        phasekit::bench::print_plain_over_fast(
            seconds, "BM_MutualInformationPlain", "BM_MutualInformationFast", description, [] {
                return phasekit::bench::same_bits(
                    run(&phasekit::average_mutual_information_definition),
                    run(&phasekit::average_mutual_information));
            });
    });
}

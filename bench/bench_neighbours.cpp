// Nearest-neighbour analyses of a Lorenz x-series (h = 0.01, every 5th step
// kept), tau = 3, w = 20: false_neighbour_scan with mmax = 10 and
// lyapunov_divergence with m = 5, K = 100, the plain definitions against
// the sorted scan at n = 20000 and the sorted scan alone at n = 100000;
// then the bare search on white noise in 10 dimensions, where the first
// coordinate hardly separates the points. Prints the ratios and whether the
// results agree bit for bit.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/nearest_neighbour.h"

namespace {

constexpr std::int32_t kDelay = 3;
constexpr std::int32_t kWindow = 20;
constexpr std::int32_t kMostDimensions = 10;
constexpr std::int32_t kDivergenceDimension = 5;
constexpr std::int32_t kSteps = 100;
constexpr std::int32_t kShort = 20000;
constexpr std::int32_t kLong = 100000;
constexpr std::int32_t kNoiseLength = 20000;
constexpr std::int32_t kNoiseDimension = 10;

// Keeps one series per length: slot 1 for kLong, slot 0 for anything else. Callers may pass only
// kShort or kLong, because a third length would share slot 0 with kShort and get whichever series
// was built first.
const std::vector<double>& lorenz_x(std::int32_t length) {
    static std::vector<double> series[2];
    std::vector<double>& x = series[length == kLong];
    if (x.empty()) {
        // Generates five times the wanted length and keeps indices 0, 5, 10 and so on. For kLong
        // that is 500000 steps, the last one kept being 499995. Neighbouring samples are thus 0.05
        // apart in time.
        const std::vector<double> every_step = phasekit::bench::lorenz_x_series(5 * length);
        for (std::int32_t i = 0; i < length; ++i) x.push_back(every_step[5 * i]);
    }
    return x;
}

const std::vector<double>& white_noise() {
    static const std::vector<double> x = [] {
        // The fixed seed gives the same noise in every run, so the plain and the fast search see
        // the same points and timings can be repeated.
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        // 20000 + 10 - 1 = 20009 values, just enough for 20000 windows of 10 consecutive samples:
        // the last window starts at 19999 and ends at 20008.
        std::vector<double> v(kNoiseLength + kNoiseDimension - 1);
        for (double& value : v) value = uniform(random);
        return v;
    }();
    return x;
}

using Scan = void (*)(double*, double*, const double*, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t);
using Divergence = void (*)(double*, double*, const double*, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t);

// The routine fills two arrays of kMostDimensions values. They are laid end to end in one vector,
// so a single bit comparison covers both.
std::vector<double> run_scan(Scan routine, std::int32_t length) {
    const std::vector<double>& x = lorenz_x(length);
    std::vector<double> out(2 * kMostDimensions);
    routine(out.data(), out.data() + kMostDimensions, x.data(), length, kDelay,
            kMostDimensions, kWindow);
    return out;
}

std::vector<double> run_divergence(Divergence routine, std::int32_t length) {
    const std::vector<double>& x = lorenz_x(length);
    // Each half holds kSteps + 1 values, 101 here, so the second output starts at offset 101 and
    // the whole vector has 202. The offset in the call below must change with this size.
    std::vector<double> out(2 * (kSteps + 1));
    routine(out.data(), out.data() + kSteps + 1, x.data(), length, kDelay,
            kDivergenceDimension, kWindow, kSteps);
    return out;
}

// The definition answers for one point per call and is looped over all of them, while the fast
// routine fills the whole array in one call. Both end with one neighbour index per point, in point
// order.
std::vector<double> run_noise_search(bool plain) {
    const std::vector<double>& x = white_noise();
    std::vector<std::int32_t> neighbour(kNoiseLength);
    if (plain) {
        for (std::int32_t i = 0; i < kNoiseLength; ++i) {
            neighbour[i] = phasekit::nearest_neighbour_definition(x.data(), kNoiseLength, 1,
                                                                  kNoiseDimension, kWindow, i);
        }
    } else {
        phasekit::nearest_neighbours(neighbour.data(), x.data(), kNoiseLength, 1,
                                     kNoiseDimension, kWindow);
    }
    // Indices become doubles so that same_bits can compare them. Every 32-bit integer is exact as
    // a double, so two results match only if all the indices do. The conversion is timed in both
    // variants.
    return std::vector<double>(neighbour.begin(), neighbour.end());
}

void BM_FalseNeighboursDefinition(benchmark::State& state) {
    // The length must be the one used in the loop, because each length has its own cached series
    // and warming the other would leave the generation inside the timing.
    lorenz_x(kShort);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_scan(phasekit::false_neighbour_scan_definition, kShort));
}
BENCHMARK(BM_FalseNeighboursDefinition)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FalseNeighboursFast(benchmark::State& state) {
    lorenz_x(kShort);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_scan(phasekit::false_neighbour_scan, kShort));
}
BENCHMARK(BM_FalseNeighboursFast)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// There is no definition run at this length, so main prints its time alone, without a ratio or a
// bit comparison.
void BM_FalseNeighboursFastLong(benchmark::State& state) {
    lorenz_x(kLong);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_scan(phasekit::false_neighbour_scan, kLong));
}
// Exactly three passes, with the reported time averaged over them, whereas MinTime lets the
// library choose the number of passes.
BENCHMARK(BM_FalseNeighboursFastLong)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DivergenceDefinition(benchmark::State& state) {
    lorenz_x(kShort);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            run_divergence(phasekit::lyapunov_divergence_definition, kShort));
}
BENCHMARK(BM_DivergenceDefinition)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DivergenceFast(benchmark::State& state) {
    lorenz_x(kShort);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_divergence(phasekit::lyapunov_divergence, kShort));
}
BENCHMARK(BM_DivergenceFast)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DivergenceFastLong(benchmark::State& state) {
    lorenz_x(kLong);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_divergence(phasekit::lyapunov_divergence, kLong));
}
BENCHMARK(BM_DivergenceFastLong)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NoiseSearchDefinition(benchmark::State& state) {
    white_noise();
    for (auto _ : state) benchmark::DoNotOptimize(run_noise_search(true));
}
BENCHMARK(BM_NoiseSearchDefinition)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NoiseSearchFast(benchmark::State& state) {
    white_noise();
    for (auto _ : state) benchmark::DoNotOptimize(run_noise_search(false));
}
BENCHMARK(BM_NoiseSearchFast)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    using phasekit::bench::print_plain_over_fast;
    using phasekit::bench::same_bits;
    return phasekit::bench::run_benchmarks(argc, argv, [](std::map<std::string, double>& seconds) {
        // The comparison repeats both scans, since the benchmarks throw their results away. The
        // sizes in the label are plain text, so a change to kShort or kMostDimensions must be made
        // there too.
        print_plain_over_fast(
            seconds, "BM_FalseNeighboursDefinition", "BM_FalseNeighboursFast",
            "false_neighbour_scan, n = 20000, mmax = 10 (definition / fast)", [] {
                return same_bits(run_scan(phasekit::false_neighbour_scan_definition, kShort),
                                 run_scan(phasekit::false_neighbour_scan, kShort));
            });
        // Testing with count leaves the map untouched when the long run was filtered out, and the
        // line is then skipped instead of showing a time of zero.
        if (seconds.count("BM_FalseNeighboursFastLong") != 0) {
            std::printf("false_neighbour_scan, n = %d, mmax = %d: %.3f s\n", kLong,
                        kMostDimensions, seconds["BM_FalseNeighboursFastLong"]);
        }
        print_plain_over_fast(
            seconds, "BM_DivergenceDefinition", "BM_DivergenceFast",
            "lyapunov_divergence, n = 20000, m = 5, K = 100 (definition / fast)", [] {
                // Both calls take kShort, the length that was timed, so the bit check vouches for
                // the runs behind the ratio and not for the long run printed below.
                return same_bits(run_divergence(phasekit::lyapunov_divergence_definition, kShort),
                                 run_divergence(phasekit::lyapunov_divergence, kShort));
            });
        if (seconds.count("BM_DivergenceFastLong") != 0) {
            std::printf("lyapunov_divergence, n = %d, m = %d, K = %d: %.3f s\n", kLong,
                        kDivergenceDimension, kSteps, seconds["BM_DivergenceFastLong"]);
        }
        // Here the comparison is between neighbour indices, not distances, so the two searches
        // must also settle ties between equally near points in the same way to count as equal.
        print_plain_over_fast(seconds, "BM_NoiseSearchDefinition", "BM_NoiseSearchFast",
                              "search on white noise, n = 20000, d = 10 (definition / fast)",
                              [] { return same_bits(run_noise_search(true), run_noise_search(false)); });
    });
}

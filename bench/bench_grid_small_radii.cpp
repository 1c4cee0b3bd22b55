// Far-pair counts of the correlation grid where dimensions are read off:
// radii far below the spread. Lorenz x (h = 0.01 from (1, 1, 1)) scaled to
// its range, tau = 10, m = 1..10, w = 50, 20 radii from 0.001 to 0.05 of the
// range (log-spaced), N = 100000: the bulk lag scan against the box-assisted
// count (candidates followed with 256-bit vectors where the processor has
// them, and by the portable loops), same run, same data; the grid's parts
// (four ranges of lags, as the Python grid counts them) on the same
// series; then the same for white noise, where boxes over two coordinates
// leave the most candidates, and the whole grid call with wide radii
// (0.05 .. 0.5), where the bulk scan must be kept, beside its bulk count
// alone. Prints the ratios and whether the counts agree.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "pairs/pair_counts.h"
#include "pairs/box_counts.h"
#include "corrsum/correlation_grid.h"
#include "common/workspace.h"

namespace {

constexpr std::int32_t kLength = 100000;
constexpr std::int32_t kDelay = 10;
constexpr std::int32_t kWindow = 50;
const std::vector<std::int32_t> kDims = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

std::vector<double> scaled(std::vector<double> x) {
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const double range = *hi - *lo;
    const double low = *lo;
    for (double& v : x) v = (v - low) / range;
    return x;
}

const std::vector<double>& lorenz() {
    static const std::vector<double> y = scaled(phasekit::bench::lorenz_x_series(kLength));
    return y;
}

const std::vector<double>& noise() {
    static const std::vector<double> y = [] {
        std::mt19937_64 rng(7);
        std::vector<double> x(kLength);
        for (double& v : x) v = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        return x;
    }();
    return y;
}

std::vector<double> small_radii() {
    std::vector<double> r(20);
    for (int q = 0; q < 20; ++q) r[q] = 0.001 * std::pow(50.0, q / 19.0);
    return r;
}

std::map<std::string, std::vector<std::int64_t>>& counts() {
    static std::map<std::string, std::vector<std::int64_t>> kept;
    return kept;
}

std::vector<std::int64_t> count(const std::vector<double>& y, bool boxes,
                                phasekit::CountingPath path = phasekit::CountingPath::avx512) {
    const std::vector<double> radii = small_radii();
    std::vector<std::int64_t> far(kDims.size() * radii.size(), 0);
    const auto nd = static_cast<std::int32_t>(kDims.size());
    const auto nr = static_cast<std::int32_t>(radii.size());
    if (boxes)
        phasekit::far_pair_counts_by_boxes(y.data(), kLength, kDelay, kDims.data(), nd,
                                           radii.data(), nr, kWindow, far.data(), path);
    else
    {
        phasekit::PairCountScratch scratch;
        phasekit::far_pair_counts(phasekit::VectorColumns{y.data(), kDelay, 1, kLength, kDelay},
                                  kDims.data(), nd, radii.data(), nr, kWindow, far.data(), scratch);
        phasekit::release_pair_count_scratch(scratch);
    }
    return far;
}

void BM_LorenzBulk(benchmark::State& state) {
    lorenz();
    for (auto _ : state) counts()["lorenz bulk"] = count(lorenz(), false);
}
BENCHMARK(BM_LorenzBulk)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LorenzBoxes(benchmark::State& state) {
    lorenz();
    for (auto _ : state) counts()["lorenz boxes"] = count(lorenz(), true);
}
BENCHMARK(BM_LorenzBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LorenzBoxesPortable(benchmark::State& state) {
    lorenz();
    for (auto _ : state)
        counts()["lorenz boxes portable"] = count(lorenz(), true, phasekit::CountingPath::portable);
}
BENCHMARK(BM_LorenzBoxesPortable)->Unit(benchmark::kMillisecond)->Iterations(1);

// The far counts in four ranges of lags, added, as the grid's parts count
// them (each range chooses its own path; if none took the boxes this would
// take as long as the bulk scan).
void BM_LorenzParts(benchmark::State& state) {
    const std::vector<double> radii = small_radii();
    const auto nd = static_cast<std::int32_t>(kDims.size());
    const auto nr = static_cast<std::int32_t>(radii.size());
    const std::int64_t cuts[] = {kWindow, 2000, 10000, 30000, phasekit::kEveryLag};
    for (auto _ : state) {
        std::vector<std::int64_t> far(kDims.size() * radii.size(), 0);
        for (int p = 0; p < 4; ++p) {
            const phasekit::LagRange lags{cuts[p], cuts[p + 1]};
            phasekit::far_pair_counts_of_series(lorenz().data(), kLength, kDelay, kDims.data(), nd,
                                                radii.data(), nr, kWindow, lags, far.data());
        }
        counts()["lorenz parts"] = far;
    }
}
BENCHMARK(BM_LorenzParts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NoiseBulk(benchmark::State& state) {
    noise();
    for (auto _ : state) counts()["noise bulk"] = count(noise(), false);
}
BENCHMARK(BM_NoiseBulk)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NoiseBoxes(benchmark::State& state) {
    noise();
    for (auto _ : state) counts()["noise boxes"] = count(noise(), true);
}
BENCHMARK(BM_NoiseBoxes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The wide-radius workload: m = 1..10, ten radii 0.05..0.5 of the range.
const std::vector<std::int32_t> kWideDims = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const std::vector<double> kWideRadii = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5};

// The whole grid call with wide radii on 20000 samples: the choice of path
// must cost nothing measurable there.
void BM_GridWideRadii(benchmark::State& state) {
    const std::vector<double> x = phasekit::bench::lorenz_x_series(20000);
    const std::vector<std::int32_t>& dims = kWideDims;
    const std::vector<double>& radii = kWideRadii;
    std::vector<double> out(100);
    for (auto _ : state)
        phasekit::correlation_grid(out.data(), phasekit::Series{x.data(), 20000}, kDelay,
                                   dims.data(), 10, radii.data(), 10, kWindow);
}
BENCHMARK(BM_GridWideRadii)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What that grid call does besides choosing: the normalised copy and the
// bulk count.
void BM_GridWideRadiiBulkAlone(benchmark::State& state) {
    const std::vector<double> x = phasekit::bench::lorenz_x_series(20000);
    const std::vector<std::int32_t>& dims = kWideDims;
    const std::vector<double>& radii = kWideRadii;
    std::vector<std::int64_t> far(100);
    phasekit::PairCountScratch scratch;
    for (auto _ : state) {
        double* y = phasekit::normalised_copy(phasekit::Series{x.data(), 20000});
        phasekit::far_pair_counts(phasekit::VectorColumns{y, kDelay, 1, 20000, kDelay}, dims.data(),
                                  10, radii.data(), 10, kWindow, far.data(), scratch);
        phasekit::work_free(y);
    }
    phasekit::release_pair_count_scratch(scratch);
}
BENCHMARK(BM_GridWideRadiiBulkAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The choice alone in that call (it keeps the bulk scan).
void BM_GridWideRadiiChoice(benchmark::State& state) {
    const std::vector<double> x = phasekit::bench::lorenz_x_series(20000);
    const std::vector<std::int32_t>& dims = kWideDims;
    const std::vector<double>& radii = kWideRadii;
    std::vector<std::int64_t> far(100);
    double* y = phasekit::normalised_copy(phasekit::Series{x.data(), 20000});
    for (auto _ : state)
        if (phasekit::boxes_pay_for(y, 20000, kDelay, dims.data(), 10, radii.data(), 10, kWindow))
            state.SkipWithError("the boxes were taken");
    phasekit::work_free(y);
}
BENCHMARK(BM_GridWideRadiiChoice)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    phasekit::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bulk = reporter.seconds["BM_LorenzBulk"];
    for (const char* way : {"BM_LorenzBoxesPortable", "BM_LorenzParts"}) {
        const double seconds = reporter.seconds[way];
        const std::string key = std::string(way) == "BM_LorenzParts" ? "lorenz parts"
                                                                      : "lorenz boxes portable";
        if (bulk > 0.0 && seconds > 0.0)
            std::printf("grid counts, lorenz, %s: %.3f s, bulk / that = %.1f, same counts: %s\n",
                        std::string(way) == "BM_LorenzParts" ? "in four lag ranges"
                                                             : "boxes, portable following",
                        seconds, bulk / seconds,
                        counts()["lorenz bulk"] == counts()[key] ? "yes" : "NO");
    }
    const double wide = reporter.seconds["BM_GridWideRadii"];
    const double alone = reporter.seconds["BM_GridWideRadiiBulkAlone"];
    const double choice = reporter.seconds["BM_GridWideRadiiChoice"];
    if (wide > 0.0 && alone > 0.0)
        std::printf("grid call, lorenz, N = 20000, radii 0.05..0.5: %.1f ms, its bulk count alone "
                    "%.1f ms, the choice of path %.2f ms (%.2f %% of the call)\n",
                    1e3 * wide, 1e3 * alone, 1e3 * choice, 100.0 * choice / wide);
    for (const char* series : {"lorenz", "noise"}) {
        const std::string name = series;
        const std::string stem = name == "lorenz" ? "BM_Lorenz" : "BM_Noise";
        const double bulk = reporter.seconds[stem + "Bulk"];
        const double boxes = reporter.seconds[stem + "Boxes"];
        if (bulk > 0.0 && boxes > 0.0)
            std::printf("grid counts, %s, N = %d, 10 dimensions x 20 radii 0.001..0.05: "
                        "bulk %.2f s, boxes %.3f s, bulk / boxes = %.1f, same counts: %s\n",
                        series, kLength, bulk, boxes, bulk / boxes,
                        counts()[name + " bulk"] == counts()[name + " boxes"] ? "yes" : "NO");
    }
    benchmark::Shutdown();
    return 0;
}

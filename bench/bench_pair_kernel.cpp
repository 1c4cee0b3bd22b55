// The far-pair counting kernel of the correlation grid against its own
// limits, and across cores. Lorenz x (h = 0.01 from (1, 1, 1)) scaled to its
// range, N = 10^6, tau = 10, m = 1..10, ten radii 0.05 .. 0.5, w = 50.
//
//  - Roofline: the two pieces of each wide path on data held in the
//    first-level cache, per position of a lag (all ten dimensions, ten
//    radii): the byte maximum and compares alone, the conversion of
//    differences to bytes alone (and of a series on the steps of a
//    converter), and their sum, about the most the kernel can reach per
//    core (the kernel runs the same pieces on data it keeps in cache, so it
//    may come in a little under the sum of their separate runs); and the
//    counting as a histogram of the byte maxima in place of one compare per
//    radius.
//  - The whole kernel per pair on a sample of long lags (the series does not
//    fit the second-level cache) and of short lags (the stream of many
//    lags), beside the plain element-by-element loops on the same lags.
//  - Many cores: the lags [w, N) split into four parts of equal work per
//    core, the first 2.5 10^7 pairs of each part counted by one thread, then
//    by one thread per core, each taking the next part not yet taken, as the
//    Python workers share a call (benchmarks may start threads; the plug-ins
//    never do); the best of three runs each. Prints the speed-up over one
//    thread and the efficiency per core, and whether both give the same
//    counts; beside it the same for the in-cache pieces alone, which move no
//    data: what the machine gives when memory is not in the way.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "pairs/counting_paths.h"
#include "pairs/pair_counts.h"

namespace {

using phasekit::CountingPath;

constexpr std::int32_t kLength = 1000000;
constexpr std::int32_t kDelay = 10;
constexpr std::int32_t kWindow = 50;
constexpr std::int32_t kDims = 10;
constexpr std::int64_t kResident = 8192;  // positions of the in-cache runs
// Work split among threads as the Python workers split it: a few parts per
// thread, each taken by the next thread free.
constexpr int kPartsPerThread = 4;
constexpr std::int64_t kPartPairs = 100000000 / kPartsPerThread;

const std::vector<std::int32_t>& dims() {
    static const std::vector<std::int32_t> d = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    return d;
}
const std::vector<double>& radii() {
    static const std::vector<double> r = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5};
    return r;
}

const std::vector<double>& series() {
    static const std::vector<double> y = [] {
        std::vector<double> x = phasekit::bench::lorenz_x_series(kLength);
        const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        const double range = *hi - *lo;
        for (double& v : x) v = v / range;
        return x;
    }();
    return y;
}

phasekit::VectorColumns columns() {
    return phasekit::VectorColumns{series().data(), kDelay, 1, kLength, kDelay};
}

// Pairs of dimension 1 in lags [first, end): the positions the kernel visits.
double lag_positions(std::int64_t first, std::int64_t end) {
    double n = 0.0;
    for (std::int64_t k = first; k < end; ++k) n += static_cast<double>(kLength - k);
    return n;
}

std::vector<std::int64_t> counts_in(CountingPath path, phasekit::LagRange range,
                                    phasekit::PairCountScratch& scratch) {
    std::vector<std::int64_t> far(dims().size() * radii().size());
    phasekit::far_pair_counts_using(path, columns(), dims().data(), kDims, radii().data(),
                                    static_cast<std::int32_t>(radii().size()), range, far.data(),
                                    scratch);
    return far;
}

using phasekit::pairs::StreamPieces;

// The pieces of the path a benchmark's first argument names; none, the run
// skipped, where this processor lacks the path.
std::optional<StreamPieces> pieces_of_path(benchmark::State& state) {
    const auto path = static_cast<CountingPath>(state.range(0));
    if (phasekit::bench::skipped_without(state, path)) return std::nullopt;
    return phasekit::pairs::stream_pieces(path);
}

// The bytes of one lag over kResident positions and the offsets of all ten
// dimensions past them (S), and the byte maximum over the dimensions (W):
// what the kernel keeps in L1.
struct ResidentBytes {
    static constexpr std::int64_t kPad = (kDims - 1) * kDelay;
    std::vector<std::uint8_t> S = std::vector<std::uint8_t>(kResident + kPad + 64);
    std::vector<std::uint8_t> W = std::vector<std::uint8_t>(kResident + 64);

    // S from the differences at `lag` of the series from x on.
    void convert(const StreamPieces& pieces, const double* x, std::int64_t lag) {
        pieces.bytes(x, lag, kResident + kPad, radii().data(), 10, S.data());
    }
};

// The far counts of all ten dimensions and radii over the positions of
// `bytes`, added into total[0..9]: each dimension's byte maximum, then its
// compares, as many radii at a time as the path compares.
void count_resident(const StreamPieces& pieces, ResidentBytes& bytes, std::int64_t* total) {
    for (std::int32_t m = 1; m <= kDims; ++m)
        for (std::int32_t q0 = 0; q0 < 10; q0 += pieces.thresholds)
            pieces.count(bytes.W.data(), q0 == 0 ? bytes.S.data() + (m - 1) * kDelay : nullptr,
                         m == 1, kResident, q0, std::min(pieces.thresholds, 10 - q0), total + q0);
}

// The byte maximum and compares of all ten dimensions over kResident
// positions of one lag's bytes, held in L1.
void BM_CountInCache(benchmark::State& state) {
    const std::optional<StreamPieces> pieces = pieces_of_path(state);
    if (!pieces) return;
    ResidentBytes bytes;
    bytes.convert(*pieces, series().data(), 1000);
    std::vector<std::int64_t> total(10);
    for (auto _ : state) {
        count_resident(*pieces, bytes, total.data());
        benchmark::DoNotOptimize(total.data());
    }
    state.SetItemsProcessed(state.iterations() * kResident);
}

// The counting of BM_CountInCache as a histogram of the byte maxima: the
// path's maximum alone (no threshold), then the bytes of each dimension
// tallied into four interleaved tables of 256 counts, whose sums above
// each radius's byte are the far counts. A histogram by vector compares
// would take one compare per byte value, as many as the thresholds.
void BM_HistogramInCache(benchmark::State& state) {
    const std::optional<StreamPieces> pieces = pieces_of_path(state);
    if (!pieces) return;
    ResidentBytes bytes;
    bytes.convert(*pieces, series().data(), 1000);
    std::uint8_t* const W = bytes.W.data();
    std::vector<std::int64_t> far(kDims * 10);
    std::vector<std::uint32_t> tables(4 * 256);
    for (auto _ : state) {
        for (std::int32_t m = 1; m <= kDims; ++m) {
            pieces->count(W, bytes.S.data() + (m - 1) * kDelay, m == 1, kResident, 0, 0, nullptr);
            std::fill(tables.begin(), tables.end(), 0u);
            for (std::int64_t p = 0; p < kResident; p += 4) {
                ++tables[W[p]];
                ++tables[256 + W[p + 1]];
                ++tables[512 + W[p + 2]];
                ++tables[768 + W[p + 3]];
            }
            std::int64_t above = 0;
            for (int b = 255; b >= 1; --b) {
                above += tables[b] + tables[256 + b] + tables[512 + b] + tables[768 + b];
                if (b <= 10) far[(m - 1) * 10 + b - 1] += above;
            }
        }
        benchmark::DoNotOptimize(far.data());
    }
    state.SetItemsProcessed(state.iterations() * kResident);
}

// The series on a grid of 1/200 of its range, as a recording's samples lie
// on the steps of its converter: most differences are then level with a
// radius (0.05 = 10 steps) to within rounding.
const std::vector<double>& quantized() {
    static const std::vector<double> y = [] {
        std::vector<double> x(series().begin(), series().begin() + kResident + 1024);
        for (double& v : x) v = std::nearbyint(v * 200.0) / 200.0;
        return x;
    }();
    return y;
}

// The conversion of kResident differences to bytes, the series in L1.
// Arguments: path, and 1 for the quantized series.
void BM_BytesInCache(benchmark::State& state) {
    const std::optional<StreamPieces> pieces = pieces_of_path(state);
    if (!pieces) return;
    std::vector<std::uint8_t> S(kResident + 64);
    const double* x = state.range(1) == 1 ? quantized().data() : series().data();
    // Lag 64: both reads fall in the same kResident + 64 doubles.
    for (auto _ : state) {
        pieces->bytes(x, 64, kResident, radii().data(), 10, S.data());
        benchmark::DoNotOptimize(S.data());
    }
    state.SetItemsProcessed(state.iterations() * kResident);
}

// Two samples of lags: long lags, whose series reads do not fit L2, and the
// short lags at the end.
constexpr std::int64_t kLongLags = kLength / 4;
constexpr std::int64_t kShortLags = kLength - 20000;
const phasekit::LagRange kSamples[] = {{kLongLags, kLongLags + 32},
                                       {kShortLags, kShortLags + 1600}};
constexpr const char* kSampleNames[] = {"long lags", "short lags"};

std::map<std::string, std::vector<std::int64_t>>& kept() {
    static std::map<std::string, std::vector<std::int64_t>> counts;
    return counts;
}

// Arguments: path, sample.
void BM_Kernel(benchmark::State& state) {
    const auto path = static_cast<CountingPath>(state.range(0));
    if (phasekit::bench::skipped_without(state, path)) return;
    const phasekit::LagRange lags = kSamples[state.range(1)];
    series();
    phasekit::PairCountScratch scratch;
    for (auto _ : state)
        kept()[std::to_string(state.range(0)) + "/" + std::to_string(state.range(1))] =
            counts_in(path, lags, scratch);
    phasekit::release_pair_count_scratch(scratch);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(lag_positions(lags.first, lags.end)));
}

int cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// The shortest of three runs of `work`, in seconds: the machine is shared,
// and a run that another process slowed says nothing about the kernel.
template <class Work>
double best_of_three(Work&& work) {
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || t < best) best = t;
    }
    return best;
}

// Runs part(0), ..., part(parts - 1) on `threads` threads, each taking the
// next part not yet taken.
template <class Part>
void on_threads(int threads, int parts, Part&& part) {
    std::atomic<int> next{0};
    auto work = [&] {
        for (int p = next++; p < parts; p = next++) part(p);
    };
    std::vector<std::thread> running;
    for (int t = 1; t < threads; ++t) running.emplace_back(work);
    work();
    for (std::thread& t : running) t.join();
}

// The first kPartPairs positions of each of `parts` parts of equal work of
// the lags [w, N).
std::vector<phasekit::LagRange> part_samples(int parts) {
    const double whole = lag_positions(kWindow, kLength);
    std::vector<phasekit::LagRange> samples;
    std::int64_t k = kWindow;
    double before = 0.0;  // positions of the lags below k
    for (int p = 0; p < parts; ++p) {
        const double start = whole * p / parts;
        while (before + static_cast<double>(kLength - k) <= start) before += kLength - k++;
        std::int64_t end = k;
        double taken = 0.0;
        while (taken < kPartPairs && end < kLength) taken += kLength - end++;
        samples.push_back({k, end});
    }
    return samples;
}

// The samples of every part by one thread (argument 1) or by one thread per
// core (argument 0), the counts of all parts added.
void BM_Cores(benchmark::State& state) {
    const auto path = CountingPath::avx512;  // the widest this processor has
    const bool one_thread = state.range(0) == 1;
    const std::vector<phasekit::LagRange> samples = part_samples(kPartsPerThread * cores());
    series();
    std::vector<std::int64_t> sum;
    for (auto _ : state) state.SetIterationTime(best_of_three([&] {
        std::vector<std::vector<std::int64_t>> far(samples.size());
        auto count_part = [&](std::size_t p) {
            phasekit::PairCountScratch scratch;
            far[p] = counts_in(path, samples[p], scratch);
            phasekit::release_pair_count_scratch(scratch);
        };
        on_threads(one_thread ? 1 : cores(), static_cast<int>(samples.size()),
                   [&](int p) { count_part(static_cast<std::size_t>(p)); });
        sum.assign(far[0].size(), 0);
        for (const auto& f : far)
            for (std::size_t c = 0; c < f.size(); ++c) sum[c] += f[c];
    }));
    kept()[one_thread ? "one thread" : "every core"] = sum;
}

// The in-cache pieces (bytes then counting of kResident positions, as
// BM_CountInCache and BM_BytesInCache) repeated 3000 times in each of four
// parts per core, by one thread (argument 1) or by one thread per core
// (argument 0): how the machine itself scales with no memory traffic,
// beside BM_Cores.
void BM_CoresInCache(benchmark::State& state) {
    const StreamPieces pieces =
        phasekit::pairs::stream_pieces(phasekit::counting_path_available(CountingPath::avx512)
                                           ? CountingPath::avx512
                                           : CountingPath::avx2);
    if (pieces.count == nullptr) {
        state.SkipWithError("no wide path on this processor");
        return;
    }
    const bool one_thread = state.range(0) == 1;
    const int parts = kPartsPerThread * cores();
    series();
    std::vector<std::int64_t> sums(parts);
    for (auto _ : state) state.SetIterationTime(best_of_three([&] {
        auto run_part = [&](int p) {
            ResidentBytes bytes;
            std::vector<std::int64_t> total(10);
            for (int repeat = 0; repeat < 12000 / kPartsPerThread; ++repeat) {
                bytes.convert(pieces, series().data() + 10000 * (p % 64), 64);
                count_resident(pieces, bytes, total.data());
            }
            sums[p] = total[0];
        };
        on_threads(one_thread ? 1 : cores(), parts, run_part);
        benchmark::DoNotOptimize(sums.data());
    }));
}

constexpr int kAvx2 = static_cast<int>(CountingPath::avx2);
constexpr int kAvx512 = static_cast<int>(CountingPath::avx512);
constexpr int kPortable = static_cast<int>(CountingPath::portable);

BENCHMARK(BM_CountInCache)->Arg(kAvx2)->Arg(kAvx512)->MinTime(0.5);
BENCHMARK(BM_HistogramInCache)->Arg(kAvx2)->Arg(kAvx512)->MinTime(0.5);
BENCHMARK(BM_BytesInCache)->ArgsProduct({{kAvx2, kAvx512}, {0, 1}})->MinTime(0.5);
BENCHMARK(BM_Kernel)
    ->ArgsProduct({{kPortable, kAvx2, kAvx512}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Cores)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_CoresInCache)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return phasekit::bench::run_benchmarks(argc, argv, [](std::map<std::string, double>& seconds) {
        const double long_pairs = lag_positions(kSamples[0].first, kSamples[0].end);
        const double short_pairs = lag_positions(kSamples[1].first, kSamples[1].end);
        const double sample_pairs[] = {long_pairs, short_pairs};
        for (const auto& [path, name] : {std::pair{kAvx2, "avx2"}, std::pair{kAvx512, "avx512"}}) {
            const std::string arg = "/" + std::to_string(path);
            const auto count = seconds.find("BM_CountInCache" + arg);
            const auto bytes = seconds.find("BM_BytesInCache" + arg + "/0");
            const auto quantized_bytes = seconds.find("BM_BytesInCache" + arg + "/1");
            if (count == seconds.end() || bytes == seconds.end()) continue;
            const double count_ns = count->second / kResident * 1e9;
            const double bytes_ns = bytes->second / kResident * 1e9;
            const double roof = count_ns + bytes_ns;
            std::printf("pair kernel, %s, data in L1, ns per pair (10 dimensions x 10 radii): "
                        "counting %.3f, bytes %.3f, both %.3f\n",
                        name, count_ns, bytes_ns, roof);
            if (quantized_bytes != seconds.end())
                std::printf("pair kernel, %s, data in L1: bytes of a series on a grid of "
                            "1/200 of its range %.3f ns per pair\n",
                            name, quantized_bytes->second / kResident * 1e9);
            const auto histogram = seconds.find("BM_HistogramInCache" + arg);
            if (histogram != seconds.end())
                std::printf("pair kernel, %s, data in L1: counting by a histogram of the byte "
                            "maxima %.3f ns per pair, %.2f x the compares\n",
                            name, histogram->second / kResident * 1e9,
                            histogram->second / count->second);
            for (int sample = 0; sample < 2; ++sample) {
                const std::string s = "/" + std::to_string(sample);
                const auto fast = seconds.find("BM_Kernel" + arg + s);
                const auto plain = seconds.find("BM_Kernel/" + std::to_string(kPortable) + s);
                if (fast == seconds.end()) continue;
                const double ns = fast->second / sample_pairs[sample] * 1e9;
                std::printf("pair kernel, %s, N = %d, %s: %.3f ns per pair, %.2f x the "
                            "in-cache pieces",
                            name, kLength, kSampleNames[sample], ns, ns / roof);
                if (plain != seconds.end()) {
                    const bool same = kept()[std::to_string(path) + s] ==
                                      kept()[std::to_string(kPortable) + s];
                    std::printf(", plain / fast = %.1f, same counts: %s", plain->second / fast->second,
                                same ? "yes" : "NO");
                }
                std::printf("\n");
            }
        }
        double load = 0.0;
        if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(f, "%lf", &load) != 1) load = 0.0;
            std::fclose(f);
        }
        const int k = cores();
        const auto one = seconds.find("BM_Cores/1");
        const auto every = seconds.find("BM_Cores/0");
        if (one != seconds.end() && every != seconds.end()) {
            const double speedup = one->second / every->second;
            std::printf("pair kernel on %d cores, N = %d, %d parts of equal work, 2.5 10^7 "
                        "pairs of each: 1 thread %.2f s, %d threads %.2f s, speed-up %.2f, %.2f "
                        "per core (load average %.1f), same counts: %s\n",
                        k, kLength, kPartsPerThread * k, one->second, k, every->second, speedup,
                        speedup / k, load,
                        kept()["one thread"] == kept()["every core"] ? "yes" : "NO");
        }
        const auto one_in_cache = seconds.find("BM_CoresInCache/1");
        const auto every_in_cache = seconds.find("BM_CoresInCache/0");
        if (one_in_cache != seconds.end() && every_in_cache != seconds.end()) {
            const double speedup = one_in_cache->second / every_in_cache->second;
            std::printf("the in-cache loop alone on %d cores: 1 thread %.2f s, %d threads %.2f s, "
                        "speed-up %.2f, %.2f per core\n",
                        k, one_in_cache->second, k, every_in_cache->second, speedup, speedup / k);
        }
    });
}

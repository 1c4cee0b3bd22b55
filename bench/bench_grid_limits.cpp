// The correlation grid against what one core and every core allow, in one
// run. Lorenz x (h = 0.01 from (1, 1, 1)), tau = 10, m = 1..10, w = 50.
//
//  - The limit loop: the byte maximum of ten dimensions' bytes over spans of
//    8192 positions held in the first-level cache, then one compare and one
//    subtraction per radius, the byte counters summed every 4096 positions
//    (256-bit vectors): the most compares per second (positions x
//    dimensions x radii) the grid's counting could reach on one core. Ten
//    radii at most per pass, so that the counters stay in registers; 20
//    radii take a second pass over the maxima as they stand. With 256-bit
//    vectors (the loop the grid's counting was first measured against) and,
//    where the processor has them, 512-bit ones (the grid's path there).
//  - The whole grid call on one core, N = 50000, 10 radii 0.05 .. 0.5 and
//    20 radii 0.025 .. 0.5 of the range (the lag scan): its compares per
//    second (the pairs of each dimension x radii) against the limit loop's
//    for as many radii; beside it, the work the limit loop leaves out: the
//    grid's own piece that turns the differences of each lag into bytes
//    (the number of radii each exceeds) or codes (a bit for each radius
//    exceeded), timed alone in the first-level cache, and the most the
//    grid could reach with the limit loop's compares plus those bytes
//    (codes are counted without a compare a radius, so a grid that takes
//    them can pass both this figure and the limit loop itself); and
//    the same grid from the counts of the 256-bit path (the path of
//    processors without AVX-512), its time and whether its bits are the
//    grid's.
//  - The small-radius grid (N = 100000, 20 radii 0.001 .. 0.05, boxes): the
//    whole call on one thread, then its boxes built once and counted in
//    pieces that shrink, the longest first, on 1, 2, 4, 8 and all threads
//    (as the Python workers count it; benchmarks may start threads, the
//    plug-ins never do), beside four pieces of equal work per thread.
//  - The large grid (N = 100000, 10 radii 0.05 .. 0.5): the whole call on
//    one thread, then the lags in pieces that shrink, and in four parts of
//    equal work per thread, on the same thread counts.
// Each split prints the time its boxes took to build (on one thread), how
// evenly its threads ended (their mean busy time over the longest), and,
// at the top thread count, as many whole calls run at once (nothing shared
// but the machine: its clock, caches and memory), the ceiling of any split.
// Every split's grid is compared bit for bit with the whole call's; the
// load average of the machine is printed beside every scaling figure. An
// argument N adds the small-radius grid on a series of length N.
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench_support.h"

#include "common/workspace.h"
#include "corrsum/correlation_grid.h"
#include "pairs/counting_paths.h"
#include "pairs/pair_counts.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using phasekit::LagRange;
using phasekit::Series;

constexpr std::int32_t kDelay = 10;
constexpr std::int32_t kWindow = 50;
constexpr std::int32_t kDims = 10;
const std::vector<std::int32_t> kDimList = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Work>
double timed(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return seconds_since(start);
}

template <class Work>
double best_of(int runs, Work&& work) {
    double best = 0.0;
    for (int run = 0; run < runs; ++run) {
        const double t = timed(work);
        if (run == 0 || t < best) best = t;
    }
    return best;
}

double load_average() {
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

int cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// Runs part(0), ..., part(parts - 1) on `threads` threads, each taking the
// next part not yet taken.
// Returns the mean time a thread was busy over the time the last one was
// (1: the parts ended together).
template <class Part>
double on_threads(int threads, int parts, Part&& part) {
    std::atomic<int> next{0};
    std::vector<double> busy(threads, 0.0);
    auto work = [&](int t) {
        const auto start = std::chrono::steady_clock::now();
        for (int p = next++; p < parts; p = next++) part(p);
        busy[t] = seconds_since(start);
    };
    std::vector<std::thread> running;
    for (int t = 1; t < threads; ++t) running.emplace_back(work, t);
    work(0);
    for (std::thread& t : running) t.join();
    double sum = 0.0, longest = 0.0;
    for (double b : busy) {
        sum += b;
        longest = b > longest ? b : longest;
    }
    return longest > 0.0 ? sum / threads / longest : 1.0;
}

#if defined(__x86_64__)
// The limit loop for R radii over `reps` passes of ten dimensions' bytes S
// (dimension m at S + (m - 1) * kDelay) into the running maximum W.
// One pass of radii q0 .. q0 + R - 1: with `combine`, W = max(W, column)
// first (W = column for the first dimension); else over W as it stands.
template <int R>
__attribute__((target("avx2"))) __m256i limit_pass(const std::uint8_t* column, std::uint8_t* W,
                                                   std::int64_t span, bool combine, bool first,
                                                   int q0) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    __m256i threshold[R];
    for (int r = 0; r < R; ++r) threshold[r] = _mm256_set1_epi8(static_cast<char>(q0 + r));
    for (std::int64_t p0 = 0; p0 < span; p0 += 4096) {
        __m256i acc[R];
        for (int r = 0; r < R; ++r) acc[r] = zero;
        for (std::int64_t p = p0; p < p0 + 4096; p += 32) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(W + p));
            if (combine) {
                const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + p));
                v = first ? c : _mm256_max_epu8(v, c);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(W + p), v);
            }
            for (int r = 0; r < R; ++r)
                acc[r] = _mm256_sub_epi8(acc[r], _mm256_cmpgt_epi8(v, threshold[r]));
        }
        for (int r = 0; r < R; ++r) total = _mm256_add_epi64(total, _mm256_sad_epu8(acc[r], zero));
    }
    return total;
}

template <int R>
__attribute__((target("avx2"))) std::int64_t limit_loop(const std::uint8_t* S, std::uint8_t* W,
                                                        std::int64_t span, int reps) {
    constexpr int kPass = R < 10 ? R : 10;
    __m256i total = _mm256_setzero_si256();
    for (int rep = 0; rep < reps; ++rep)
        for (int m = 1; m <= kDims; ++m)
            for (int q0 = 0; q0 < R; q0 += kPass)
                total = _mm256_add_epi64(total, limit_pass<kPass>(S + (m - 1) * kDelay, W, span,
                                                                  q0 == 0, m == 1, q0));
    std::int64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), total);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// The same with 512-bit vectors (AVX-512BW), the compares into masks.
template <int R>
__attribute__((target("avx512f,avx512bw"))) __m512i limit_pass512(
    const std::uint8_t* column, std::uint8_t* W, std::int64_t span, bool combine, bool first,
    int q0) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi8(1);
    __m512i total = zero;
    __m512i threshold[R];
    for (int r = 0; r < R; ++r) threshold[r] = _mm512_set1_epi8(static_cast<char>(q0 + r));
    for (std::int64_t p0 = 0; p0 < span; p0 += 8192) {
        __m512i acc[R];
        for (int r = 0; r < R; ++r) acc[r] = zero;
        for (std::int64_t p = p0; p < p0 + 8192; p += 64) {
            __m512i v = _mm512_loadu_si512(W + p);
            if (combine) {
                const __m512i c = _mm512_loadu_si512(column + p);
                v = first ? c : _mm512_max_epu8(v, c);
                _mm512_storeu_si512(W + p, v);
            }
            for (int r = 0; r < R; ++r)
                acc[r] = _mm512_mask_add_epi8(acc[r], _mm512_cmpgt_epu8_mask(v, threshold[r]),
                                              acc[r], one);
        }
        for (int r = 0; r < R; ++r) total = _mm512_add_epi64(total, _mm512_sad_epu8(acc[r], zero));
    }
    return total;
}

template <int R>
__attribute__((target("avx512f,avx512bw"))) std::int64_t limit_loop512(
    const std::uint8_t* S, std::uint8_t* W, std::int64_t span, int reps) {
    constexpr int kPass = R < 10 ? R : 10;
    __m512i total = _mm512_setzero_si512();
    for (int rep = 0; rep < reps; ++rep)
        for (int m = 1; m <= kDims; ++m)
            for (int q0 = 0; q0 < R; q0 += kPass)
                total = _mm512_add_epi64(total, limit_pass512<kPass>(S + (m - 1) * kDelay, W, span,
                                                                     q0 == 0, m == 1, q0));
    std::int64_t lanes[8];
    _mm512_storeu_si512(lanes, total);
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
           ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}
#endif

// Compares per second of the limit loop with R radii, with 256-bit or
// 512-bit vectors; 0 where the processor lacks them.
template <int R>
double limit_rate(bool wide) {
#if defined(__x86_64__)
    if (wide ? !__builtin_cpu_supports("avx512bw") : !__builtin_cpu_supports("avx2")) return 0.0;
    constexpr std::int64_t kSpan = 8192;
    std::vector<std::uint8_t> S(kSpan + (kDims - 1) * kDelay + 64), W(kSpan + 64);
    std::uint32_t state = 12345;
    for (std::uint8_t& b : S) b = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24) % (R + 1);
    constexpr int kReps = 2000;
    std::int64_t sink = 0;
    const double t = best_of(25, [&] {
        sink += wide ? limit_loop512<R>(S.data(), W.data(), kSpan, kReps)
                     : limit_loop<R>(S.data(), W.data(), kSpan, kReps);
    });
    benchmark::DoNotOptimize(sink);
    return static_cast<double>(kSpan) * kDims * R * kReps / t;
#else
    return 0.0;
#endif
}

std::vector<double> radii_between(double lo, double hi, int count, bool logarithmic);

// Differences turned into bytes per second by the grid's own piece (the
// work the limit loop leaves out: every position of every lag gets the
// number of radii its difference exceeds), on 8192 positions of a series in
// the first-level cache; 0 where the processor lacks the path.
// Codes in place of bytes where the path's stream takes them.
bool takes_codes(int radii, phasekit::CountingPath path) {
    const phasekit::pairs::StreamPieces pieces = phasekit::pairs::stream_pieces(path);
    return pieces.takes_codes != nullptr && pieces.takes_codes(radii, (kDims - 1) * kDelay);
}

double bytes_rate(int radii, phasekit::CountingPath path) {
    const phasekit::pairs::StreamPieces pieces = phasekit::pairs::stream_pieces(path);
    if (pieces.bytes == nullptr) return 0.0;
    const bool codes = takes_codes(radii, path);
    constexpr std::int64_t kPositions = 8192, kLag = 100;
    const std::vector<double> x = phasekit::bench::lorenz_x_series(kPositions + kLag);
    double lo = x[0], hi = x[0];
    for (double v : x) lo = v < lo ? v : lo, hi = v > hi ? v : hi;
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = (x[i] - lo) / (hi - lo);
    const std::vector<double> r = radii_between(0.5 / radii, 0.5, radii, false);
    std::vector<std::uint32_t> S(kPositions + 64);
    constexpr int kReps = 4000;
    const double t = best_of(25, [&] {
        for (int rep = 0; rep < kReps; ++rep) {
            if (codes)
                pieces.codes(y.data(), kLag, kPositions, r.data(), radii, S.data());
            else
                pieces.bytes(y.data(), kLag, kPositions, r.data(), radii,
                             reinterpret_cast<std::uint8_t*>(S.data()));
        }
        benchmark::DoNotOptimize(S.data());
    });
    return static_cast<double>(kPositions) * kReps / t;
}

// Pairs (a, b), b - a >= w, of dimension m's delay vectors, summed over
// m = 1 ... dims.
double pair_dimensions_of(std::int32_t N, std::int32_t dims) {
    double pairs = 0.0;
    for (std::int32_t m = 1; m <= dims; ++m) {
        const double M = N - static_cast<double>(m - 1) * kDelay;
        pairs += (M - kWindow) * (M - kWindow + 1) / 2.0;
    }
    return pairs;
}
double pair_dimensions(std::int32_t N) { return pair_dimensions_of(N, kDims); }

std::vector<double> radii_between(double lo, double hi, int count, bool logarithmic) {
    std::vector<double> r(count);
    for (int q = 0; q < count; ++q)
        r[q] = logarithmic ? lo * std::pow(hi / lo, q / (count - 1.0))
                           : lo + (hi - lo) * q / (count - 1.0);
    return r;
}

std::vector<double> whole_grid(const std::vector<double>& x, const std::vector<double>& radii) {
    std::vector<double> out(kDims * radii.size());
    phasekit::correlation_grid(out.data(), Series{x.data(), static_cast<std::int32_t>(x.size())},
                               kDelay, kDimList.data(), kDims, radii.data(),
                               static_cast<std::int32_t>(radii.size()), kWindow);
    return out;
}

// The grid from the far counts of one counting path over the series'
// normalised copy, as the grid call counts them (every dimension listed,
// the radii ascending).
std::vector<double> grid_by_path(const std::vector<double>& x, const std::vector<double>& radii,
                                 phasekit::CountingPath path) {
    const auto N = static_cast<std::int32_t>(x.size());
    const auto k = static_cast<std::int32_t>(radii.size());
    double* y = phasekit::normalised_copy(Series{x.data(), N});
    std::vector<std::int64_t> by_dimension(kDims * radii.size(), 0), far(by_dimension.size());
    phasekit::PairCountScratch scratch;
    phasekit::far_pair_counts_using(path, phasekit::VectorColumns{y, kDelay, 1, N, kDelay},
                                    kDimList.data(), kDims, radii.data(), k, kWindow,
                                    by_dimension.data(), scratch);
    phasekit::release_pair_count_scratch(scratch);
    phasekit::work_free(y);
    for (std::int32_t j = 0; j < kDims; ++j)
        for (std::int32_t q = 0; q < k; ++q) far[j + q * kDims] = by_dimension[j * k + q];
    std::vector<double> out(far.size());
    phasekit::correlation_grid_from_far_counts(out.data(), far.data(), N, kDelay, kDimList.data(),
                                               kDims, k, kWindow);
    return out;
}

std::vector<double> finished(const std::vector<std::int64_t>& far, std::int32_t N, std::int32_t k) {
    std::vector<double> out(far.size());
    phasekit::correlation_grid_from_far_counts(out.data(), far.data(), N, kDelay, kDimList.data(),
                                               kDims, k, kWindow);
    return out;
}

// Lag cuts w = c_0 < ... < c_parts = N of about equal pairs, as the Python
// workers cut them.
std::vector<std::int64_t> equal_work_cuts(std::int32_t N, int parts) {
    std::vector<std::int64_t> cuts = {kWindow};
    const double all = (N - kWindow) * (N - kWindow + 1.0) / 2.0;
    double done = 0.0;
    std::int64_t k = kWindow;
    for (int p = 1; p < parts; ++p) {
        while (k < N && done < all * p / parts) done += N - k++;
        cuts.push_back(k);
    }
    cuts.push_back(phasekit::kEveryLag);
    return cuts;
}

// Fractions 0 = f_0 < ... < f_n = 1 of the work in pieces that shrink, as
// the Python workers take them: each 2 / parts of the work left, none less
// than a quarter of 1 / parts.
std::vector<double> tapered_bounds(int parts) {
    std::vector<double> bounds = {0.0};
    const double smallest = 0.25 / parts;
    double done = 0.0;
    while (done < 1.0) {
        const double step = std::max((1.0 - done) * 2.0 / parts, smallest);
        done = 1.0 - (done + step) < 0.5 * smallest ? 1.0 : done + step;
        bounds.push_back(done);
    }
    return bounds;
}

// Lag cuts w = c_0 < ... < c_n = N at the tapered bounds of the pairs.
std::vector<std::int64_t> tapered_cuts(std::int32_t N, int parts) {
    const std::vector<double> bounds = tapered_bounds(parts);
    std::vector<std::int64_t> cuts = {kWindow};
    const double all = (N - kWindow) * (N - kWindow + 1.0) / 2.0;
    double done = 0.0;
    std::int64_t k = kWindow;
    for (std::size_t p = 1; p + 1 < bounds.size(); ++p) {
        while (k < N && done < all * bounds[p]) done += N - k++;
        if (k > cuts.back() && k < N) cuts.push_back(k);
    }
    cuts.push_back(phasekit::kEveryLag);
    return cuts;
}

// The shares of a block of boxes that tapered pieces take runs of.
constexpr std::int32_t kBoxShares = 1 << 20;

void add_into(std::vector<std::int64_t>& total, const std::vector<std::int64_t>& part) {
    for (std::size_t c = 0; c < total.size(); ++c) total[c] += part[c];
}

// The grid split among `threads` threads: pieces of one block of boxes
// (built first, on one thread), or parts of the lags. Tapered: pieces that
// shrink, the longest first (as the Python workers take them); else four
// parts of equal work per thread.
std::vector<double> split_grid(const std::vector<double>& x, const std::vector<double>& radii,
                               int threads, bool boxes, bool tapered, double* seconds,
                               double* built, double* balance) {
    const Series s{x.data(), static_cast<std::int32_t>(x.size())};
    const auto k = static_cast<std::int32_t>(radii.size());
    std::vector<std::int64_t> total(kDims * k, 0);
    *seconds = timed([&] {
        std::vector<unsigned char> block;
        const auto start = std::chrono::steady_clock::now();
        if (boxes) {
            block.resize(static_cast<std::size_t>(phasekit::correlation_grid_box_bytes(
                s, kDelay, kDimList.data(), kDims, radii.data(), k, kWindow)));
            phasekit::correlation_grid_build_boxes(block.data(), s, kDelay, kDimList.data(), kDims,
                                                   radii.data(), k, kWindow);
        }
        *built = seconds_since(start);
        // Box pieces: runs [cuts[p], cuts[p + 1]) of the shares; lag parts:
        // lags [cuts[p], cuts[p + 1]).
        std::vector<std::int64_t> cuts;
        if (!tapered && boxes) {
            for (int p = 0; p <= 4 * threads; ++p) cuts.push_back(p);
        } else if (!tapered) {
            cuts = equal_work_cuts(s.length, 4 * threads);
        } else if (boxes) {
            for (const double f : tapered_bounds(4 * threads)) {
                const auto share = static_cast<std::int64_t>(std::llround(f * kBoxShares));
                if (cuts.empty() || share > cuts.back()) cuts.push_back(share);
            }
        } else {
            cuts = tapered_cuts(s.length, 4 * threads);
        }
        const int parts = static_cast<int>(cuts.size()) - 1;
        const auto shares = static_cast<std::int32_t>(boxes && !tapered ? parts : kBoxShares);
        std::vector<std::vector<std::int64_t>> far(parts, std::vector<std::int64_t>(kDims * k, 0));
        *balance = on_threads(threads, parts, [&](int p) {
            if (boxes)
                phasekit::correlation_grid_far_counts_of_shares(
                    far[p].data(), block.data(), s, kDelay, kDimList.data(), kDims, radii.data(),
                    k, kWindow, static_cast<std::int32_t>(cuts[p]),
                    static_cast<std::int32_t>(cuts[p + 1]), shares);
            else
                phasekit::correlation_grid_far_counts(far[p].data(), s, kDelay, kDimList.data(),
                                                      kDims, radii.data(), k, kWindow,
                                                      LagRange{cuts[p], cuts[p + 1]});
        });
        for (const auto& f : far) add_into(total, f);
    });
    return finished(total, s.length, k);
}

void scaling(const char* name, const std::vector<double>& x, const std::vector<double>& radii,
             bool boxes) {
    const double load = load_average();
    std::vector<double> one;
    const double whole = timed([&] { one = whole_grid(x, radii); });
    std::printf("%s, N = %zu: whole call on one thread %.3f s (load %.1f)\n", name, x.size(),
                whole, load);
    std::vector<int> counts = {1, 2, 4, 8};
    if (cores() > 8) counts.push_back(cores());
    for (int threads : counts) {
        const double before = load_average();
        double seconds = 0.0, built = 0.0, balance = 1.0;
        const std::vector<double> split =
            split_grid(x, radii, threads, boxes, true, &seconds, &built, &balance);
        double even_seconds = 0.0, even_built = 0.0, even_balance = 1.0;
        const std::vector<double> even =
            split_grid(x, radii, threads, boxes, false, &even_seconds, &even_built, &even_balance);
        std::printf("  %2d threads: %.3f s (boxes %.3f s, threads busy %.2f of the time), "
                    "speed-up %.2f (%.2f per thread; load %.1f before), same bits as one: %s; "
                    "in equal parts %.3f s (busy %.2f), speed-up %.2f, same bits: %s\n",
                    threads, seconds, built, balance, whole / seconds, whole / seconds / threads,
                    before,
                    phasekit::bench::same_bits(split, one) ? "yes" : "NO", even_seconds,
                    even_balance, whole / even_seconds,
                    phasekit::bench::same_bits(even, one) ? "yes" : "NO");
    }
    // The ceiling of the split: as many whole calls at once as the top
    // count of threads, nothing shared but the machine (clock, caches,
    // memory); their mean time against one call alone.
    const int top = counts.back();
    std::vector<double> each(top, 0.0);
    const double before = load_average();
    on_threads(top, top, [&](int t) { each[t] = timed([&] { whole_grid(x, radii); }); });
    double mean = 0.0;
    for (double e : each) mean += e / top;
    std::printf("  %2d whole calls at once: %.3f s each on average, %.2f of one alone "
                "(load %.1f before)\n", top, mean, whole / mean, before);
}

}  // namespace

// With an argument, the small-radius grid is also timed on a series of
// that length (10^6: the long calls the workers are for).
int main(int argc, char** argv) {
    std::printf("grid limits, %d cores, load average %.1f\n", cores(), load_average());
    const double limit10 = limit_rate<10>(false);
    const double limit20 = limit_rate<20>(false);
    std::printf("limit loop (byte maximum and compares in L1, 10 dimensions, 256-bit): 10 radii "
                "%.3g compares/s, 20 radii %.3g compares/s\n", limit10, limit20);
    const double wide10 = limit_rate<10>(true);
    const double wide20 = limit_rate<20>(true);
    if (wide10 > 0.0)
        std::printf("limit loop, 512-bit (the grid's path on this processor): 10 radii "
                    "%.3g compares/s, 20 radii %.3g compares/s\n", wide10, wide20);
    const std::vector<double> x50 = phasekit::bench::lorenz_x_series(50000);
    const phasekit::CountingPath widest =
        phasekit::counting_path_available(phasekit::CountingPath::avx512)
            ? phasekit::CountingPath::avx512
            : phasekit::CountingPath::avx2;
    for (const int count : {10, 20}) {
        const std::vector<double> radii = radii_between(0.5 / count, 0.5, count, false);
        std::vector<double> out;
        const double t = best_of(2, [&] { out = whole_grid(x50, radii); });
        const double compares = pair_dimensions(50000) * count;
        const double rate = compares / t;
        const double limit = count == 10 ? limit10 : limit20;
        const double wide = count == 10 ? wide10 : wide20;
        std::printf("grid on one core, N = 50000, %d radii %.3g .. 0.5: %.3f s, %.3g compares/s, "
                    "%.2f of the 256-bit limit loop, %.2f of the 512-bit one (load %.1f)\n",
                    count, radii[0], t, rate, limit > 0.0 ? rate / limit : 0.0,
                    wide > 0.0 ? rate / wide : 0.0, load_average());
        // The bytes of the first dimension's pairs (one per position of
        // each lag) at the piece's own rate, beside the compares at the
        // limit loop's: the most the grid could reach.
        const double made = bytes_rate(count, widest);
        if (made > 0.0 && limit > 0.0) {
            const double bytes_time = pair_dimensions_of(50000, 1) / made;
            const char* piece = takes_codes(count, widest) ? "codes" : "bytes";
            std::printf("  its %s alone (in L1, %.3g differences/s): %.3f s, %.2f of the "
                        "grid's time; limit loop plus %s: %.2f of the 256-bit limit loop, "
                        "%.2f of the 512-bit one\n",
                        piece, made, bytes_time, bytes_time / t, piece,
                        (compares / limit) / (compares / limit + bytes_time),
                        wide > 0.0 ? (compares / wide) / (compares / wide + bytes_time) : 0.0);
        }
        if (widest != phasekit::CountingPath::avx2 &&
            phasekit::counting_path_available(phasekit::CountingPath::avx2)) {
            std::vector<double> narrow;
            const double t256 = best_of(
                2, [&] { narrow = grid_by_path(x50, radii, phasekit::CountingPath::avx2); });
            std::printf("  by the 256-bit path: %.3f s, %.3g compares/s, %.2f of the 256-bit "
                        "limit loop; same bits as the grid: %s\n",
                        t256, compares / t256, limit > 0.0 ? compares / t256 / limit : 0.0,
                        phasekit::bench::same_bits(narrow, out) ? "yes" : "NO");
        }
    }
    const std::vector<double> x = phasekit::bench::lorenz_x_series(100000);
    scaling("small-radius grid (20 radii 0.001 .. 0.05, boxes shared)", x,
            radii_between(0.001, 0.05, 20, true), true);
    scaling("large grid (10 radii 0.05 .. 0.5, lag parts)", x,
            radii_between(0.05, 0.5, 10, false), false);
    if (argc > 1) {
        const std::vector<double> x_long = phasekit::bench::lorenz_x_series(std::atoi(argv[1]));
        scaling("small-radius grid (20 radii 0.001 .. 0.05, boxes shared)", x_long,
                radii_between(0.001, 0.05, 20, true), true);
    }
    return 0;
}

// One IAAFT surrogate of N = 10^6 (an AR(1) series, coefficient 0.95) on
// one core, and the Fourier transform alone at 10^5 and 10^6 complex
// values, each against the previous method in the same run: the transform
// one butterfly at a time (fft_order_definition's plan, kept) and the
// IAAFT over it with the rank steps as they were (a comparison sort, then
// insertion into the order before with each comparison reading the values
// where they lie, every rank laid out again). Prints the ratios and
// whether the results agree bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "fft/fft.h"
#include "random/counter_random.h"
#include "random/deviates.h"
#include "surrogates/surrogates.h"

namespace {

using phasekit::CounterRandom;

// The length must be even: previous_real_forward packs it into 500000 complex values.
constexpr std::int32_t kSurrogateLength = 1000000;
// Both IAAFT versions take this seed; their results can agree bit for bit only if they start from
// the same shuffle.
constexpr std::uint64_t kSeed = 1;

std::vector<double> ar1_series(std::int32_t n) {
    CounterRandom random(7, 1000);
    std::vector<double> x(static_cast<std::size_t>(n));
    double v = 0.0;
    // Each value is 0.95 times the one before plus a fresh Gaussian deviate, starting from v = 0,
    // so the draws must be made in index order.
    for (double& s : x) s = v = 0.95 * v + phasekit::next_gaussian(random);
    return x;
}

const std::vector<double>& kept_series() {
    // Built on the first call and shared afterwards, so both IAAFT benchmarks work on identical
    // input.
    static const std::vector<double> x = ar1_series(kSurrogateLength);
    return x;
}

// --- The previous IAAFT (even lengths), written out as it was. ---

struct Previous {
    // n = 2h. `complex` is a plan for h complex values, which previous_iaaft creates and destroys.
    // `roots` holds cosine and sine pairs for k = 0..h, and `work` has room for the n packed
    // doubles.
    std::int32_t n, h;
    phasekit::FftOrderPlan* complex;
    std::vector<double> roots, work;
};

// Transforms n real values through one complex transform of half the length: even-indexed samples
// become real parts and odd-indexed ones imaginary parts. The loop then separates the two
// interleaved spectra and joins them into terms 0..h, so X needs 2(h + 1) doubles.
void previous_real_forward(Previous& p, const double* x, double* X) {
    const std::int64_t h = p.h;
    double* z = p.work.data();
    std::memcpy(z, x, sizeof(double) * static_cast<std::size_t>(p.n));
    phasekit::fft_order_transform(p.complex, z, -1);
    for (std::int64_t k = 0; k <= h; ++k) {
        // Term k is paired with term h - k, and indices 0 and h both wrap to 0. With h = 4, k = 1
        // reads z[1] and z[3], while k = 0 and k = 4 both read z[0].
        const std::int64_t a_at = k == h ? 0 : k, b_at = k == 0 ? 0 : h - k;
        const double are = z[2 * a_at], aim = z[2 * a_at + 1];
        // The partner is conjugated here; half the sum then gives the even samples' spectrum, and
        // half the difference times -i gives the odd samples' one.
        const double bre = z[2 * b_at], bim = -z[2 * b_at + 1];
        const double ere = 0.5 * (are + bre), eim = 0.5 * (aim + bim);
        const double dre = are - bre, dim = aim - bim;
        const double ore = 0.5 * dim, oim = -(0.5 * dre);
        const double wre = p.roots[2 * k], wim = p.roots[2 * k + 1];
        // Multiplies the odd part by the conjugate of the stored root, since the forward direction
        // has the negative exponent.
        X[2 * k] = ere + (ore * wre + oim * wim);
        X[2 * k + 1] = eim + (oim * wre - ore * wim);
    }
    // For real input, the first and last terms have no imaginary part; setting them makes that
    // exact.
    X[1] = 0.0;
    X[2 * h + 1] = 0.0;
}

// Undoes previous_real_forward but leaves out the halving and any division, so the result is n
// times the signal. For n = 2 and x = (a, b), X is (a + b, a - b) and the output is (2a, 2b). The
// caller uses only the order of the values, which this scale leaves alone. X is modified: its end
// terms lose their imaginary parts.
void previous_real_inverse(Previous& p, double* X, double* x) {
    const std::int64_t h = p.h;
    double* z = p.work.data();
    X[1] = 0.0;
    X[2 * h + 1] = 0.0;
    for (std::int64_t k = 0; k < h; ++k) {
        const double are = X[2 * k], aim = X[2 * k + 1];
        const double bre = X[2 * (h - k)], bim = -X[2 * (h - k) + 1];
        const double ere = are + bre, eim = aim + bim;
        const double dre = are - bre, dim = aim - bim;
        const double wre = p.roots[2 * k], wim = p.roots[2 * k + 1];
        const double ore = dre * wre - dim * wim, oim = dre * wim + dim * wre;
        // Stores even + i * odd, so that the complex transform leaves the samples interleaved in
        // time order, ready to be copied out.
        z[2 * k] = ere + -oim;
        z[2 * k + 1] = eim + ore;
    }
    phasekit::fft_order_transform(p.complex, z, +1);
    std::memcpy(x, z, sizeof(double) * static_cast<std::size_t>(p.n));
}

// Alternates two steps: impose the amplitudes of x's spectrum on the current series while keeping
// its phases, then replace the values by those of x according to rank. It stops when the ranks
// repeat or at kDefaultIterationCap, and reports the passes made, including the one that confirmed
// the repeat.
std::vector<double> previous_iaaft(const std::vector<double>& x, std::int32_t* iterations) {
    const std::int32_t n = static_cast<std::int32_t>(x.size()), terms = n / 2 + 1;
    Previous p{n, n / 2, phasekit::fft_order_plan_create(n / 2), {}, {}};
    p.roots.resize(2 * static_cast<std::size_t>(terms));
    p.work.resize(2 * static_cast<std::size_t>(terms));
    for (std::int32_t k = 0; k < terms; ++k) {
        const phasekit::CosSin w = phasekit::root_of_unity(k, n);
        p.roots[2 * k] = w.cos;
        p.roots[2 * k + 1] = w.sin;
    }
    std::vector<double> spectrum(2 * static_cast<std::size_t>(terms)), c(spectrum.size());
    previous_real_forward(p, x.data(), spectrum.data());
    for (std::int32_t k = 0; k < terms; ++k) {
        const double re = spectrum[2 * k], im = spectrum[2 * k + 1];
        // Packs the magnitudes into the front of the same array. Slot k is written after slots 2k
        // and 2k + 1 are read, so no unread term is overwritten.
        spectrum[k] = std::sqrt(re * re + im * im);
    }
    std::vector<double> sorted = x, values(static_cast<std::size_t>(n));
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::int32_t> order(static_cast<std::size_t>(n)), previous(order.size());
    // Ties go to the lower index, so no two positions compare equal and the sorted order is
    // unique. That lets insertion and std::sort be exchanged without changing the result. `values`
    // is captured by reference, so each pass compares its current contents.
    const auto before = [&values](std::int32_t a, std::int32_t b) {
        return values[a] < values[b] || (values[a] == values[b] && a < b);
    };
    std::vector<double> out = x;
    CounterRandom random(kSeed, 0);
    // A Fisher-Yates shuffle: position i swaps with a position from 0 to i, so the start is a
    // permutation of x.
    for (std::int32_t i = n - 1; i > 0; --i) {
        const auto j = static_cast<std::int32_t>(random.next_below(static_cast<std::uint64_t>(i) + 1));
        std::swap(out[i], out[j]);
    }
    std::int32_t done = 0;
    while (done < phasekit::kDefaultIterationCap) {
        previous_real_forward(p, out.data(), c.data());
        for (std::int32_t k = 0; k < terms; ++k) {
            const double re = c[2 * k], im = c[2 * k + 1];
            const double magnitude = std::sqrt(re * re + im * im);
            // A zero term has no phase to keep, and dividing by its magnitude would give NaN; it
            // receives the target amplitude with phase zero instead.
            if (magnitude > 0.0) {
                const double factor = spectrum[k] / magnitude;
                c[2 * k] = re * factor;
                c[2 * k + 1] = im * factor;
            } else {
                c[2 * k] = spectrum[k];
                c[2 * k + 1] = 0.0;
            }
        }
        previous_real_inverse(p, c.data(), values.data());
        // The first pass has no earlier order to start from, so it sorts from scratch.
        if (done == 0) {
            for (std::int32_t i = 0; i < n; ++i) order[i] = i;
            std::sort(order.begin(), order.end(), before);
        } else {
            order = previous;
            // Limits insertion to 8n shifts, 8 million for n = 10^6, because its cost grows
            // quadratically when the order has changed a lot.
            std::int64_t budget = 8 * static_cast<std::int64_t>(n);
            for (std::int32_t i = 1; i < n; ++i) {
                const std::int32_t moving = order[i];
                std::int32_t j = i;
                while (j > 0 && before(moving, order[j - 1])) {
                    order[j] = order[j - 1];
                    --j;
                }
                order[j] = moving;
                budget -= i - j;
                // The moving index is already back in place, so `order` is still a complete
                // permutation and the full sort can take over midway.
                if (budget < 0) {
                    std::sort(order.begin(), order.end(), before);
                    break;
                }
            }
        }
        // The position with the i-th smallest value gets the i-th smallest value of x. With values
        // (0.3, -1, 2) and sorted (5, 6, 7), order is (1, 0, 2) and out becomes (6, 5, 7).
        for (std::int32_t i = 0; i < n; ++i) out[order[i]] = sorted[i];
        ++done;
        // Equal orders give an equal series, so further passes would change nothing. The first
        // pass is excluded because `previous` holds no order yet.
        if (done > 1 && order == previous) break;
        std::swap(order, previous);
    }
    phasekit::fft_order_plan_destroy(p.complex);
    *iterations = done;
    return out;
}

std::vector<double> fast_iaaft(const std::vector<double>& x, std::int32_t* iterations) {
    std::vector<double> out(x.size());
    phasekit::make_surrogates(out.data(), iterations, x.data(), static_cast<std::int32_t>(x.size()),
                              phasekit::SurrogateKind::iaaft, kSeed, 0, 1);
    return out;
}

std::int32_t kept_iterations = 0;

void BM_IaaftPrevious(benchmark::State& state) {
    // Makes the series before timing starts; otherwise the first iteration would include its
    // generation.
    kept_series();
    for (auto _ : state) {
        std::int32_t iterations = 0;
        phasekit::bench::kept_results()["previous iaaft"] = previous_iaaft(kept_series(), &iterations);
    }
}
BENCHMARK(BM_IaaftPrevious)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Iaaft(benchmark::State& state) {
    kept_series();
    for (auto _ : state) {
        // Each iteration overwrites the same entry, which main later compares with "previous
        // iaaft".
        phasekit::bench::kept_results()["iaaft"] = fast_iaaft(kept_series(), &kept_iterations);
    }
    state.counters["iterations"] = kept_iterations;
}
BENCHMARK(BM_Iaaft)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The transform alone: forward then inverse of n complex values. ---

std::vector<double> transform_input(std::int32_t n) {
    CounterRandom random(3, 0);
    std::vector<double> a(2 * static_cast<std::size_t>(n));
    for (double& v : a) v = phasekit::next_gaussian(random);
    return a;
}

void scale_back(std::vector<double>& a, std::int32_t n) {
    // A forward and inverse pair multiplies the values by n. Unscaled, n = 10^5 would gain five
    // decimal digits of magnitude per iteration and overflow a double after about 60. Callers
    // pause the clock around this.
    const double inverse_length = 1.0 / n;
    for (double& v : a) v *= inverse_length;
}

void BM_FftPrevious(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<double> a = transform_input(n);
    phasekit::FftOrderPlan* plan = phasekit::fft_order_plan_create(n);
    for (auto _ : state) {
        phasekit::fft_order_transform(plan, a.data(), -1);
        phasekit::fft_order_transform(plan, a.data(), +1);
        state.PauseTiming();
        scale_back(a, n);
        state.ResumeTiming();
    }
    phasekit::fft_order_plan_destroy(plan);
}

void BM_Fft(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto path = static_cast<phasekit::FftPath>(state.range(1));
    // Leaving before the loop also avoids creating a plan for this path. RecordingReporter drops
    // the failed run, so main prints no ratio for it.
    if (!phasekit::fft_path_available(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    std::vector<double> a = transform_input(n);
    phasekit::FftPlan* plan = phasekit::fft_plan_create_on(n, path);
    for (auto _ : state) {
        phasekit::fft_forward(plan, a.data());
        phasekit::fft_inverse(plan, a.data());
        state.PauseTiming();
        scale_back(a, n);
        state.ResumeTiming();
    }
    phasekit::fft_plan_destroy(plan);
}

constexpr int kScalar = static_cast<int>(phasekit::FftPath::scalar);
constexpr int kVector128 = static_cast<int>(phasekit::FftPath::vector128);
constexpr int kAvx2 = static_cast<int>(phasekit::FftPath::avx2);

BENCHMARK(BM_FftPrevious)->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->MinTime(0.5);
// Six runs, length first and path second; main builds names such as "BM_Fft/100000/2" in that
// order.
BENCHMARK(BM_Fft)
    ->Unit(benchmark::kMillisecond)
    ->ArgsProduct({{100000, 1000000}, {kScalar, kVector128, kAvx2}})
    ->MinTime(0.5);

// Whether the fast transform on `path` gives the previous one's bits, forward
// and inverse, on the benchmarks' input of n values.
bool fft_same_bits(std::int32_t n, phasekit::FftPath path) {
    if (!phasekit::fft_path_available(path)) return true;
    std::vector<double> a = transform_input(n), b = a;
    phasekit::FftOrderPlan* previous = phasekit::fft_order_plan_create(n);
    phasekit::FftPlan* plan = phasekit::fft_plan_create_on(n, path);
    phasekit::fft_order_transform(previous, a.data(), -1);
    phasekit::fft_forward(plan, b.data());
    bool same = phasekit::bench::same_bits(a, b);
    phasekit::fft_order_transform(previous, a.data(), +1);
    // Each inverse continues from its own forward output, without scaling, so both directions are
    // compared on raw bits.
    phasekit::fft_inverse(plan, b.data());
    same = same && phasekit::bench::same_bits(a, b);
    phasekit::fft_order_plan_destroy(previous);
    phasekit::fft_plan_destroy(plan);
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    return phasekit::bench::run_benchmarks(argc, argv, [](std::map<std::string, double>& seconds) {
        // Indexed by the FftPath value, so the labels must stay in the order of the enumerators.
        const char* names[] = {"one at a time", "128-bit", "AVX2"};
        for (std::int32_t n : {100000, 1000000}) {
            const std::string previous = phasekit::bench::formatted("BM_FftPrevious/%d", n);
            for (int path : {kScalar, kVector128, kAvx2}) {
                const std::string fast = phasekit::bench::formatted("BM_Fft/%d/%d", n, path);
                phasekit::bench::print_plain_over_fast(
                    seconds, previous.c_str(), fast.c_str(),
                    phasekit::bench::formatted("FFT of %d complex values (forward and inverse), %s",
                                               n, names[path]),
                    [n, path] { return fft_same_bits(n, static_cast<phasekit::FftPath>(path)); });
            }
        }
        const auto fast = seconds.find("BM_Iaaft");
        // A filter may have left this benchmark out; kept_iterations would then still be 0 and the
        // division below meaningless.
        if (fast != seconds.end()) {
            std::printf("one IAAFT surrogate of N = %d on one core: %.2f s (%d iterations, %.1f ms each)\n",
                        kSurrogateLength, fast->second, kept_iterations,
                        1e3 * fast->second / kept_iterations);
        }
        phasekit::bench::print_plain_over_fast(seconds, "BM_IaaftPrevious", "BM_Iaaft",
                                               "one IAAFT surrogate of N = 10^6, previous / now", [] {
            // Asked only when both times are recorded, so both entries have been filled by then.
            auto& kept = phasekit::bench::kept_results();
            return phasekit::bench::same_bits(kept["previous iaaft"], kept["iaaft"]);
        });
    });
}

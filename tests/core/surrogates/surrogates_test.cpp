/*
 * Checks the surrogate generators and the kernels beneath them (random words, transforms, rank
 * order, magnitudes, statistics, rank test) against written-out values or slower definitions,
 * mostly to the last bit and otherwise within an error bound. Inputs come from fixed seeds, so a
 * failure repeats. The surrogate tests go through surrogate_set, which wraps make_surrogates, with
 * ar1 supplying series and periodogram measuring what was kept. Two pieces of state outlive a
 * call: the count of outstanding work blocks, which must be back at zero once plans are destroyed,
 * and the poll handler, which the progress test sets and must clear.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "exact.h"
#include "fft/fft.h"
#include "random/counter_random.h"
#include "random/deviates.h"
#include "random_draws.h"
#include "surrogates/discriminating_statistics.h"
#include "surrogates/magnitudes.h"
#include "surrogates/rank_order.h"
#include "surrogates/rank_test.h"
#include "surrogates/surrogates.h"

namespace phasekit {
namespace {

using testing::SameBits;

// Words written out from the documented formula by an independent
// implementation.
TEST(CounterRandom, WordsAreTheDocumentedSplitMixOfSeedStreamAndCounter) {
    struct Case {
        std::uint64_t seed, stream, words[3];
    } cases[] = {
        {0, 0, {0x568a9b0b1a2c05ecULL, 0x44e5b8b147ef718bULL, 0x458563ab55521133ULL}},
        {42, 7, {0xdeb745320506897aULL, 0xab8922ad642bda36ULL, 0x55df53e1604e823aULL}},
    };
    for (const Case& c : cases) {
        CounterRandom random(c.seed, c.stream);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(random.next_word(), c.words[k]) << c.seed;
        // A fresh generator asked directly for word 2 must give what the third call of next_word
        // gave, so counters start at 0 and random access agrees with reading in sequence.
        EXPECT_EQ(CounterRandom(c.seed, c.stream).word_at(2), c.words[2]);
    }
}

// Makes surrogates first up to but not including end and returns them end to end: surrogate k
// starts at (k - first) * n. The iteration counts are copied out only if asked for. Each call also
// checks that the generator gave back all its work memory, so every test built on this helper
// covers that too.
std::vector<double> surrogate_set(const std::vector<double>& x, SurrogateKind kind,
                                  std::uint64_t seed, std::int32_t first, std::int32_t end,
                                  std::vector<std::int32_t>* iterations = nullptr) {
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    std::vector<double> out(static_cast<std::size_t>(n) * (end - first));
    std::vector<std::int32_t> counts(end - first);
    make_surrogates(out.data(), counts.data(), x.data(), n, kind, seed, first, end);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    if (iterations) *iterations = counts;
    return out;
}

TEST(Surrogates, ShuffleIsFisherYatesOverLemireDraws) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7};
    // Streams 0 and 3 of seed 1, from the independent implementation.
    const std::vector<double> s = surrogate_set(x, SurrogateKind::shuffle, 1, 0, 4);
    // Each surrogate is 8 values long, so surrogate 0 is the first 8 entries and surrogate 3
    // starts at 3 * 8 = 24 and runs to the end. The values equal their original positions, which
    // makes the expected lists the permutations themselves.
    EXPECT_TRUE(SameBits(std::vector<double>(s.begin(), s.begin() + 8), {3, 6, 7, 1, 0, 5, 2, 4}));
    EXPECT_TRUE(SameBits(std::vector<double>(s.begin() + 24, s.end()), {0, 5, 4, 3, 7, 6, 2, 1}));
}

// First-order autoregression started from v = 0, so the first sample is the first deviate and
// there is no run-in to a stationary state. The same arguments give the same series. Surrogates
// draw from the stream of their own index, which stays below 10 in these tests, so stream 1000
// keeps the data's noise apart from theirs even when the seeds are equal.
std::vector<double> ar1(std::int32_t n, double a, std::uint64_t seed) {
    CounterRandom random(seed, 1000);
    std::vector<double> x(n);
    double v = 0.0;
    for (std::int32_t i = 0; i < n; ++i) x[i] = v = a * v + next_gaussian(random);
    return x;
}

// Surrogate k is the same bits made alone, in any part, of any kind.
TEST(Surrogates, EachSurrogateDependsOnlyOnSeedAndIndex) {
    const std::vector<double> x = ar1(97, 0.9, 5);
    for (std::int32_t kind = 0; kind < kSurrogateKinds; ++kind) {
        const auto k = static_cast<SurrogateKind>(kind);
        const std::vector<double> whole = surrogate_set(x, k, 9, 0, 5);
        // Holds surrogates 3 and 4 only. In the whole set of five they start at 3 * 97 = 291, so
        // equal bits there show that no generator state is carried over from surrogates 0 to 2.
        const std::vector<double> part = surrogate_set(x, k, 9, 3, 5);
        EXPECT_TRUE(SameBits(part, std::vector<double>(whole.begin() + 3 * 97, whole.end())))
            << surrogate_kind_name(k);
        // The opposite check: without it, a generator that ignored its seed would pass the
        // comparison above.
        EXPECT_FALSE(SameBits(surrogate_set(x, k, 10, 3, 5), part)) << surrogate_kind_name(k);
    }
}

// The progress the host is told is the share of the surrogates finished,
// polled while each iterates: never ahead of the work, whatever the
// iterations an IAAFT surrogate turns out to need; over a span when the
// surrogates are part of a larger call.
TEST(Surrogates, ReportTheShareOfSurrogatesFinished) {
    struct Log {
        std::vector<double> progress;
        // Static so that it can be handed over as a plain function pointer; the Log to append to
        // comes back through the context argument.
        static bool record(void* context, double p) {
            static_cast<Log*>(context)->progress.push_back(p);
            return false;
        }
    };
    const std::int32_t n = 30000;
    const std::vector<double> x = ar1(n, 0.9, 2);
    for (const ProgressSpan span : {ProgressSpan{}, ProgressSpan{0.5, 0.25}}) {
        Log log;
        std::vector<double> out(static_cast<std::size_t>(n) * 4);
        std::vector<std::int32_t> iterations(4);
        // The handler stays installed beyond this statement and holds a pointer to the local log.
        // It has to be cleared before the loop body ends, or a later poll would write into a
        // destroyed object.
        set_poll_handler(&Log::record, &log);
        // The range is 6 to 10 rather than 0 to 4, so the expected shares hold only if progress is
        // counted from the first surrogate of the call and not from the surrogate's index.
        make_surrogates(out.data(), iterations.data(), x.data(), n, SurrogateKind::iaaft, 3, 6, 10,
                        kDefaultIterationCap, span);
        set_poll_handler(nullptr, nullptr);
        // Polls within every surrogate: more than one iteration each.
        for (std::int32_t done : iterations) ASSERT_GT(done, 2);
        std::vector<double> shares;
        // While surrogate k of the four is being made, k are finished. For the span {0.5, 0.25}
        // the shares are 0.5, 0.5625, 0.625 and 0.6875; the end of the span, 0.75, is not
        // expected, since no poll should come after the last surrogate is done.
        for (std::int32_t k = 0; k < 4; ++k) shares.push_back(span.from + span.width * k / 4.0);
        std::vector<double> seen = log.progress;
        // std::unique drops only neighbouring repeats. Many polls within one surrogate collapse to
        // one entry, while progress that went back to an earlier share would leave an extra entry
        // and fail the comparison.
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen, shares);
    }
}

// Squared moduli of all n terms, taken from the defining sum and not from the fast transform, so a
// fault in the latter cannot hide itself here. The series goes into the real slots of interleaved
// (real, imaginary) pairs, with the imaginary slots left at zero. Nothing is normalised, because
// callers compare only with the total of another periodogram of the same length.
std::vector<double> periodogram(const std::vector<double>& x) {
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    std::vector<double> c(2 * n), out(2 * n), p(n);
    for (std::int32_t j = 0; j < n; ++j) c[2 * j] = x[j];
    dft_definition(out.data(), c.data(), n, -1);
    for (std::int32_t k = 0; k < n; ++k) p[k] = out[2 * k] * out[2 * k] + out[2 * k + 1] * out[2 * k + 1];
    return p;
}

// Shuffle, AAFT and IAAFT keep the values exactly; phase keeps the
// periodogram to rounding and IAAFT approaches it (lengths with a prime
// factor above the direct radices included).
TEST(Surrogates, KeepTheValuesOrTheSpectrumTheyPromise) {
    for (std::int32_t n : {2, 3, 64, 101, 210, 257, 1009}) {
        std::vector<double> x = ar1(n, 0.9, n);
        // A static monotone transform of the shorter ones.
        if (n < 1000) {
            for (double& v : x) v = v * v * v;
        }
        std::vector<double> sorted = x;
        std::sort(sorted.begin(), sorted.end());
        const std::vector<double> px = periodogram(x);
        double total = 0.0;
        for (double v : px) total += v;
        for (std::int32_t kind = 0; kind < kSurrogateKinds; ++kind) {
            const auto k = static_cast<SurrogateKind>(kind);
            std::vector<std::int32_t> iterations;
            const std::vector<double> s = surrogate_set(x, k, 3, 0, 1, &iterations);
            const std::vector<double> ps = periodogram(s);
            double gap = 0.0;
            for (std::int32_t j = 0; j < n; ++j) gap += std::fabs(ps[j] - px[j]);
            if (k == SurrogateKind::phase) {
                // A phase surrogate has new values by construction, so the comparison of sorted
                // values below does not apply to it and the loop moves on.
                EXPECT_LT(gap, 1e-12 * total) << n;
                continue;
            }
            // Equal sorted copies mean the same values with the same multiplicities, whatever
            // order the surrogate put them in.
            std::vector<double> values = s;
            std::sort(values.begin(), values.end());
            EXPECT_TRUE(SameBits(values, sorted)) << n << " " << surrogate_kind_name(k);
            if (k == SurrogateKind::iaaft) {
                // Strictly below the cap, so the iteration ended by its own stopping rule and was
                // not cut short.
                EXPECT_LT(iterations[0], kDefaultIterationCap) << n;
                // On the Gaussian series the periodogram is kept within 5 %
                // of its total in the L1 distance; the cube's heavy tails
                // cost more, its values being kept exactly instead.
                if (n >= 1000) {
                    EXPECT_LT(gap, 0.05 * total) << n << " gap " << gap / total;
                }
            }
        }
    }
}

TEST(Fft, MatchesTheDefinitionOnRandomSeriesOfAnyLength) {
    testing::RandomDraws draws(23);
    for (int trial = 0; trial < 60; ++trial) {
        const std::int32_t n = trial < 40 ? trial + 1 : draws.uniform(41, 700);
        std::vector<double> a(2 * n), expected(2 * n), back(2 * n);
        double norm = 0.0;
        for (double& v : a) {
            v = draws.unit() - 0.5;
            norm += v * v;
        }
        dft_definition(expected.data(), a.data(), n, -1);
        FftPlan* plan = fft_plan_create(n);
        std::vector<double> b = a;
        fft_forward(plan, b.data());
        double worst = 0.0;
        for (std::int32_t j = 0; j < 2 * n; ++j) worst = std::max(worst, std::fabs(b[j] - expected[j]));
        // The squared output terms sum to n * norm, so sqrt(norm * n) is the size of the whole
        // spectrum and the logarithm allows for rounding growing with the number of stages. The
        // added 1e-300 keeps the bound above zero, since the comparison is strict.
        EXPECT_LT(worst, 1e-14 * std::sqrt(norm * n) * std::log2(n + 1.0) + 1e-300) << n;
        std::vector<double> c = b;
        fft_inverse(plan, c.data());
        // Both inverses start from the same computed b, so the forward error does not enter. The
        // reference is the plain sum with sign +1, which means fft_inverse does not divide by n.
        // That is why the bound below scales with sqrt(norm) * n.
        dft_definition(back.data(), b.data(), n, +1);
        worst = 0.0;
        for (std::int32_t j = 0; j < 2 * n; ++j) worst = std::max(worst, std::fabs(c[j] - back[j]));
        EXPECT_LT(worst, 1e-13 * std::sqrt(norm) * n + 1e-300) << n;
        fft_plan_destroy(plan);
        EXPECT_EQ(work_blocks_outstanding(), 0u);
    }
}

// Every path of the fast transform gives the bits of the butterflies taken
// one at a time (fft_order_definition), forward and inverse, on lengths of
// every kind: each radix, the leaves alone, blocks shorter than a vector,
// the summed radices and Bluestein's chirp; zeros of both signs and
// subnormal values among the samples.
TEST(Fft, EveryPathGivesTheOrderDefinitionsBits) {
    testing::RandomDraws draws(31);
    std::vector<std::int32_t> lengths;
    for (std::int32_t n = 1; n <= 130; ++n) lengths.push_back(n);
    for (int trial = 0; trial < 40; ++trial) lengths.push_back(draws.uniform(131, 6000));
    // The products are 20000, 4004, 7192, 4006 and 2187. They put long runs of radix 5 and radix
    // 3, mixed small primes, and prime factors of 29, 31, 1009 and 2003 in the list whatever the
    // random lengths turn out to be.
    for (std::int32_t n : {4096, 3125, 6250, 4 * 4 * 2 * 5 * 5 * 5 * 5, 7 * 11 * 13 * 4,
                           29 * 31 * 8, 1009, 2 * 2003, 3 * 3 * 3 * 3 * 3 * 3 * 3})
        lengths.push_back(n);
    for (std::int32_t n : lengths) {
        std::vector<double> a(2 * static_cast<std::size_t>(n));
        for (double& v : a) {
            const int kind = draws.uniform(0, 15);
            // One sample in 16 each is +0, -0 or subnormal (anything under 2^-1022). A path that
            // reordered additions, changed the sign of a zero or flushed subnormals to zero would
            // show here in the bits.
            v = kind == 0 ? 0.0 : kind == 1 ? -0.0 : kind == 2 ? 0x1p-1060 * draws.unit()
                                                                : draws.unit() - 0.5;
        }
        for (int sign : {-1, +1}) {
            std::vector<double> expected = a;
            fft_order_definition(expected.data(), n, sign);
            for (FftPath path : {FftPath::scalar, FftPath::vector128, FftPath::avx2}) {
                // A path the machine cannot run is skipped without a failure, so a pass covers
                // only the paths available where the test ran.
                if (!fft_path_available(path)) continue;
                FftPlan* plan = fft_plan_create_on(n, path);
                std::vector<double> b = a;
                if (sign < 0) {
                    fft_forward(plan, b.data());
                } else {
                    fft_inverse(plan, b.data());
                }
                fft_plan_destroy(plan);
                EXPECT_TRUE(SameBits(b, expected))
                    << "n " << n << " sign " << sign << " path " << static_cast<int>(path);
            }
        }
    }
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

// The rank order by keys (radix sort from scratch, insertion from a guess
// near it or far from it) is the comparison sort of (value, then index):
// ties among repeated values, -0 against +0, negative and subnormal values,
// infinities.
TEST(RankOrder, KeysSortAsTheValuesThenTheIndices) {
    testing::RandomDraws draws(37);
    const double specials[] = {0.0, -0.0, 0x1p-1070, -0x1p-1070, 1.5, -1.5,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
    for (int trial = 0; trial < 60; ++trial) {
        const std::int32_t n = trial < 10 ? trial + 1 : draws.uniform(11, 3000);
        std::vector<double> v(n);
        for (double& x : v) {
            // A quarter of the values come from eight specials, which makes ties frequent; the
            // rest spread over some 120 binary exponents with both signs. NaN is left out because
            // the comparison below would then be no valid ordering for std::sort.
            x = draws.uniform(0, 3) == 0 ? specials[draws.uniform(0, 7)]
                                         : std::ldexp(draws.unit() - 0.5, draws.uniform(-60, 60));
        }
        std::vector<std::int32_t> expected(n);
        for (std::int32_t i = 0; i < n; ++i) expected[i] = i;
        // The two zeros compare equal here and fall back to the index: {0.0, -0.0} must give the
        // order {0, 1}. Keys made from the raw bits alone would tell the zeros apart and could
        // swap them.
        std::sort(expected.begin(), expected.end(), [&v](std::int32_t a, std::int32_t b) {
            return v[a] < v[b] || (v[a] == v[b] && a < b);
        });
        std::vector<RankKey> pairs(n), spare(n);
        std::vector<std::uint64_t> keys(n);
        const RankWork work{keys.data(), pairs.data(), spare.data()};
        std::vector<std::int32_t> order(n), changed(n);
        rank_order(order.data(), v.data(), n, work);
        EXPECT_EQ(order, expected) << n;
        // A guess a few swaps of neighbours away, and one shuffled far
        // enough to give insertion up. The ranks reported as changed hold
        // every rank whose index changed.
        std::vector<std::int32_t> near = expected, far = expected;
        // The test on n keeps a single value from asking for a draw from the empty range 0 to -1.
        for (int swaps = 0; swaps < n / 10 + 1 && n > 1; ++swaps) {
            const int i = draws.uniform(0, n - 2);
            std::swap(near[i], near[i + 1]);
        }
        std::shuffle(far.begin(), far.end(), draws.rng);
        for (const auto& guess : {near, far, expected}) {
            order = guess;
            // A negative result means the repair from the guess was given up. The order must still
            // be right, but changed then holds no intervals to read. Otherwise the result counts
            // the pairs in changed, each the first and last rank of an interval, both ends
            // included.
            const std::int32_t intervals = rank_order_from(order.data(), v.data(), n, work, changed.data());
            EXPECT_EQ(order, expected) << n;
            if (intervals < 0) continue;
            std::vector<bool> covered(n, false);
            for (std::int32_t t = 0; t < intervals; ++t) {
                if (t > 0) {
                    // Intervals must ascend with at least one rank between them: after one ending
                    // at rank 3 the next may start at 5, not at 4, where the two should have been
                    // merged.
                    EXPECT_GT(changed[2 * t], changed[2 * t - 1] + 1);
                }
                for (std::int32_t i = changed[2 * t]; i <= changed[2 * t + 1]; ++i) covered[i] = true;
            }
            for (std::int32_t i = 0; i < n; ++i) {
                // The check runs one way: every changed rank must be covered, but an interval may
                // also cover ranks that kept their index.
                if (guess[i] != expected[i]) {
                    EXPECT_TRUE(covered[i]) << n << " rank " << i;
                }
            }
            if (guess == expected) {
                EXPECT_EQ(intervals, 0);
            }
        }
    }
}

// The same for the real transform: its halves split from the packed
// transform on every path, forward and inverse, even and odd lengths.
TEST(Fft, RealTransformEveryPathGivesTheOrderDefinitionsBits) {
    testing::RandomDraws draws(43);
    std::vector<std::int32_t> lengths;
    for (std::int32_t n = 1; n <= 70; ++n) lengths.push_back(n);
    for (int trial = 0; trial < 30; ++trial) lengths.push_back(draws.uniform(71, 5000));
    for (std::int32_t n : lengths) {
        // A real series needs only the terms 0 to n / 2, the rest being conjugates: 3 terms for n
        // = 5, 4 for n = 6.
        const std::int32_t terms = n / 2 + 1;
        std::vector<double> x(n), spectrum(2 * static_cast<std::size_t>(terms));
        for (double& v : x) v = draws.uniform(0, 15) == 0 ? -0.0 : draws.unit() - 0.5;
        // The terms are drawn freely, so the imaginary part of term 0 is generally not zero as it
        // would be for a real series. The inverse has to treat such input exactly as its
        // definition does. Each run gets its own copy, since the inverse takes its input by a
        // mutable pointer.
        for (double& v : spectrum) v = draws.uniform(0, 15) == 0 ? 0.0 : draws.unit() - 0.5;
        std::vector<double> expected_X(spectrum.size()), expected_x(n), X_in = spectrum;
        real_fft_forward_order_definition(x.data(), expected_X.data(), n);
        real_fft_inverse_order_definition(X_in.data(), expected_x.data(), n);
        for (FftPath path : {FftPath::scalar, FftPath::vector128, FftPath::avx2}) {
            if (!fft_path_available(path)) continue;
            RealFftPlan* plan = real_fft_plan_create_on(n, path);
            std::vector<double> X(spectrum.size()), back(n), Y = spectrum;
            real_fft_forward(plan, x.data(), X.data());
            real_fft_inverse(plan, Y.data(), back.data());
            real_fft_plan_destroy(plan);
            EXPECT_TRUE(SameBits(X, expected_X)) << "n " << n << " path " << static_cast<int>(path);
            EXPECT_TRUE(SameBits(back, expected_x)) << "n " << n << " path " << static_cast<int>(path);
        }
    }
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

// The amplitude step's vectors give the bits of its one-at-a-time loop
// (zero terms, which take phase 0, and tails shorter than a vector
// included), and that loop its formula on written-out terms.
TEST(Magnitudes, EveryPathGivesTheTermByTermBits) {
    // 10 / 5 = 2 exactly; zero terms become (wanted, 0), -0 among them.
    std::vector<double> c = {3.0, -4.0, 0.0, 0.0, -0.0, 0.0};
    const std::vector<double> wanted = {10.0, 2.0, 3.0};
    impose_magnitudes_portable(c.data(), wanted.data(), 3);
    EXPECT_TRUE(SameBits(c, std::vector<double>{6.0, -8.0, 2.0, 0.0, 3.0, 0.0}));
    if (!impose_magnitudes_avx2_available()) return;
    testing::RandomDraws draws(41);
    for (int trial = 0; trial < 40; ++trial) {
        const std::int32_t terms = draws.uniform(1, 300);
        std::vector<double> spectrum(2 * static_cast<std::size_t>(terms)), goal(terms);
        // Each component is zero one time in six, so about one term in 36 is wholly zero and takes
        // the phase 0 branch, often beside ordinary terms in the same vector.
        for (double& v : spectrum) v = draws.uniform(0, 5) == 0 ? 0.0 : draws.unit() - 0.5;
        for (double& g : goal) g = draws.uniform(0, 7) == 0 ? 0.0 : 10.0 * draws.unit();
        std::vector<double> portable = spectrum, wide = spectrum;
        impose_magnitudes_portable(portable.data(), goal.data(), terms);
        impose_magnitudes_avx2(wide.data(), goal.data(), terms);
        EXPECT_TRUE(SameBits(wide, portable)) << terms;
    }
}

// The roots' bits are fixed by the documented polynomials (written out by
// an independent implementation of them).
TEST(Deviates, RootsOfUnityAreTheDocumentedPolynomialsBits) {
    // The bits are those of the kernel, not the correctly rounded values: the cosine for 1/3 is
    // one unit in the last place short of -0.5. A more accurate kernel would fail here, and would
    // change every result built on these roots.
    struct Case {
        std::int64_t k, n;
        double cos, sin;
    } cases[] = {
        {1, 5, 0x1.3c6ef372fe94fp-2, 0x1.e6f0e134454ffp-1},
        {2, 5, -0x1.9e3779b97f4a8p-1, 0x1.2cf2304755a5ep-1},
        {1, 3, -0x1.fffffffffffffp-2, 0x1.bb67ae8584cabp-1},
        {3, 7, -0x1.cd4bca9cb5c71p-1, 0x1.bc4c04d71abc1p-2},
        {999, 1000, 0x1.fffd69aa0b99dp-1, -0x1.9bc5a9d91f679p-8},
    };
    for (const Case& c : cases) {
        const CosSin w = root_of_unity(c.k, c.n);
        EXPECT_TRUE(SameBits(w.cos, c.cos)) << c.k << "/" << c.n;
        EXPECT_TRUE(SameBits(w.sin, c.sin)) << c.k << "/" << c.n;
    }
}

TEST(Fft, RealTransformMatchesTheDefinitionForEvenAndOddLengths) {
    testing::RandomDraws draws(29);
    for (int trial = 0; trial < 40; ++trial) {
        const std::int32_t n = trial < 20 ? trial + 1 : draws.uniform(21, 600);
        std::vector<double> x(n), c(2 * n, 0.0), expected(2 * n), X(n + 2), back(n);
        double norm = 0.0;
        for (std::int32_t j = 0; j < n; ++j) {
            x[j] = c[2 * j] = draws.unit() - 0.5;
            norm += x[j] * x[j];
        }
        dft_definition(expected.data(), c.data(), n, -1);
        RealFftPlan* plan = real_fft_plan_create(n);
        real_fft_forward(plan, x.data(), X.data());
        const double tolerance = 1e-14 * std::sqrt(norm * n) * std::log2(n + 1.0) + 1e-300;
        double worst = 0.0;
        for (std::int32_t j = 0; j < 2 * (n / 2 + 1); ++j) worst = std::max(worst, std::fabs(X[j] - expected[j]));
        EXPECT_LT(worst, tolerance) << n;
        real_fft_inverse(plan, X.data(), back.data());
        worst = 0.0;
        // The inverse leaves a factor n in, so the round trip is divided by n before it is
        // compared with the series.
        for (std::int32_t j = 0; j < n; ++j) worst = std::max(worst, std::fabs(back[j] / n - x[j]));
        EXPECT_LT(worst, tolerance) << n;
        real_fft_plan_destroy(plan);
        EXPECT_EQ(work_blocks_outstanding(), 0u);
    }
}

// The own kernels stay within a few ulp of the C library's.
TEST(Deviates, RootsOfUnityAndLogAreAccurate) {
    for (std::int64_t n : {1, 3, 5, 7, 8, 1000, 1048576, 999983}) {
        // Visits every k for small n and about a thousand for large ones: n = 1048576 gives a step
        // of 1 + 1051 = 1052, hence 997 roots.
        for (std::int64_t k = 0; k < n; k += 1 + n / 997) {
            const CosSin w = root_of_unity(k, n);
            const long double angle = 2.0L * 3.14159265358979323846264338L * k / n;
            EXPECT_NEAR(w.cos, static_cast<double>(std::cos(angle)), 3.4e-16) << k << "/" << n;
            EXPECT_NEAR(w.sin, static_cast<double>(std::sin(angle)), 3.4e-16) << k << "/" << n;
        }
    }
    // Starts among the subnormals and grows by a factor of 1.7 to near the largest double, about
    // 2700 points. The tolerance is relative to the logarithm.
    for (double v = 1e-310; v < 1e308; v *= 1.7) {
        EXPECT_NEAR(own_log(v), std::log(v), 4.5e-16 * std::fabs(std::log(v)) + 1e-300) << v;
    }
}

TEST(Statistics, TimeReversalAsymmetryOfASawtooth) {
    // The cubes of the differences sum to 6 * 1 - 2 * 27 = -48 and the squares to 6 * 1 + 2 * 9 =
    // 24. The statistic is the first over the second to the power 3/2, about -0.408; slow rises
    // with sudden falls make it negative.
    const std::vector<double> x = {0, 1, 2, 3, 0, 1, 2, 3, 0};
    // d = 1, 1, 1, -3, 1, 1, 1, -3: -48 / (24 sqrt(24)).
    EXPECT_TRUE(SameBits(time_reversal_asymmetry(x.data(), 9, 1), -0x1.a20bd700c2c3fp-2));
    // All differences are zero, so the quotient is 0 / 0 and the result must be NaN rather than 0.
    const std::vector<double> flat = {2, 2, 2};
    EXPECT_TRUE(std::isnan(time_reversal_asymmetry(flat.data(), 3, 1)));
}

TEST(Statistics, FastRoutinesGiveTheDefinitionsBits) {
    testing::RandomDraws draws(41);
    for (int trial = 0; trial < 40; ++trial) {
        const std::int32_t n = draws.uniform(8, 400);
        std::vector<double> x(n);
        const int levels = draws.uniform(0, 1) ? 4 : 0;  // repeated values make ties
        for (double& v : x) v = levels ? draws.uniform(0, levels) : draws.unit();
        const std::int32_t tau = draws.uniform(1, 3), m = draws.uniform(1, 4);
        const std::int32_t h = draws.uniform(1, 3), w = draws.uniform(0, 5);
        // The exclusion window w must leave some point to compare with, so shorter cases are
        // skipped. The same holds for the correlation sum below: n = 8, tau = 3, m = 4 gives 8 - 9
        // = -1 delay vectors.
        if (prediction_points(n, tau, m, h) > w) {
            EXPECT_TRUE(SameBits(prediction_error(x.data(), n, tau, m, w, h),
                                 prediction_error_definition(x.data(), n, tau, m, w, h)));
        }
        const double r = draws.unit() * 0.5;
        if (n - (m - 1) * tau > w) {
            EXPECT_TRUE(SameBits(correlation_sum_at(x.data(), n, tau, m, r, w),
                                 correlation_sum_at_definition(x.data(), n, tau, m, r, w)));
        }
        EXPECT_EQ(work_blocks_outstanding(), 0u);
    }
}

// The expected p is two-sided: twice the smaller of (1 + surrogates at or below the data) and (1 +
// surrogates at or above it), over n + 1, capped at 1. Data 0 among 39 gives 2 * 1 / 40 = 0.05,
// which still rejects. Data 1 ties with one surrogate and gives 2 * 2 / 40 = 0.1. Data 20 gives 42
// / 40, capped to 1. With 38 surrogates the least p is 2 / 39, just above 0.05.
TEST(RankTest, RejectsOnlyAnExtremeDataStatistic) {
    std::vector<double> T(39);
    for (int k = 0; k < 39; ++k) T[k] = k + 1;  // 1 ... 39
    struct Case {
        double data;
        std::int32_t n;
        double p;
        bool rejected;
    } cases[] = {
        {0.0, 39, 0.05, true},     // below every surrogate
        {40.0, 39, 0.05, true},    // above every one
        {1.0, 39, 0.1, false},     // a tie with the smallest counts against
        {20.0, 39, 1.0, false},
        {0.0, 19, 0.1, false},     // 19 surrogates cannot reject at 5 %
        {40.0, 38, 2.0 / 39.0, false},
    };
    for (const Case& c : cases) {
        const RankTest t = rank_test(c.data, T.data(), c.n);
        EXPECT_TRUE(SameBits(t.p, c.p)) << c.data << " " << c.n;
        EXPECT_EQ(t.rejected, c.rejected) << c.data << " " << c.n;
        EXPECT_STREQ(t.verdict, c.rejected ? "nonlinear structure detected at the 5 % level"
                                           : "consistent with a linear Gaussian process, possibly "
                                             "measured through a static monotone function");
    }
    // One undefined surrogate statistic is enough to make p undefined, even though the data value
    // lies below all the others. An undefined test must not count as a rejection.
    T[5] = std::numeric_limits<double>::quiet_NaN();
    const RankTest undefined = rank_test(0.0, T.data(), 39);
    EXPECT_TRUE(std::isnan(undefined.p));
    EXPECT_FALSE(undefined.rejected);
}

TEST(RankTest, CaveatsFlagEndMismatchAndDrift) {
    // The ramp ends 199 above its start and its mean climbs throughout. The wave holds exactly
    // four periods of 50, so its last sample (about -0.125) leads back into the first (0), and
    // both halves have the same mean.
    std::vector<double> ramp(200), wave(200);
    for (int i = 0; i < 200; ++i) {
        ramp[i] = i;
        wave[i] = std::sin(2.0 * 3.14159265358979323846 * i / 50.0);
    }
    const SurrogateCaveats r = surrogate_caveats(ramp.data(), 200);
    EXPECT_TRUE(r.end_mismatch);
    EXPECT_TRUE(r.non_stationary);
    const SurrogateCaveats w = surrogate_caveats(wave.data(), 200);
    EXPECT_FALSE(w.end_mismatch);
    EXPECT_FALSE(w.non_stationary);
    char text[512];
    // The return value says whether there is a caveat to write, so the buffer, which is not
    // initialised, is to be read only after true.
    EXPECT_FALSE(end_mismatch_text(w, text, sizeof text));
    EXPECT_TRUE(end_mismatch_text(r, text, sizeof text));
}

}  // namespace
}  // namespace phasekit

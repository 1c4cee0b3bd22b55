/*
 * Checks an entropy estimate that follows pairs of close delay vectors step by step until they
 * part, and turns the mean parting time into a rate. Small series with histograms counted by hand
 * fix the exact bits, the NaN results and the failure raised when a walk runs out of samples.
 * Random series then compare the plain routines with the fast ones, in values, failures and
 * messages. The later tests split the diagonals into parts, whose integer counts must be added
 * before they are finished into entries. Most calls are followed by a check that no work block
 * stays allocated, after a failure too.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "entropy/divergence_histogram.h"
#include "entropy/far_mask.h"
#include "entropy/ml_entropy.h"

namespace phasekit {
namespace {

using Routine = double (*)(const double*, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t, std::int32_t, std::int32_t);

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN equal a NaN of the same bits, neither
// of which the == of doubles does.
std::uint64_t bits(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The order of the fields is the order of the routines' parameters after the series and its
// length; the braced lists in the tables depend on it.
struct Args {
    std::int32_t fs, tau, m, bmax, w;
};

double call(Routine routine, const std::vector<double>& y, Args a) {
    const double K = routine(y.data(), static_cast<std::int32_t>(y.size()), a.fs, a.tau,
                             a.m, a.bmax, a.w);
    // This runs only when the routine returns. A call that throws leaves here before the check, so
    // tests that expect a failure call the routine directly and check for themselves.
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    return K;
}

// The message bytes, spelled out once more independently of the header.
const std::string kReserveMessage = {
    '\x0a', '\xb4', '\xed', '\xce', '\xf3', '\x3a', '\x20', '\x62', '\x6d', '\x61', '\x78',
    '\x20', '\xc8', '\xa1', '\xd6', '\xb5', '\xcc', '\xab', '\xd0', '\xa1', '\x21', '\x0a'};

TEST(MlEntropyMessage, IsTheGbkTextWithItsLineFeeds) {
    // The text has 22 bytes, and the array holds one more for the terminating zero.
    EXPECT_EQ(sizeof ml_entropy_reserve_message, 23u);
    EXPECT_EQ(std::string(ml_entropy_reserve_message), kReserveMessage);
}

// The parameter is the routine itself, so each hand-made case runs against both the plain scan and
// the fast one.
class MlEntropy : public ::testing::TestWithParam<Routine> {};

struct Finite {
    const char* what;
    std::vector<double> y;
    Args args;
    double expected;
};

// The expected values follow from K = -(fs / tau) * ln(t) with t = 1 - 1 / b, where b is the mean
// parting time over the histogram. In the first case b = (1 * 2 + 2 * 1) / 3 = 4/3 and t = 1/4, so
// K = 10 * ln 4, about 13.86. In the second t = 4/7 and K is about 5.60. When b = 1, t is 0 and
// the logarithm makes K infinite.
TEST_P(MlEntropy, HandCountedHistogramsGiveTheirExactBits) {
    const std::vector<Finite> table = {
        // y = 0 0 0 1 2 3: mean 1, r = 1; m = 1, w = 2, bmax = 1 (L = 5).
        // (0,2) walks |y1-y3| = 1 (equal to r: goes on), |y2-y4| = 2: time 2.
        // (0,3) and (1,3) are close at difference exactly 1 and part at
        // step 1. The rest differ by 2. h = (2, 1): b = 4/3, t = 1/4.
        {"ties at r", {0, 0, 0, 1, 2, 3}, {100, 10, 1, 1, 2}, 0x1.bb9d3beb8c86bp+3},
        // Seven zeros then 1: r = 0.21875; m = 2, w = 1, bmax = 1 (L = 6).
        // Every pair p < q < 6 is close and parts when q + 1 + k reaches 7,
        // at time 6 - q, so h = (5, 4, 3, 2, 1): b = 35/15, t = 4/7.
        {"two coordinates", {0, 0, 0, 0, 0, 0, 0, 1}, {100, 10, 2, 1, 1},
         0x1.66277360c5106p+2},
        // y = 0 0 0 0 1: m = 2, w = 2, bmax = 1: the one pair (0, 2) parts
        // at step 1, so b = 1, t = 0 and K = +Inf.
        {"every pair parts at once", {0, 0, 0, 0, 1}, {100, 10, 2, 1, 2}, kInf},
    };
    for (const Finite& c : table) {
        EXPECT_EQ(bits(call(GetParam(), c.y, c.args)), bits(c.expected)) << c.what;
    }
}

// The usable vectors number L = n - m + 1 - bmax, since the last bmax are kept as a reserve for
// the walks. For the ramp of six with m = 1, bmax = 6 gives L = 0, and bmax = 1 gives L = 5, where
// a window of 5 leaves no pair q - p >= 5. Without a close pair there is no mean parting time, and
// the result is NaN and not a failure.
TEST_P(MlEntropy, NoUsableOrCloseVectorGivesNan) {
    const std::vector<double> ramp = {0, 0, 0, 1, 2, 3};
    const struct {
        const char* what;
        std::vector<double> y;
        Args args;
    } table[] = {
        {"bmax = n - m + 1", ramp, {100, 10, 1, 6, 1}},
        {"bmax beyond n", ramp, {100, 10, 2, 100, 1}},
        {"window wider than the usable vectors", ramp, {100, 10, 1, 1, 5}},
        // NaN makes the mean and r NaN: no walk is taken, even for w = 0,
        // which would otherwise pair a vector with itself and fail.
        {"NaN in the data", {0, 1, kNaN, 3, 4, 5, 6}, {100, 10, 1, 1, 0}},
        {"infinity in the data", {0, 1, kInf, 3, 4, 5, 6}, {100, 10, 1, 1, 0}},
        {"m beyond n", ramp, {100, 10, 7, 0, 1}},
        {"empty series", {}, {100, 10, 1, 0, 1}},
        // Outside the domain: no pair is examined, nothing is read past y.
        {"m = 0", ramp, {100, 10, 0, 1, 1}},
        {"negative m", ramp, {100, 10, -4, 1, 1}},
        {"negative bmax", ramp, {100, 10, 1, -3, 1}},
        {"negative window", ramp, {100, 10, 1, 1, -2}},
    };
    for (const auto& c : table) {
        EXPECT_TRUE(std::isnan(call(GetParam(), c.y, c.args))) << c.what;
    }
}

TEST_P(MlEntropy, AWalkRunningOutOfDataFailsWithTheMessageAndLeaksNothing) {
    const struct {
        const char* what;
        std::vector<double> y;
        Args args;
    } table[] = {
        // r = 0 and every pair is close and never parts.
        {"constant series", {2, 2, 2, 2, 2, 2}, {100, 10, 2, 1, 1}},
        // w = 0 pairs each vector with itself.
        {"window 0", {0, 0, 0, 1, 2, 3}, {100, 10, 1, 1, 0}},
        // Without a reserve the close pair (4, 5) has no sample to step to.
        {"no reserve", {0, 0, 0, 1, 2, 3}, {100, 10, 1, 0, 1}},
    };
    for (const auto& c : table) {
        try {
            // The routine is called without the helper so that the check for work blocks below is
            // reached after the exception.
            GetParam()(c.y.data(), static_cast<std::int32_t>(c.y.size()), c.args.fs,
                       c.args.tau, c.args.m, c.args.bmax, c.args.w);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const CallFailed& failure) {
            EXPECT_EQ(failure.message, kReserveMessage) << c.what;
        }
        EXPECT_EQ(work_blocks_outstanding(), 0u) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndFast, MlEntropy,
                         ::testing::Values(&ml_entropy_definition, &ml_entropy),
                         [](const auto& info) { return info.index == 0 ? "Plain" : "Fast"; });

TEST(ThinSeries, KeepsEveryTauthSampleAndDropsTheTail) {
    const std::vector<double> s = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    ASSERT_EQ(thinned_length(10, 3), 3);
    // The fourth element lies beyond the thinned length and must keep its -1.
    std::vector<double> y(4, -1.0);
    thin_series(y.data(), s.data(), 10, 3);
    EXPECT_EQ(y, (std::vector<double>{10, 13, 16, -1.0}));
    // A step of 0 has to give length 0 and not a division by zero, and a step longer than the
    // series keeps no sample at all. The length is n / tau rounded down, so 10 samples thinned by
    // 3 lose index 9 although it is a multiple of 3.
    EXPECT_EQ(thinned_length(10, 0), 0);
    EXPECT_EQ(thinned_length(2, 3), 0);
}

TEST(MlEntropyOverDimensions, ThinsFirst) {
    // Thinned by 2, s gives 0 0 0 1 2 3, the tie case above.
    const std::vector<double> s = {0, 9, 0, 9, 0, 9, 1, 9, 2, 9, 3, 9, 5};
    const std::vector<std::int32_t> dims = {1, 2, 7};
    std::vector<double> out(4, -1.0);
    // Thirteen samples thinned by 2 leave 6, so the final 5 at index 12 is dropped. Dimension 7
    // exceeds those 6 samples and must give NaN without disturbing the two entries before it. The
    // fourth output is a guard, since only three dimensions are passed.
    ml_entropy_over_dimensions(out.data(), s.data(), 13, 100, 2, dims.data(), 3, 1, 2);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    const std::vector<double> y = {0, 0, 0, 1, 2, 3};
    EXPECT_EQ(bits(out[0]), bits(ml_entropy_definition(y.data(), 6, 100, 2, 1, 1, 2)));
    EXPECT_EQ(bits(out[1]), bits(ml_entropy_definition(y.data(), 6, 100, 2, 2, 1, 2)));
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_EQ(bits(out[3]), bits(-1.0));
}

TEST(MlEntropyOverDimensions, AnEmptyListWritesNothing) {
    const std::vector<double> s = {1, 2, 3};
    double out = -1.0;
    // With a count of 0 the null list must not be read.
    ml_entropy_over_dimensions(&out, s.data(), 3, 100, 1, nullptr, 0, 0, 1);
    EXPECT_EQ(bits(out), bits(-1.0));
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(MlEntropyOverDimensions, AFailureReleasesTheThinnedCopy) {
    // A constant series has r = 0 and no pair ever parts, so the first dimension already fails
    // while the thinned copy is still held.
    const std::vector<double> s(40, 1.5);
    const std::vector<std::int32_t> dims = {1, 2};
    std::vector<double> out(2);
    EXPECT_THROW(ml_entropy_over_dimensions(out.data(), s.data(), 40, 100, 2, dims.data(), 2,
                                            1, 1),
                 CallFailed);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

// Either the value's bits or the failure message, so that both outcomes of
// the two routines can be compared.
struct Outcome {
    bool failed;
    std::uint64_t value;
    std::string message;
};

Outcome outcome(Routine routine, const std::vector<double>& y, Args a) {
    // The value stays 0 when the routine fails, so two failing outcomes also compare equal in
    // value.
    Outcome o{false, 0, {}};
    try {
        o.value = bits(routine(y.data(), static_cast<std::int32_t>(y.size()), a.fs, a.tau,
                               a.m, a.bmax, a.w));
    } catch (const CallFailed& failure) {
        o.failed = true;
        o.message = failure.message;
    }
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    return o;
}

// Random series of several kinds: a few levels (many exact ties, also at
// r), smooth curves (long runs of close indices), noise, constant stretches,
// and now and then a NaN or an infinity.
std::vector<double> random_series(std::mt19937_64& rng, std::int32_t n) {
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> y(static_cast<std::size_t>(n));
    const int k = kind(rng);
    const double phase = unit(rng) * 6.0;
    const double speed = 0.05 + unit(rng);
    for (std::int32_t i = 0; i < n; ++i) {
        double v;
        switch (k) {
            case 0: v = static_cast<double>(rng() % 3); break;
            case 1: v = static_cast<double>(rng() % 5) * 0.25; break;
            case 2: v = std::sin(phase + speed * i) + 0.01 * unit(rng); break;
            case 3: v = unit(rng); break;
            // Blocks of four equal samples alternate with blocks of random levels from 0 to 3, one
            // of which is again 1.
            case 4: v = (i / 4) % 2 == 0 ? 1.0 : static_cast<double>(rng() % 4); break;
            default: v = std::sin(phase + speed * i) * std::cos(0.3 * speed * i); break;
        }
        y[static_cast<std::size_t>(i)] = v;
    }
    // The test for n > 0 comes first because an empty series has no index to draw, and the
    // remainder below would divide by zero.
    if (n > 0 && rng() % 12 == 0) {
        const double specials[] = {kNaN, kInf, -kInf};
        y[rng() % static_cast<std::uint64_t>(n)] = specials[rng() % 3];
    }
    return y;
}

TEST(MlEntropyFast, AgreesWithThePlainScanOnRandomSeries) {
    std::mt19937_64 rng(20240611);
    int failures = 0;
    int finite = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        // The first half of the trials stays below 24 samples, where reserves and windows often
        // leave few vectors or none; the second half goes up to 199. A length of 0 is possible in
        // both.
        const std::int32_t n = static_cast<std::int32_t>(rng() % (trial < 3000 ? 24 : 200));
        const std::vector<double> y = random_series(rng, n);
        Args a;
        a.fs = static_cast<std::int32_t>(rng() % 200) + 1;
        a.tau = static_cast<std::int32_t>(rng() % 12) + 1;
        a.m = static_cast<std::int32_t>(rng() % 7);  // 0 lies outside the domain
        // Adding 3 keeps the divisor positive for an empty series. The reserve can be 0, which
        // lets walks run off the end, and reaches n / 2 + 2, which for short series can exceed the
        // number of vectors.
        a.bmax = static_cast<std::int32_t>(rng() % (n / 2 + 3));
        a.w = static_cast<std::int32_t>(rng() % 6);
        const Outcome plain = outcome(&ml_entropy_definition, y, a);
        const Outcome fast = outcome(&ml_entropy, y, a);
        ASSERT_EQ(plain.failed, fast.failed) << "trial " << trial;
        EXPECT_EQ(plain.value, fast.value) << "trial " << trial;
        EXPECT_EQ(plain.message, fast.message) << "trial " << trial;
        failures += plain.failed;
        double K;
        std::memcpy(&K, &plain.value, sizeof K);
        // A failed outcome holds the bits of 0.0, which is finite, so failures have to be excluded
        // explicitly.
        finite += !plain.failed && std::isfinite(K);
    }
    // The draws must reach both outcomes often, or the comparison is idle.
    EXPECT_GT(failures, 300) << failures;
    EXPECT_GT(finite, 1000);
}

TEST(MlEntropyOverDimensionsFast, AgreesWithTheDefinition) {
    std::mt19937_64 rng(1994);
    int failures = 0;
    int partly_written = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const std::int32_t n_s = static_cast<std::int32_t>(rng() % 160);
        const std::vector<double> s = random_series(rng, n_s);
        const std::int32_t fs = static_cast<std::int32_t>(rng() % 200) + 1;
        const std::int32_t tau = static_cast<std::int32_t>(rng() % 3) + 1;
        const std::int32_t bmax = static_cast<std::int32_t>(rng() % 12);
        const std::int32_t w = static_cast<std::int32_t>(rng() % 5);
        std::vector<std::int32_t> dims(rng() % 5);
        // Dimensions run from -1 to 7 in any order and with repeats, so the list mixes entries
        // outside the domain with usable ones.
        for (std::int32_t& m : dims) m = static_cast<std::int32_t>(rng() % 9) - 1;

        std::vector<double> expected(dims.size(), -1.0);
        bool expected_failure = false;
        try {
            ml_entropy_over_dimensions_definition(expected.data(), s.data(), n_s, fs, tau,
                                                  dims.data(),
                                                  static_cast<std::int32_t>(dims.size()), bmax, w);
        } catch (const CallFailed&) {
            expected_failure = true;
        }
        EXPECT_EQ(work_blocks_outstanding(), 0u);

        std::vector<double> out(dims.size(), -1.0);
        bool failure = false;
        try {
            ml_entropy_over_dimensions(out.data(), s.data(), n_s, fs, tau, dims.data(),
                                       static_cast<std::int32_t>(dims.size()), bmax, w);
        } catch (const CallFailed& f) {
            failure = true;
            EXPECT_EQ(f.message, kReserveMessage);
        }
        EXPECT_EQ(work_blocks_outstanding(), 0u);
        ASSERT_EQ(failure, expected_failure) << "trial " << trial;
        // Entries are compared after a failure as well. Those finished before the failing
        // dimension must hold the same values, and those from it onwards must still hold -1 in
        // both arrays.
        for (std::size_t j = 0; j < dims.size(); ++j) {
            EXPECT_EQ(bits(out[j]), bits(expected[j])) << "trial " << trial << ", entry " << j;
        }

        // The diagonals in 1 to 7 uneven parts, their counts added, then
        // finished: the same entries and the same failure.
        const auto length = static_cast<std::size_t>(ml_entropy_count_length(n_s, tau));
        // The totals start at zero. The buffer for one part is not cleared between rounds, so the
        // sum is right only because each call writes its counts afresh and does not add to what is
        // there.
        std::vector<std::int64_t> counts(length), part(length);
        // The two ends make the parts cover all lags together, however the inner cuts fall.
        std::vector<std::int64_t> cuts = {0, kEveryLag};
        const int parts = static_cast<int>(rng() % 7) + 1;
        for (int p = 1; p < parts; ++p)
            cuts.push_back(static_cast<std::int64_t>(rng() % (n_s / tau + 2)));
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
            // Neighbouring parts share a bound, so a lag belongs to the part that begins with it;
            // counting it in both would double its runs. Neither the dimensions nor fs enter here,
            // so one set of counts serves the whole list when it is finished below.
            ml_entropy_run_counts(part.data(), s.data(), n_s, tau, bmax, w,
                                  LagRange{cuts[p], cuts[p + 1]});
            for (std::size_t i = 0; i < length; ++i) counts[i] += part[i];
        }
        std::vector<double> merged(dims.size(), -1.0);
        bool merged_failure = false;
        try {
            ml_entropy_from_run_counts(merged.data(), counts.data(), s.data(), n_s, fs, tau,
                                       dims.data(), static_cast<std::int32_t>(dims.size()), bmax,
                                       w);
        } catch (const CallFailed& f) {
            merged_failure = true;
            EXPECT_EQ(f.message, kReserveMessage);
        }
        EXPECT_EQ(work_blocks_outstanding(), 0u);
        ASSERT_EQ(merged_failure, expected_failure) << "trial " << trial << " in parts";
        for (std::size_t j = 0; j < dims.size(); ++j) {
            EXPECT_EQ(bits(merged[j]), bits(expected[j]))
                << "trial " << trial << ", entry " << j << " in " << parts << " parts";
        }
        failures += failure;
        // Counts failures that came after the first entry was already written, the case in which
        // the order of the dimensions matters.
        partly_written += failure && !dims.empty() && bits(out[0]) != bits(-1.0);
    }
    EXPECT_GT(failures, 100) << failures;
    EXPECT_GT(partly_written, 10) << partly_written;
}

TEST(FarMask, EveryVariantMarksExactlyTheDifferencesAboveR) {
    std::mt19937_64 rng(7);
    const double values[] = {0.0, 0.5, 1.0, 1.5, -0.5, kNaN, kInf, -kInf, 0.25, -0.0};
    for (int trial = 0; trial < 300; ++trial) {
        const std::int64_t count = static_cast<std::int64_t>(rng() % 300);
        std::vector<double> a(static_cast<std::size_t>(count)), b(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = values[rng() % 10];
            b[i] = values[rng() % 10];
        }
        // The radii 0, 0.5, 1, 1.5 and 2 coincide with many differences of the listed values, so
        // ties at r are frequent; a tie is not far. Under a NaN radius no difference is far.
        const double r = trial % 7 == 0 ? kNaN : values[rng() % 5] + 0.5;
        const std::size_t words = static_cast<std::size_t>((count + 63) / 64);
        // One extra word, left at zero, catches a write past the end. When count is 0 it is the
        // only word there is.
        std::vector<std::uint64_t> dispatched(words + 1, 0), baseline(words + 1, 0);
        far_mask(dispatched.data(), a.data(), b.data(), count, r);
        far_mask_baseline(baseline.data(), a.data(), b.data(), count, r);
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t expected = 0;
            for (int j = 0; j < 64; ++j) {
                const std::int64_t i = static_cast<std::int64_t>(w) * 64 + j;
                // Positions past the end count as far, so with count = 70 the second word has bits
                // 6 to 63 set. The bound is tested first, which keeps a and b from being read out
                // of range. A NaN difference, as from two equal infinities, fails the comparison
                // and is not far.
                const bool far = i >= count || std::fabs(a[i] - b[i]) > r;
                expected |= static_cast<std::uint64_t>(far) << j;
            }
            EXPECT_EQ(dispatched[w], expected) << "trial " << trial << ", word " << w;
            EXPECT_EQ(baseline[w], expected) << "trial " << trial << ", word " << w;
        }
        EXPECT_EQ(dispatched[words], 0u) << "wrote past the last word";
        EXPECT_EQ(baseline[words], 0u) << "wrote past the last word";
    }
}

}  // namespace
}  // namespace phasekit

namespace phasekit {
namespace {

// Both sums in index order and the division by n, on values whose mean and
// deviations round.
TEST(MeanAbsoluteDeviation, IsTheRoundedSumsInIndexOrder) {
    const double y[] = {0.1, 0.7, -0.3, 2.9, 1.1, 0.35, -1.7, 0.2};
    const double r = mean_absolute_deviation(y, 8);
    // In exact arithmetic the mean is 0.41875 and the result 6.8875 / 8 = 0.8609375. The expected
    // double is the one just below the double nearest to that, so it records the rounding of the
    // sums.
    const double expected = 0x1.b8cccccccccccp-1;
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0) << std::hexfloat << r;
}

}  // namespace
}  // namespace phasekit


namespace {

using namespace phasekit;

// The entropy per step (the estimators' radius) in parts of the
// diagonals: the counts of 1 to 7 uneven parts, added and finished, give
// the whole call's entries and its failure, on random series, radii and
// reserves (many of them too short).
TEST(MlEntropyPerStepParts, AddUpToTheWholeCall) {
    std::mt19937_64 rng(20270102);
    int incomplete = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const auto n = static_cast<std::int32_t>(rng() % 300 + 1);
        std::vector<double> y(n);
        for (double& v : y) v = static_cast<double>(rng() % 1000) / 100.0;
        // The radius is passed in directly here, on the same grid of hundredths as the samples, so
        // differences close to it or equal to it do occur.
        const double r = static_cast<double>(rng() % 300) / 100.0;
        const auto bmax = static_cast<std::int32_t>(rng() % 40);
        const auto w = static_cast<std::int32_t>(rng() % 20);
        std::vector<std::int32_t> dims;
        for (std::int32_t m = 1; m <= 8; ++m)
            if (rng() % 2 == 0) dims.push_back(m);
        const auto n_m = static_cast<std::int32_t>(dims.size());
        std::vector<double> whole(dims.size(), -1.0);
        // This form reports a walk that ran out of samples by returning false and does not throw.
        const bool complete = ml_entropy_per_step(whole.data(), y.data(), n, r, dims.data(), n_m,
                                                  bmax, w, ProgressSpan{});
        const auto length = static_cast<std::size_t>(ml_entropy_per_step_count_length(n));
        std::vector<std::int64_t> counts(length, 0), part(length);
        std::vector<std::int64_t> cuts = {0, kEveryLag};
        const int parts = static_cast<int>(rng() % 7) + 1;
        for (int p = 1; p < parts; ++p) cuts.push_back(static_cast<std::int64_t>(rng() % (n + 2)));
        std::sort(cuts.begin(), cuts.end());
        // Consecutive cuts bound one part, so 1 to 7 parts come out, some of them possibly empty
        // when cuts coincide. Integer counts add exactly, and so the split cannot change any bit
        // of the finished entries.
        for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
            ml_entropy_per_step_run_counts(part.data(), y.data(), n, r, bmax, w,
                                           LagRange{cuts[p], cuts[p + 1]});
            for (std::size_t i = 0; i < length; ++i) counts[i] += part[i];
        }
        std::vector<double> merged(dims.size(), -1.0);
        ASSERT_EQ(complete, ml_entropy_per_step_from_run_counts(merged.data(), counts.data(), n, r,
                                                                dims.data(), n_m, bmax, w))
            << "trial " << trial;
        // Entries are compared only for complete calls; for the others the test asks just that
        // both ways report the shortage.
        if (complete) {
            for (std::size_t j = 0; j < dims.size(); ++j)
                EXPECT_EQ(bits(merged[j]), bits(whole[j])) << "trial " << trial << ", entry " << j;
        }
        EXPECT_EQ(work_blocks_outstanding(), 0u);
        incomplete += !complete;
    }
    // Guards against draws in which the reserve nearly always suffices, which would leave the
    // false result untested.
    EXPECT_GT(incomplete, 20) << incomplete;
}

}  // namespace

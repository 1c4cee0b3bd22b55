#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/series.h"
#include "common/workspace_libc.h"
#include "mutual_info/average_mutual_information.h"
#include "mutual_info/histogram_bins.h"

namespace phasekit {
namespace {

using Routine = void (*)(double*, Series, std::int32_t, std::int32_t);

std::uint64_t bits(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs a routine into a buffer one longer than needed, filled with a
// sentinel, so writes past output[L] are seen too.
std::vector<double> run(Routine routine, const std::vector<double>& x, std::int32_t L,
                        std::int32_t B) {
    const double sentinel = -12345.0;
    std::vector<double> out(static_cast<std::size_t>(L < 0 ? 0 : L + 1) + 1, sentinel);
    routine(out.data(), Series{x.data(), static_cast<std::int32_t>(x.size())}, L, B);
    EXPECT_EQ(bits(out.back()), bits(sentinel)) << "wrote past output[L]";
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    out.pop_back();
    return out;
}

struct Case {
    const char* what;
    std::vector<double> x;
    std::int32_t L;
    std::int32_t B;
    std::vector<double> expected;
};

// Expected values follow the estimator's own order of operations and were
// worked out cell by cell, e.g. for 0, 1, 0, 1 at lag 1 (pairs 01, 10, 01,
// p = (1/2, 1/2)): (log((2/3) / 0.25) / log 2) * (2/3) + (log((1/3) / 0.25)
// / log 2) * (1/3), which is (2/3) log2(8/3) + (1/3) log2(4/3).
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"alternating, lag past the end", {0, 1, 0, 1}, 6, 2,
         {1.0, 0x1.14ea9070aed42p+0, 1.0, 2.0, 0.0, 0.0, 0.0}},
        {"ramp, one value per bin", {0, 1, 2, 3}, 3, 4,
         {2.0, 0x1.351ff2e30214cp+1, 3.0, 4.0}},
        // (2.03 - 0.3) / 3 * 3 + 0.3 rounds to 2.0299999999999994 < 2.03:
        // the maximum is above the last edge and still counts in bin 2.
        {"maximum above the last edge", {0.3, 2.03, 0.3, 2.03, 1.0}, 2, 3,
         {0x1.859d146267a15p+0, 0x1.64d3c25e68dc4p+0, 0x1.6468fd79c25afp+0}},
        {"constant series", {2.5, 2.5, 2.5}, 3, 4, {0.0, 0.0, 0.0, 0.0}},
        {"one value", {7.0}, 2, 3, {0.0, 0.0, 0.0}},
        {"one bin", {0, 1, 2, 5}, 2, 1, {0.0, 0.0, 0.0}},
        {"empty series", {}, 2, 5, {0.0, 0.0, 0.0}},
        // A NaN first value makes min, max and every edge NaN: all values
        // fall in the last bin.
        {"NaN first value", {kNaN, 1, 2, 3}, 2, 4, {0.0, 0.0, 0.0}},
        {"no bin", {0, 1, 2}, 1, 0, {0.0, 0.0}},
        {"negative bin count", {0, 1, 2}, 1, -3, {0.0, 0.0}},
        {"no lag", {0, 1, 2}, -1, 4, {}},
    };
    return table;
}

class AverageMutualInformation : public ::testing::TestWithParam<Routine> {};

TEST_P(AverageMutualInformation, KnownSeriesGiveTheirExactBits) {
    for (const Case& c : cases()) {
        const std::vector<double> out = run(GetParam(), c.x, c.L, c.B);
        ASSERT_EQ(out.size(), c.expected.size()) << c.what;
        for (std::size_t tau = 0; tau < out.size(); ++tau) {
            EXPECT_EQ(bits(out[tau]), bits(c.expected[tau]))
                << c.what << ", lag " << tau << ": " << out[tau];
        }
    }
}

TEST_P(AverageMutualInformation, NanValuesCountInTheLastBin) {
    // NaN never replaces the running min or max, and v <= e_k is false for
    // every edge, so the NaN is counted exactly like the maximum.
    const std::vector<double> with_nan = {0.0, kNaN, 0.25, 1.0, kNaN, 0.5, 0.0};
    const std::vector<double> with_max = {0.0, 1.0, 0.25, 1.0, 1.0, 0.5, 0.0};
    const std::vector<double> a = run(GetParam(), with_nan, 7, 3);
    const std::vector<double> b = run(GetParam(), with_max, 7, 3);
    for (std::size_t tau = 0; tau < a.size(); ++tau) EXPECT_EQ(bits(a[tau]), bits(b[tau]));
}

TEST_P(AverageMutualInformation, ZeroLagIsTheEntropyOfTheBins) {
    // Bins hold 1, 2 and 1 values: -sum p log2 p = 1.5 exactly.
    const std::vector<double> out = run(GetParam(), {0.0, 1.5, 1.5, 3.0}, 0, 3);
    EXPECT_EQ(bits(out[0]), bits(1.5));
}

INSTANTIATE_TEST_SUITE_P(PlainAndFast, AverageMutualInformation,
                         ::testing::Values(&average_mutual_information_definition,
                                           &average_mutual_information),
                         [](const auto& info) { return info.index == 0 ? "Plain" : "Fast"; });

// Random series of several kinds: noise, a few levels (values on the
// edges), a range so narrow beside its offset that neighbouring edges
// round together, values near the largest double (the width overflows),
// and now and then NaN or an infinity.
std::vector<double> random_series(std::mt19937_64& rng, std::size_t N) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> x(N);
    const int kind = static_cast<int>(rng() % 5);
    for (double& v : x) {
        switch (kind) {
            case 0: v = unit(rng); break;
            case 1: v = static_cast<double>(rng() % 7) * 0.125; break;
            case 2: v = 1e6 + static_cast<double>(rng() % 9) * 1e-10; break;
            case 3: v = (unit(rng) * 2.0 - 1.0) * 1.7e308; break;
            default: v = std::sin(0.1 * static_cast<double>(rng() % 1000)); break;
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (rng() % 25 == 0) {
            const double specials[] = {kNaN, kInf, -kInf};
            x[i] = specials[rng() % 3];
        }
    }
    return x;
}

TEST(AverageMutualInformationFast, AgreesWithThePlainEstimatorOnRandomSeries) {
    std::mt19937_64 rng(1986);
    for (int trial = 0; trial < 1500; ++trial) {
        // Every 50th series is long enough for the split counting tables.
        const std::size_t N = trial % 50 == 0 ? 2000 + static_cast<std::size_t>(rng() % 500)
                              : static_cast<std::size_t>(rng() % (trial < 700 ? 12 : 400));
        const std::vector<double> x = random_series(rng, N);
        const std::int32_t B = static_cast<std::int32_t>(rng() % (trial % 50 == 0 ? 12 : 70)) + 1;
        const std::int32_t L = static_cast<std::int32_t>(rng() % (N < 60 ? N + 4 : 60)) - 1;
        const std::vector<double> plain = run(&average_mutual_information_definition, x, L, B);
        const std::vector<double> fast = run(&average_mutual_information, x, L, B);
        ASSERT_EQ(plain.size(), fast.size());
        for (std::size_t tau = 0; tau < plain.size(); ++tau) {
            ASSERT_EQ(bits(plain[tau]), bits(fast[tau]))
                << "trial " << trial << ", N " << N << ", B " << B << ", lag " << tau;
        }
    }
}

}  // namespace
}  // namespace phasekit

namespace phasekit {
namespace {

// e_k = (k + 1) * width + min: min + (max - min) * (k + 1) / B, for one,
// gives other bits at k = 2 and k = 5.
TEST(BinEdges, AreTheMultiplesOfTheRoundedWidthPlusTheMinimum) {
    const double x[] = {0.4, 2.3, -0.7, 1.0};
    double edges[7];
    fill_bin_edges(edges, x, 4, 7);
    const double expected[7] = {-0x1.15f15f15f15f1p-2, 0x1.41d41d41d41d4p-3,
                                0x1.2be2be2be2be2p-1,  0x1.03a83a83a83a8p+0,
                                0x1.715f15f15f15fp+0,  0x1.df15f15f15f15p+0,
                                0x1.2666666666666p+1};
    EXPECT_EQ(std::memcmp(edges, expected, sizeof edges), 0);
}

}  // namespace
}  // namespace phasekit

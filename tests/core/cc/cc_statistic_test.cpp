/*
 * Checks the correlation-based statistic, its sweep over delays and its lagged form against values
 * rebuilt by hand or from correlation_sum and libm_pow. Results are compared bit by bit, so an
 * expected value has to repeat the routine's operations in an order that rounds alike, not just
 * follow the same algebra. The first tests take single statistics averaged over t interleaved
 * subseries, the sweep tests combine sixteen of them per delay, and the last ones cover the lagged
 * form, which averages C_1 before raising it to a power. Several tests end by requiring that no
 * workspace block is still held.
 */
#include "cc/cc_statistic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "corrsum/correlation_sum.h"
#include "common/libm.h"
#include "common/moments.h"
#include "common/workspace_libc.h"
#include "exact.h"

namespace {

using namespace phasekit;
using phasekit::testing::SameBits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Whole-number samples have exact distances, so a pair can lie at exactly r; the expected values
// below count such a pair as near.
std::vector<double> ramp(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = i;
    return x;
}

// A sine whose amplitude cycles through 1.0, 1.1, 1.2 and 1.3, so the data is irregular yet the
// same on each run.
std::vector<double> wobbly(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = std::sin(1.3 * i) * (1.0 + 0.1 * (i % 4));
    return x;
}

TEST(CcStatistic, InterleavedSubseriesOfARamp) {
    // Subseries (0,2,4,6,8) and (1,3,5,7,9): C_2 = 0.5, C_1 = 1 - (2/20)*6.
    const auto x = ramp(10);
    // Five samples make 10 pairs: the 4 adjacent ones lie exactly 2 apart and are near, the other
    // 6 are far. Each far pair weighs 2 / (5 * 4), which leaves about 0.4.
    const double C1 = 1.0 - (2.0 / 20.0) * 6.0;
    const double term = 0.5 - libm_pow(C1, 2.0);
    // The power is taken inside each subseries and the two differences are averaged afterwards:
    // about 0.5 - 0.16 = 0.34 from each.
    const double expected = (term + term) / 2.0;
    EXPECT_TRUE(SameBits(expected, 0.3400000000000001));
    EXPECT_TRUE(SameBits(cc_statistic(2, x.data(), 10, 2.0, 2), expected));
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(CcStatistic, PowerComesFromTheLibraryNotAProduct) {
    // x = 0..38, r = 14, t = 1: C_1 = 0.5951417004048583, whose library
    // square differs from C_1 * C_1 in the last bit.
    const auto x = ramp(39);
    // Of the 741 pairs, 300 are more than 14 apart, so C_1 is 1 - 600 / 1482.
    const double C1 = correlation_sum(x.data(), 39, 1, 1, 14.0, 1);
    const double C2 = correlation_sum(x.data(), 39, 1, 2, 14.0, 1);
    EXPECT_TRUE(SameBits(C1, 0.5951417004048583));
    EXPECT_TRUE(SameBits(cc_statistic(2, x.data(), 39, 14.0, 1), 0.2532032269939792));
    // Keeps the example meaningful: if the product gave the same bits, the check above could not
    // tell the two ways of squaring apart.
    EXPECT_FALSE(SameBits(cc_statistic(2, x.data(), 39, 14.0, 1), C2 - C1 * C1));
    EXPECT_TRUE(SameBits(libm_pow(0.39743589743589747, 2.0), 0.15795529257067722));
}

// With m = 1 each subseries gives C_1 - C_1^1, and a power of one returns its base, so nothing is
// left to round.
TEST(CcStatistic, DimensionOneGivesExactlyZero) {
    const auto x = wobbly(31);
    for (std::int32_t t : {1, 2, 3, 7})
        for (double r : {0.1, 0.5, 2.0})
            EXPECT_TRUE(SameBits(cc_statistic(1, x.data(), 31, r, t), 0.0)) << t << " " << r;
}

TEST(CcStatistic, DegenerateSubseries) {
    const auto x = wobbly(10);
    // t > N: every subseries empty.
    EXPECT_TRUE(SameBits(cc_statistic(2, x.data(), 10, 0.5, 11), 0.0));
    EXPECT_TRUE(SameBits(cc_statistic(3, x.data(), 10, 0.5, 1000), 0.0));
    // A subseries too short for two vectors contributes -C_1^m.
    const double C1 = correlation_sum(x.data(), 10, 1, 1, 0.5, 1);
    // Ten samples in ten dimensions make a single vector and hence no pair, so C_10 is 0 and only
    // the power remains.
    EXPECT_TRUE(SameBits(cc_statistic(10, x.data(), 10, 0.5, 1), (0.0 - libm_pow(C1, 10.0)) / 1.0));
    // t = 1 is the whole series.
    const double C3 = correlation_sum(x.data(), 10, 1, 3, 0.5, 1);
    EXPECT_TRUE(SameBits(cc_statistic(3, x.data(), 10, 0.5, 1), C3 - libm_pow(C1, 3.0)));
    // t < 1 lies outside the domain.
    EXPECT_TRUE(std::isnan(cc_statistic(2, x.data(), 10, 0.5, 0)));
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(CcSweep, RampOfTenOverThreeDelays) {
    // sigma = sqrt(8.25); the curves to five digits are 0.43765, 0.29678,
    // 0.73443 / 0.31820, 0.53570, 0.85390 / -0.0087449, 0.29527, 0.30401.
    const auto x = ramp(10);
    double mean[3], spread[3], corrected[3];
    cc_sweep(mean, spread, corrected, x.data(), 10, 3);
    // One row per delay, with columns mean, spread and corrected. The last row has a negative
    // mean, which shows that corrected adds its absolute value: 0.00874 + 0.29527 = 0.30401.
    const double expected[3][3] = {
        {0.4376512171731468, 0.2967760023515579, 0.7344272195247047},
        {0.3181970833333334, 0.5357008333333333, 0.8538979166666667},
        {-0.008744855967078233, 0.29526748971193423, 0.3040123456790125},
    };
    for (int t = 0; t < 3; ++t) {
        EXPECT_TRUE(SameBits(mean[t], expected[t][0])) << "t " << t + 1;
        EXPECT_TRUE(SameBits(spread[t], expected[t][1])) << "t " << t + 1;
        EXPECT_TRUE(SameBits(corrected[t], expected[t][2])) << "t " << t + 1;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(CcSweep, CurvesAreBuiltFromTheSixteenStatistics) {
    const auto x = wobbly(23);
    // The radii come from the deviation of the whole series, so they stay the same for all delays
    // and subseries.
    const double h = population_deviation(x.data(), 23) * 0.5;
    const double radii[4] = {h, h * 2.0, h * 3.0, h * 4.0};
    double mean[4], spread[4], corrected[4];
    cc_sweep(mean, spread, corrected, x.data(), 23, 4);
    for (std::int32_t t = 1; t <= 4; ++t) {
        double sumS = 0.0, sumD = 0.0;
        // Dimensions run outside and radii inside; adding the sixteen terms in another order could
        // change the last bit of the sum.
        for (std::int32_t m = 2; m <= 5; ++m) {
            double S[4];
            for (int j = 0; j < 4; ++j) {
                S[j] = cc_statistic(m, x.data(), 23, radii[j], t);
                sumS = sumS + S[j];
            }
            sumD = sumD + (max_of(S, 4) - min_of(S, 4));
        }
        // Four dimensions by four radii make the factor 1/16, and the four spreads make 1/4.
        EXPECT_TRUE(SameBits(mean[t - 1], sumS * 0.0625));
        EXPECT_TRUE(SameBits(spread[t - 1], sumD * 0.25));
        EXPECT_TRUE(SameBits(corrected[t - 1], std::fabs(sumS * 0.0625) + sumD * 0.25));
    }
}

TEST(CcSweep, EmptyAndOneSampleSeriesGiveZeros) {
    const double one = 4.0;
    for (std::int32_t N : {0, 1}) {
        // Starting from 7 makes an output that was never written show up as a failure.
        double mean[2] = {7, 7}, spread[2] = {7, 7}, corrected[2] = {7, 7};
        cc_sweep(mean, spread, corrected, &one, N, 2);
        for (int t = 0; t < 2; ++t) {
            EXPECT_TRUE(SameBits(mean[t], 0.0)) << N;
            EXPECT_TRUE(SameBits(spread[t], 0.0)) << N;
            EXPECT_TRUE(SameBits(corrected[t], 0.0)) << N;
        }
    }
    double untouched = 7;
    // With no delays nothing may be written, so one variable can stand in for all three outputs.
    cc_sweep(&untouched, &untouched, &untouched, &one, 1, 0);
    EXPECT_EQ(7.0, untouched);
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// A NaN after the first value loses its comparisons and is passed over, while a NaN in first place
// is never replaced. An empty range gives NaN.
TEST(SweepStatistics, Extremes) {
    const double a[4] = {2.0, kNaN, 5.0, -1.0};
    EXPECT_TRUE(SameBits(max_of(a, 4), 5.0));
    EXPECT_TRUE(SameBits(min_of(a, 4), -1.0));
    EXPECT_TRUE(std::isnan(max_of(a + 1, 3)));  // a NaN first value is kept
    EXPECT_TRUE(SameBits(max_of(a, 1), 2.0));
    EXPECT_TRUE(std::isnan(max_of(nullptr, 0)));
    EXPECT_TRUE(std::isnan(min_of(nullptr, 0)));
}

TEST(CcStatisticLagged, RampWithDelayThreeInTwoSubsets) {
    // Vector subsets ((0,3),(2,5),(4,7)) and ((1,4),(3,6),(5,8)) give 2/3
    // each; the one-dimensional subseries give 1 - (2/20)*6 each.
    const auto x = ramp(10);
    // Seven vectors split into two subsets of three, leaving the seventh unused. Within a subset,
    // neighbours are exactly 2 apart and near, so 1 of the 3 pairs is far.
    const double Cm = (0.0 + (1.0 - (2.0 / 6.0) * 1.0) + (1.0 - (2.0 / 6.0) * 1.0)) / 2.0;
    const double C1 = (0.0 + (1.0 - (2.0 / 20.0) * 6.0) + (1.0 - (2.0 / 20.0) * 6.0)) / 2.0;
    // Unlike cc_statistic, the lagged form averages C_1 over the subseries first and then takes
    // one power.
    const double expected = Cm - libm_pow(C1, 2.0);
    EXPECT_TRUE(SameBits(expected, 0.5066666666666668));
    EXPECT_TRUE(SameBits(cc_statistic_lagged(x.data(), 10, 3, 2, 2.0, 2), expected));
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(CcStatisticLagged, DimensionOneGivesExactlyZero) {
    const auto x = wobbly(29);
    for (std::int32_t tau : {1, 2, 5})
        for (std::int32_t t : {1, 2, 4})
            EXPECT_TRUE(SameBits(cc_statistic_lagged(x.data(), 29, tau, 1, 0.6, t), 0.0));
}

TEST(CcStatisticLagged, UnitDelayAndOneSubsetIsTheCcStatistic) {
    const auto x = wobbly(37);
    for (std::int32_t m : {2, 3, 5})
        for (double r : {0.2, 0.9})
            EXPECT_TRUE(SameBits(cc_statistic_lagged(x.data(), 37, 1, m, r, 1), cc_statistic(m, x.data(), 37, r, 1)));
}

// The embedding span (m - 1) * tau can exceed the series or a 32-bit integer: the largest m and
// tau give about 4.6e18, which still fits in 64 bits.
TEST(CcStatisticLagged, SeriesTooShortForOneVectorHasNone) {
    const auto x = wobbly(5);
    const double C1 = correlation_sum(x.data(), 5, 1, 1, 0.7, 1);
    // M = 5 - 2*3 < 0: C_m = 0.
    EXPECT_TRUE(SameBits(cc_statistic_lagged(x.data(), 5, 3, 3, 0.7, 1), 0.0 - libm_pow(C1, 3.0)));
    // (m - 1) * tau beyond 32 bits.
    EXPECT_TRUE(SameBits(cc_statistic_lagged(x.data(), 5, 2147483647, 2147483647, 0.7, 1), 0.0 - libm_pow(C1, 2147483647.0)));
    // N = 1, m = 2, tau = 1: M = 0, C_1 = 0.
    EXPECT_TRUE(SameBits(cc_statistic_lagged(x.data(), 1, 1, 2, 0.7, 1), 0.0));
    // t beyond M and N.
    EXPECT_TRUE(SameBits(cc_statistic_lagged(x.data(), 5, 1, 2, 0.7, 6), 0.0));
    // m = 0 with a delay that pushes M past 32 bits: vectors without
    // coordinates are all near (C_m = 1), and C_1^0 = 1.
    EXPECT_TRUE(SameBits(cc_statistic_lagged(x.data(), 5, 2147483647, 0, 0.7, 2), 0.0));
    // A subset count below one and a negative delay both give NaN, not a zero or a failure.
    EXPECT_TRUE(std::isnan(cc_statistic_lagged(x.data(), 5, 1, 2, 0.7, 0)));
    EXPECT_TRUE(std::isnan(cc_statistic_lagged(x.data(), 5, -1, 2, 0.7, 1)));
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(SubsetCorrelationSum, OneSubsetIsTheEmbeddedSum) {
    const auto v = wobbly(24);  // 8 vectors of 3 coordinates
    EXPECT_TRUE(SameBits(subset_correlation_sum(v.data(), 3, 8, 0.8, 1, 1), correlation_sum_embedded_definition(v.data(), 3, 8, 0.8, 1)));
    // Three subsets of two vectors: (0,3), (1,4), (2,5); vectors 6, 7 unused.
    double sum = 0.0;
    for (int s = 0; s < 3; ++s) {
        // Vector s occupies coordinates 3s to 3s + 2, and its partner in the subset is vector s +
        // 3. For s = 1 the pair is built from v[3..5] and v[12..14].
        std::vector<double> pair(v.begin() + 3 * s, v.begin() + 3 * s + 3);
        pair.insert(pair.end(), v.begin() + 3 * (s + 3), v.begin() + 3 * (s + 3) + 3);
        sum = sum + correlation_sum_embedded_definition(pair.data(), 3, 2, 0.8, 0);
    }
    EXPECT_TRUE(SameBits(subset_correlation_sum(v.data(), 3, 8, 0.8, 0, 3), sum / 3.0));
    EXPECT_EQ(0u, work_blocks_outstanding());
}

}  // namespace

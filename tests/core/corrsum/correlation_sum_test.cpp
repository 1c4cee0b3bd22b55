#include "corrsum/correlation_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/workspace_libc.h"
#include "pairs/correlation_value.h"
#include "exact.h"

namespace {

using phasekit::correlation_sum;
using phasekit::correlation_sum_embedded_definition;
using phasekit::correlation_from_far;
using phasekit::correlation_pair_count;
using phasekit::correlation_value;
using phasekit::testing::SameBits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// 1 - (2 / P) * F in the order the correlation sum forms it.
double from_counts(double P, double F) { return 1.0 - (2.0 / P) * F; }

struct Case {
    const char* what;
    std::vector<double> x;
    std::int32_t tau, m;
    double r;
    std::int32_t w;
    double expected;
};

TEST(CorrelationSum, MatchesTheCountedPairsOfSmallSeries) {
    const std::vector<double> ramp{0, 1, 2, 3, 4};
    const Case cases[] = {
        // F = 6 of P/2 = 10; the quotient 2/20 is formed first, so the
        // result is two units in the last place below 0.4.
        {"ramp m=1 r=1 w=1", ramp, 1, 1, 1.0, 1, 0x1.9999999999998p-2},
        {"ramp m=2 r=1 w=1", ramp, 1, 2, 1.0, 1, 0.5},
        {"ramp m=1 r=1 w=2: all far", ramp, 1, 1, 1.0, 2, 0.0},
        {"ramp m=1 r=1 w=0: self-pairs count", ramp, 1, 1, 1.0, 0, 0.6},
        {"ramp tau=2 m=2 r=1", ramp, 2, 2, 1.0, 1, from_counts(6, 1)},
        {"difference equal to r is near", {0, 0.5, 1.0}, 1, 1, 0.5, 1, from_counts(6, 1)},
        {"r = 0 keeps only equal values", {1, 1, 2, 1}, 1, 1, 0.0, 1, from_counts(12, 3)},
        {"negative r makes every pair far", {1, 1, 1, 1, 1}, 1, 2, -0.5, 1, from_counts(12, 6)},
        {"negative r keeps self-pairs far too", {1, 1, 1}, 1, 1, -0.5, 0, from_counts(12, 6)},
        {"NaN radius leaves every pair near", ramp, 1, 2, kNaN, 1, 1.0},
        {"infinite radius leaves every pair near", {0, kInf, -kInf, 1}, 1, 1, kInf, 1, 1.0},
        // Vectors (0,NaN) (NaN,0) (0,5): only the pair with the difference
        // 5 in its second coordinate is far.
        {"NaN difference never makes a pair far", {0, kNaN, 0, 5}, 1, 2, 1.0, 1, from_counts(6, 1)},
        // inf - inf is NaN (near); inf - 0 is inf (far).
        {"equal infinities are near, others far", {kInf, kInf, 0}, 1, 1, 1.0, 1, from_counts(6, 2)},
        {"NaN self-pair is near under a negative radius", {kNaN, kNaN}, 1, 1, -1.0, 0, from_counts(6, 0)},
    };
    for (const Case& c : cases) {
        const auto N = static_cast<std::int32_t>(c.x.size());
        EXPECT_TRUE(SameBits(correlation_sum(c.x.data(), N, c.tau, c.m, c.r, c.w), c.expected))
            << c.what;
    }
    EXPECT_NE(0.4, correlation_sum(ramp.data(), 5, 1, 1, 1.0, 1));
    EXPECT_EQ(0u, phasekit::work_blocks_outstanding());
}

// The normalisation every correlation sum, plain or counted, ends with:
// q = 2.0 / P first, then 1 - q * F. Each case below gives other bits when
// formed as 1 - 2F / P or 1 - F / (P / 2).
TEST(CorrelationValue, NormalisesTheFarCountInItsOrder) {
    struct Count {
        std::int64_t M;
        std::int32_t w;
        std::int64_t far;
        double expected;
    };
    const Count counts[] = {
        {127890, 1, 8131734758, 0x1.71a81fd950d80p-8},
        {31692, 47, 178614366, 0x1.495c88d9884ecp-1},
        {63634, 47, 1712412588, 0x1.394c4f2c254f4p-3},
    };
    for (const Count& c : counts) {
        EXPECT_TRUE(SameBits(correlation_value(c.M, c.w, 3, c.far), c.expected)) << c.M;
        EXPECT_TRUE(SameBits(correlation_from_far(c.M, c.w, static_cast<double>(c.far)),
                             c.expected)) << c.M;
    }
    // No pair: 0; no coordinate: 1 whatever the count.
    EXPECT_TRUE(SameBits(correlation_value(5, 5, 2, 0), 0.0));
    EXPECT_TRUE(SameBits(correlation_value(1, 0, 2, 0), 0.0));
    EXPECT_TRUE(SameBits(correlation_value(10, 1, 0, 7), 1.0));
    EXPECT_EQ(correlation_pair_count(10, 1), 45);
    // The vector counts both forms share: M = N - (m - 1) tau in 64 bits,
    // and the lagged statistic's 32-bit count, none below 0 and held at
    // 2^31 - 1 when vectors without coordinates would pass it.
    EXPECT_EQ(phasekit::delay_vector_count(10, 3, 3), 4);
    EXPECT_EQ(phasekit::delay_vector_count(5, 1 << 30, 4), 5 - 3 * (std::int64_t{1} << 30));
    EXPECT_EQ(phasekit::lagged_vector_count(10, 3, 3), 4);
    EXPECT_EQ(phasekit::lagged_vector_count(5, 3, 3), 0);
    EXPECT_EQ(phasekit::lagged_vector_count(-4, 1, 1), 0);
    EXPECT_EQ(phasekit::lagged_vector_count(2000000000, 1000000000, -1), 2147483647);
}

TEST(CorrelationSum, DegenerateSizesGiveZeroAndReadNothing) {
    const std::vector<double> x{0, 1, 2, 3, 4};
    // M = 0 and M = 1, from short series or from the dimension.
    EXPECT_TRUE(SameBits(correlation_sum(nullptr, 0, 1, 1, 1.0, 1), 0.0));
    EXPECT_TRUE(SameBits(correlation_sum(x.data(), 1, 1, 1, 1.0, 0), 0.0));
    EXPECT_TRUE(SameBits(correlation_sum(x.data(), 5, 2, 3, 1.0, 1), 0.0));  // M = 1
    EXPECT_TRUE(SameBits(correlation_sum(x.data(), 5, 2, 4, 1.0, 1), 0.0));  // M = -1
    // A window as large as M or larger leaves no pair.
    EXPECT_TRUE(SameBits(correlation_sum(x.data(), 5, 1, 1, 1.0, 5), 0.0));
    EXPECT_TRUE(SameBits(correlation_sum(x.data(), 5, 1, 1, 1.0, 1000), 0.0));
    // Dimension and delay whose product passes 32 bits: no vector.
    EXPECT_TRUE(SameBits(correlation_sum(x.data(), 5, 2147483647, 2147483647, 1.0, 1), 0.0));
}

TEST(CorrelationSum, NonPositiveDimensionComparesNothingAndGivesOne) {
    // M = N + (1 - m) * tau; nothing is read, so no series is needed.
    EXPECT_TRUE(SameBits(correlation_sum(nullptr, 0, 3, 0, -1.0, 1), 1.0));    // M = 3
    EXPECT_TRUE(SameBits(correlation_sum(nullptr, 2, 1, -5, kNaN, 0), 1.0));  // M = 8
    EXPECT_TRUE(SameBits(correlation_sum(nullptr, 0, 1, 0, 1.0, 1), 0.0));    // M = 1
    EXPECT_TRUE(SameBits(correlation_sum(nullptr, 0, 2, 0, 1.0, 2), 0.0));    // M = w
    // M far beyond 32 bits.
    EXPECT_TRUE(SameBits(correlation_sum(nullptr, 10, 2147483647, -2147483647 - 1, 1.0, 1), 1.0));
}

TEST(CorrelationSum, NormaliserDoesNotOverflowForLongSeries) {
    // M (M - 1) passes 2^31 for M >= 46342.
    const std::int32_t N = 46342;
    const std::vector<double> constant(N, 3.25);
    EXPECT_TRUE(SameBits(correlation_sum(constant.data(), N, 1, 1, 0.0, 1), 1.0));
    std::vector<double> ramp(N);
    for (std::int32_t i = 0; i < N; ++i) ramp[i] = i;
    EXPECT_TRUE(SameBits(correlation_sum(ramp.data(), N, 1, 1, 0.5, 1), 0.0));
    const double some = correlation_sum(ramp.data(), N, 1, 1, 100.0, 1);
    const double P = static_cast<double>(static_cast<std::int64_t>(N) * (N - 1));
    const double near = 100.0 * N - 5050.0;
    EXPECT_TRUE(SameBits(some, from_counts(P, P / 2 - near)));
    EXPECT_GE(some, 0.0);
    EXPECT_LE(some, 1.0);
}

TEST(CorrelationSum, EmbeddedFormEqualsScalarForm) {
    std::vector<double> x(40);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.7 * i) + 0.01 * (i % 3);
    x[11] = kNaN;
    x[23] = kInf;
    const auto N = static_cast<std::int32_t>(x.size());
    for (std::int32_t tau : {0, 1, 3})
        for (std::int32_t m : {0, 1, 2, 4})
            for (std::int32_t w : {0, 1, 5})
                for (double r : {0.0, 0.3, 1.1}) {
                    const std::int32_t M = N - (m - 1) * tau;
                    std::vector<double> v;
                    for (std::int32_t i = 0; i < M; ++i)
                        for (std::int32_t k = 0; k < m; ++k) v.push_back(x[i + k * tau]);
                    EXPECT_TRUE(SameBits(correlation_sum_embedded_definition(v.data(), m, M, r, w), correlation_sum(x.data(), N, tau, m, r, w)))
                        << "tau " << tau << " m " << m << " w " << w << " r " << r;
                }
    EXPECT_EQ(0u, phasekit::work_blocks_outstanding());
}

TEST(CorrelationSum, DelayOrWindowBelowZeroIsRefusedWithNaN) {
    const std::vector<double> x{0, 1, 2};
    EXPECT_TRUE(std::isnan(correlation_sum(x.data(), 3, -1, 2, 1.0, 1)));
    EXPECT_TRUE(std::isnan(correlation_sum(x.data(), 3, 1, 1, 1.0, -1)));
    EXPECT_TRUE(std::isnan(correlation_sum_embedded_definition(x.data(), 1, 3, 1.0, -1)));
}

}  // namespace

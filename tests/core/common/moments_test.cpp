// The mean and population moments every routine shares: their order of
// operations is the rule, so each is checked against literal bits.
#include <gtest/gtest.h>

#include <cmath>

#include "common/moments.h"
#include "exact.h"

namespace phasekit {
namespace {

using testing::SameBits;

// Samples near 1e6 and 3e7 among small ones: summing in reverse or
// pairwise, multiplying by 1/n instead of dividing by n, the one-pass
// variance (mean of squares less square of mean) and Welford's update each
// give other last bits than the two passes in index order.
TEST(Moments, TwoPassesInIndexOrderGiveTheseBits) {
    const double x[6] = {1000001.3, 30000000.9, 1.6, 2.6, 29999996.5, -4.6};
    const double mean = 0x1.364314c444445p+23;
    EXPECT_TRUE(SameBits(mean_in_order(x, 6), mean));
    EXPECT_TRUE(SameBits(squared_deviations(x, 6, mean), 0x1.0c7d8a1283333p+50));
    const Moments m = population_moments(x, 6);
    EXPECT_TRUE(SameBits(m.mean, mean));
    EXPECT_TRUE(SameBits(m.variance, 0x1.65fcb818aeeefp+47));
    EXPECT_TRUE(SameBits(population_deviation(x, 6), 0x1.ac1f87452e8b9p+23));
}

TEST(Moments, SmallSamplesAndTheEmptyOne) {
    const double pair[2] = {1.0, 3.0};
    EXPECT_TRUE(SameBits(population_deviation(pair, 2), 1.0));
    const double ramp10[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(SameBits(population_moments(ramp10, 10).variance, 8.25));
    EXPECT_TRUE(SameBits(population_deviation(ramp10, 10), 0x1.6fa6ea162d0f0p+1));
    const double one = -2.5;
    EXPECT_TRUE(SameBits(population_moments(&one, 1).mean, -2.5));
    EXPECT_TRUE(SameBits(population_deviation(&one, 1), 0.0));
    // About another centre than the mean: 1 + 4 + 16.
    const double three[3] = {1.0, 2.0, 4.0};
    EXPECT_TRUE(SameBits(squared_deviations(three, 3, 0.0), 21.0));
    EXPECT_TRUE(SameBits(squared_deviations(nullptr, 0, 1.0), 0.0));
    EXPECT_TRUE(std::isnan(mean_in_order(nullptr, 0)));
    EXPECT_TRUE(std::isnan(population_deviation(nullptr, 0)));
}

}  // namespace
}  // namespace phasekit

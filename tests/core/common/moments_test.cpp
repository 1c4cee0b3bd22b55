// The mean and population moments every routine shares: their order of
// operations is the rule, so each is checked against literal bits.
#include <gtest/gtest.h>

#include <cmath>

#include "common/moments.h"
#include "exact.h"

namespace phasekit {
namespace {

using testing::SameBits;

// Two samples near 3e7 among small ones: summing in reverse or pairwise,
// one-pass variance (mean of squares less square of mean) and Welford's
// update each give other last bits than the two passes in index order.
TEST(Moments, TwoPassesInIndexOrderGiveTheseBits) {
    const double x[5] = {5.0, 0.4, 29999999.0, 29999997.3, 3.7};
    const double mean = 0x1.6e360228f5c2ap+23;
    EXPECT_TRUE(SameBits(mean_in_order(x, 5), mean));
    EXPECT_TRUE(SameBits(squared_deviations(x, 5, mean), 0x1.eb2081b34154ap+49));
    const Moments m = population_moments(x, 5);
    EXPECT_TRUE(SameBits(m.mean, mean));
    EXPECT_TRUE(SameBits(m.variance, 0x1.88e6ce2901108p+47));
    EXPECT_TRUE(SameBits(population_deviation(x, 5), 0x1.c083d020f4574p+23));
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

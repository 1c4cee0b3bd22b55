/*
 * Checks how a distance scale is read from a delay embedding and turned into radii. The scale is
 * the median distance between vectors half a record apart, in units of the data's range. That
 * median becomes the largest radius, and slopes count only between a lattice floor and a
 * saturation ceiling.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "estimate/radius_choice.h"
#include "rule_test_support.h"

namespace phasekit::estimate {
namespace {

TEST(FarDistanceScale, IsTheMedianMaxNormDistanceHalfTheRecordApart) {
    // M = 7 vectors of (x_i, x_{i+2}); pairs (0, 4), (1, 5), (2, 6) are 8, 3
    // and 8 apart in the max norm, over the range 9.
    const std::vector<double> x = {0, 3, 1, 7, 2, 2, 9, 4, 5};
    const DistanceScale scale = far_distance_scale(of(x), 2, 2, 0.5);
    // 8.0 / 9.0 rounds to a double ending in 1c, so the expected median is one last bit higher and
    // a plain division would not match.
    EXPECT_EQ(bits_of(scale.median), bits_of(0x1.c71c71c71c71dp-1));
    EXPECT_EQ(bits_of(scale.lattice), bits_of(0x1.c71c71c71c71cp-2));  // 8 * 0.5 / 9
    EXPECT_EQ(far_distance_scale(of(x), 2, 2, 0.0).lattice, 0.0);
    EXPECT_TRUE(std::isnan(far_distance_scale(of(x), 4, 3, 0.0).median));  // one vector
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(FarDistanceScale, FollowsTheBulkNotTheOutliers) {
    std::vector<double> x(4000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.3 * static_cast<double>(i));
    const double clean = far_distance_scale(of(x), 5, 4, 0.0).median;
    // Each spike enters at most four vectors, so the five reach at most 20 of about 1990 pairs.
    for (std::size_t i : {100u, 900u, 2000u, 3100u, 3900u}) x[i] = 100.0;
    // The grid's unit is the range (with 0): 2 for the clean sine, ~101 spiked.
    const double spiked = far_distance_scale(of(x), 5, 4, 0.0).median;
    EXPECT_NEAR(spiked * 101.0, clean * 2.0, 0.01 * clean * 2.0);
}

TEST(RadiiFromMedian, SpanTenOctavesBelowTheMedianInQuarterOctaves) {
    double radii[kDefaultRadii];
    radii_from_median(radii, 0.75);
    EXPECT_EQ(kDefaultRadii, 41);
    // radii[k] is median * 2^((k - 40) / 4): k = 6 gives 0.75 * 2^-8.5.
    EXPECT_EQ(bits_of(radii[0]), bits_of(0x1.8p-11));
    EXPECT_EQ(bits_of(radii[1]), bits_of(0.75 * 0x1.306fe0a31b715p-10));
    EXPECT_EQ(bits_of(radii[6]), bits_of(0.75 * 0x1.6a09e667f3bcdp-9));
    EXPECT_EQ(bits_of(radii[39]), bits_of(0.75 * 0x1.ae89f995ad3adp-1));
    EXPECT_EQ(bits_of(radii[40]), bits_of(0.75));
}

TEST(SlopeCanScale, NeitherSaturatedNorBelowTheLattice) {
    // Both limits are inclusive: exactly 0.5 and exactly the lattice still pass.
    EXPECT_TRUE(slope_can_scale(0.5, 0.01, 0.01));
    EXPECT_FALSE(slope_can_scale(0.5000001, 0.01, 0.0));
    EXPECT_FALSE(slope_can_scale(0.2, 0.0099, 0.01));
}

}  // namespace
}  // namespace phasekit::estimate

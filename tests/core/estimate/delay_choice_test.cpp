#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "estimate/delay_choice.h"
#include "rule_test_support.h"

namespace phasekit::estimate {
namespace {

// Level 0.25 and spread 0.125 bits: a margin of 0.375, all exact in binary.
constexpr InformationFloor kFloor{0.25, 0.125, 5};

struct DelayCase {
    const char* what;
    std::vector<double> information;  // I(0 ... L)
    std::int32_t autocorrelation_lag;
    double delay;  // NaN: none
    DelayBasis basis;
};

TEST(DelayChoice, ReadsOnlyMinimaThatStandClearOfTheFloor) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    const std::vector<DelayCase> cases = {
        {"a flow: a deep first minimum", {8, 4, 1.5, 2, 3, 2.5}, 9, 2, DelayBasis::minimum},
        {"the rise is measured to the highest later value, not the next one",
         {8, 3, 1, 1.125, 1.25, 2}, 9, 2, DelayBasis::minimum},
        {"a rise of exactly the margin, a minimum exactly at the margin",
         {8, 2, 0.625, 1, 0.75}, 9, 2, DelayBasis::minimum},
        {"a flat bottom (I(k) = I(k+1)) is a minimum", {8, 3, 1, 1, 2}, 9, 2,
         DelayBasis::minimum},
        {"a bump of the floor is no minimum: a map falls back on the autocorrelation",
         {8, 3, 0.75, 0.5, 0.375, 0.5, 0.4, 0.45}, 1, 1, DelayBasis::autocorrelation},
        {"a rise just short of the margin is no minimum", {8, 3, 1, 1.25, 1.374}, 4, 4,
         DelayBasis::autocorrelation},
        {"a minimum inside the floor is no minimum, however large the rise after it",
         {8, 3, 0.5, 3, 2}, 5, 5, DelayBasis::autocorrelation},
        {"a first insignificant minimum, then a significant one", {8, 3, 2.9, 2.95, 1, 2.5}, 9,
         4, DelayBasis::minimum},
        {"a minimum at the last lag is not seen", {8, 4, 3, 2}, 3, 3,
         DelayBasis::autocorrelation},
        {"I(1) inside the floor: independent samples", {8, 0.5, 0.25, 0.5, 0.125}, 1, 1,
         DelayBasis::independent},
        {"no minimum and no fall of the autocorrelation", {8, 6, 5, 4, 3, 2}, 0, none,
         DelayBasis::none},
    };
    for (const DelayCase& c : cases) {
        const std::int32_t L = static_cast<std::int32_t>(c.information.size()) - 1;
        const DelayChoice found = choose_delay(c.information.data(), L, kFloor,
                                               c.autocorrelation_lag);
        EXPECT_EQ(bits_of(found.delay), bits_of(c.delay)) << c.what;
        EXPECT_EQ(found.basis, c.basis) << c.what;
    }
}

TEST(InformationFloor, FollowsTheOccupiedBinsOfTheEstimate) {
    // Four values in four bins: 2 N ln2 = 8 ln2, (b - 1)^2 = 9, so a
    // chi-square mean of 1.62 bits; but any pairing of four distinct bins
    // reads 2 bits, and the level is the larger.
    const std::vector<double> spread_out = {0, 1, 2, 3};
    const InformationFloor four = information_floor(of(spread_out), 4);
    EXPECT_EQ(four.occupied_bins, 4);
    EXPECT_EQ(bits_of(four.level), bits_of(2.0));
    EXPECT_EQ(bits_of(four.spread), bits_of(0x1.87bbc9c4bd375p-1));
    // Edges 2, 4, 6, 8, 10: 0 in the first bin, 10 and a NaN in the last.
    const std::vector<double> gapped = {0, 0, 10, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(information_floor(of(gapped), 5).occupied_bins, 2);
    // A value on an edge belongs to the bin below it.
    const std::vector<double> on_edge = {0, 2, 10};
    EXPECT_EQ(information_floor(of(on_edge), 5).occupied_bins, 2);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(AutocorrelationFallLag, IsTheFirstLagAtOrBelowOneOverE) {
    std::vector<double> alternating(200), square(400), ramp(100);
    for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? -1.0 : 1.0;
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 4) % 2 ? 0.0 : 1.0;
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
    EXPECT_EQ(autocorrelation_fall_lag(of(alternating), 10), 1);  // negative at lag 1
    EXPECT_EQ(autocorrelation_fall_lag(of(square), 10), 2);       // r(1) near 1/2
    EXPECT_EQ(autocorrelation_fall_lag(of(ramp), 10), 0);         // stays high
    EXPECT_GT(autocorrelation_fall_lag(of(ramp), 99), 10);
    const std::vector<double> constant(50, 3.0);
    EXPECT_EQ(autocorrelation_fall_lag(of(constant), 10), 0);
}

// The map x -> 1 - 1.4 x^2 + y, y -> 0.3 x from (0.1, 0), the first 1000 steps dropped.
std::vector<double> henon(std::size_t n) {
    std::vector<double> out(n);
    double x = 0.1;
    double y = 0.0;
    for (std::size_t i = 0; i < n + 1000; ++i) {
        const double next = 1.0 - 1.4 * x * x + y;
        y = 0.3 * x;
        x = next;
        if (i >= 1000) out[i - 1000] = x;
    }
    return out;
}

TEST(ReadDelay, AMapGetsDelayOneWhereItsFloorIsUneven) {
    // At 3000 samples the chi-square floor lies below the map's own: its
    // bumps at lags near 20 would read as a minimum.
    const std::vector<double> x = henon(3000);
    const SeriesScreen screen = screen_series(of(x));
    std::vector<double> information(101);
    const DelayReading reading = read_delay(information.data(), of(x), 100, 0, screen);
    EXPECT_EQ(reading.bins, 32);
    EXPECT_EQ(reading.choice.basis, DelayBasis::autocorrelation);
    EXPECT_EQ(reading.choice.delay, 1.0);
    EXPECT_EQ(reading.autocorrelation_lag, 1);  // r(1) is -0.32
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(ReadDelay, HoldsAFewOutliersAtTheBulk) {
    std::vector<double> x(2000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(6.283185307179586 * i / 37.3);
    for (std::size_t i : {100u, 900u, 1500u}) x[i] += 200.0;
    const std::vector<double> kept = x;
    SeriesScreen screen = screen_series(of(x));
    ASSERT_TRUE(screen.outlying);
    std::vector<double> information(101);
    const DelayReading held = read_delay(information.data(), of(x), 100, 0, screen);
    EXPECT_TRUE(held.outliers_held);
    EXPECT_EQ(held.choice.delay, 4.0);
    EXPECT_EQ(held.choice.basis, DelayBasis::minimum);
    EXPECT_EQ(x, kept);
    // Read as they are, the three spikes take the histogram's range.
    screen.outlying = false;
    EXPECT_NE(read_delay(information.data(), of(x), 100, 0, screen).choice.delay, 4.0);
}

TEST(DefaultDelayBins, AreFewerBelowAThousandSamples) {
    EXPECT_EQ(default_delay_bins(999), 8);
    EXPECT_EQ(default_delay_bins(1000), 32);
}

}  // namespace
}  // namespace phasekit::estimate

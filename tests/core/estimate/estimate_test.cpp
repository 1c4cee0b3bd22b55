// The pieces the estimators read their curves with, on curves made by hand.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "estimate/record.h"
#include "estimate/scaling.h"
#include "exact.h"

namespace phasekit::estimate {
namespace {

using testing::SameBits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FirstLocalMinimum, IsTheFirstFallThatDoesNotRiseAgainAtOnce) {
    const struct {
        std::vector<double> y;
        std::int32_t expected;
    } cases[] = {
        {{5, 4, 3, 4}, 2},
        {{5, 4, 4, 3}, 1},     // level after a fall: a minimum
        {{4, 4, 4, 5}, -1},    // a level start is no fall
        {{5, 4, 3, 2}, -1},    // falling to the last lag
        {{3, 1}, -1},
        {{2, 1, kNaN, 0}, -1}, // NaN compares false either way
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_local_minimum(c.y.data(), static_cast<std::int32_t>(c.y.size())),
                  c.expected);
    }
}

// y = k up to k = 25, then 25 (saturation): t = k. (A level before the
// ramp as long as the one after would balance the halves of a range
// holding both.)
std::vector<double> ramp_to_a_level() {
    std::vector<double> y(41);
    for (int k = 0; k < 41; ++k) y[k] = k <= 25 ? k : 25;
    return y;
}

std::vector<double> steps_of(std::size_t n) {
    std::vector<double> t(n);
    for (std::size_t k = 0; k < n; ++k) t[k] = static_cast<double>(k);
    return t;
}

TEST(WidestLinearRange, IsTheRampWhereBothHalvesAgreeExactly) {
    const std::vector<double> y = ramp_to_a_level(), t = steps_of(y.size());
    LinearRange range{};
    ASSERT_TRUE(widest_linear_range(t.data(), y.data(), 41, 10, 1.5, 0.0, &range));
    EXPECT_EQ(range.first, 0);
    EXPECT_EQ(range.last, 25);
    EXPECT_TRUE(SameBits(range.slope, 1.0));
    EXPECT_TRUE(SameBits(range.intercept, 0.0));
    EXPECT_TRUE(SameBits(range.gap, 0.0));
}

TEST(WidestLinearRange, SkipsALagWithoutValueAndNeedsTheLeastRise) {
    std::vector<double> y = ramp_to_a_level();
    const std::vector<double> t = steps_of(y.size());
    y[12] = kNaN;
    LinearRange range{};
    ASSERT_TRUE(widest_linear_range(t.data(), y.data(), 41, 10, 1.5, 0.0, &range));
    EXPECT_EQ(range.first, 13);
    EXPECT_EQ(range.last, 25);
    // A rise of 25 over the ramp is less than 26 nats.
    EXPECT_FALSE(widest_linear_range(t.data(), y.data(), 41, 10, 26, 0.0, &range));
}

TEST(WidestPlateau, IsTheWidestRunWhereTheTopRowsAgreeAndAreFlat) {
    // Three dimensions by eight slope columns: rows 1 and 2 at 2.0 over
    // columns 2 ... 6, row 0 (not a top row) anywhere.
    const std::int32_t rows = 3, steps = 8;
    std::vector<double> slopes(rows * steps, 5.0);
    for (std::int32_t q = 2; q <= 6; ++q) {
        slopes[1 + q * rows] = 2.0;
        slopes[2 + q * rows] = q == 4 ? 2.25 : 2.0;
    }
    slopes[0 + 4 * rows] = -7.0;
    const bool usable[steps] = {true, true, true, true, true, true, true, true};
    Plateau plateau{};
    ASSERT_TRUE(widest_plateau(slopes.data(), rows, 1, usable, steps, 2, 0.1, 0.3, &plateau));
    EXPECT_EQ(plateau.first, 2);
    EXPECT_EQ(plateau.last, 6);
    // A column that cannot be used ends the run.
    bool cut[steps] = {true, true, true, true, true, true, true, true};
    cut[5] = false;
    ASSERT_TRUE(widest_plateau(slopes.data(), rows, 1, cut, steps, 2, 0.1, 0.3, &plateau));
    EXPECT_EQ(plateau.first, 2);
    EXPECT_EQ(plateau.last, 4);
    // Flat to 0.2 only: the 2.25 slope sits 0.2 from the common mean 2.025.
    EXPECT_TRUE(widest_plateau(slopes.data(), rows, 1, usable, steps, 2, 0.1, 0.2, &plateau));
    EXPECT_EQ(plateau.last - plateau.first, 1);
}

TEST(TopOfDimensions, AreTheHighestBelowTheFirstValueThatIsNotFinite) {
    const std::vector<double> K = {1.0, 0.5, 0.25, 0.25, INFINITY, 1.0};
    Converging c{};
    ASSERT_TRUE(top_of_dimensions(K.data(), 6, 3, &c));
    EXPECT_EQ(c.first, 1);
    EXPECT_EQ(c.end, 4);
    EXPECT_TRUE(SameBits(c.mean, 0x1.5555555555555p-2));  // 1/3
    EXPECT_TRUE(SameBits(c.change, 0.25));
    EXPECT_TRUE(SameBits(c.spread, 0.25));  // above the deviation, 0.144
    EXPECT_FALSE(top_of_dimensions(K.data(), 6, 5, &c));
}

TEST(Record, KeepsEachFieldInItsFirstPlaceAndReleasesEveryBlock) {
    Record record;
    record_scalar(record, "estimate", kNaN);
    record_texts(record, "notes");
    const std::int32_t range[2] = {3, 7};
    record_indices(record, "range", range, 2);
    record_scalar(record, "estimate", 2.5);
    record_append(record, "notes", "%d samples", 12);
    record_flag(record, "converged", true);
    ASSERT_EQ(record.count, 4);
    EXPECT_STREQ(record.fields[0].name, "estimate");
    EXPECT_TRUE(SameBits(record_number(record, "estimate"), 2.5));
    EXPECT_STREQ(record.fields[1].texts[0], "12 samples");
    EXPECT_EQ(record.fields[2].kind, FieldKind::indices);
    EXPECT_TRUE(record.fields[3].flag);
    EXPECT_TRUE(std::isnan(record_number(record, "absent")));
    record_release(record);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

}  // namespace
}  // namespace phasekit::estimate

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "estimate/scaling.h"

namespace phasekit::estimate {
namespace {

// Three dimensions (rows), the top two judged, six slope columns; column
// q of `top_rows` is the two top dimensions' slopes at step q.
struct PlateauCase {
    const char* what;
    std::vector<double> row1, row2;
    std::vector<bool> usable;
    bool found;
    Plateau plateau;
};

TEST(WidestPlateau, NeedsTopDimensionsThatAgreeAndAreFlat) {
    const std::vector<bool> all(6, true);
    const std::vector<PlateauCase> cases = {
        {"flat between two steep ends", {3, 2, 2, 2, 2, 1}, {3, 2, 2, 2, 2, 1}, all, true, {1, 4}},
        {"flat in r, but the dimensions differ by more than the tolerance",
         {2, 2, 2, 2, 2, 2}, {2.25, 2.25, 2.25, 2.25, 2.25, 2.25}, all, false, {0, 0}},
        {"an unusable step breaks the run", {3, 2, 2, 2, 2, 1}, {3, 2, 2, 2, 2, 1},
         {true, true, false, true, true, true}, true, {3, 4}},
        {"of two equally wide runs, the flatter", {2, 2.1, 5, 2, 2, 5}, {2, 2.1, 5, 2, 2, 5},
         all, true, {3, 4}},
        {"no run as wide as two steps", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, all, false,
         {0, 0}},
    };
    for (const PlateauCase& c : cases) {
        std::vector<double> slopes(18);
        for (std::size_t q = 0; q < 6; ++q) {
            slopes[3 * q] = 1.0;
            slopes[3 * q + 1] = c.row1[q];
            slopes[3 * q + 2] = c.row2[q];
        }
        bool usable[6];
        for (std::size_t q = 0; q < 6; ++q) usable[q] = c.usable[q];
        Plateau plateau{-1, -1};
        const bool found = widest_plateau(slopes.data(), 3, 1, usable, 6, 2, 0.1, 0.3, &plateau);
        EXPECT_EQ(found, c.found) << c.what;
        if (found && c.found) {
            EXPECT_EQ(plateau.first, c.plateau.first) << c.what;
            EXPECT_EQ(plateau.last, c.plateau.last) << c.what;
        }
    }
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(WidestLinearRange, EndsWhereTheCurveBends) {
    // y = t / 2 for t = 0 ... 7, then flat at 3.5: the halves of any wider
    // range differ in slope.
    std::vector<double> t(12), y(12);
    for (std::size_t k = 0; k < 12; ++k) {
        t[k] = static_cast<double>(k);
        y[k] = k < 8 ? 0.5 * t[k] : 3.5;
    }
    LinearRange range{};
    ASSERT_TRUE(widest_linear_range(t.data(), y.data(), 12, 4, 1.0, 0.1, &range));
    EXPECT_EQ(range.first, 0);
    EXPECT_EQ(range.last, 7);
    EXPECT_EQ(range.slope, 0.5);
    EXPECT_EQ(range.intercept, 0.0);
    EXPECT_EQ(range.gap, 0.0);
    // Less rise than asked for: none.
    EXPECT_FALSE(widest_linear_range(t.data(), y.data(), 12, 4, 4.0, 0.1, &range));
    // A sample that is not finite cuts the curve.
    y[1] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(widest_linear_range(t.data(), y.data(), 12, 4, 1.0, 0.1, &range));
    EXPECT_EQ(range.first, 2);
    EXPECT_EQ(range.last, 7);
    // Fewer than six points are never judged linear.
    EXPECT_FALSE(widest_linear_range(t.data() + 3, y.data() + 3, 5, 4, 1.0, 0.1, &range));
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(WidestLinearRange, LeavesOutAGentleBendThatKeepsTheHalvesClose) {
    // A ramp of slope 1 over t = 0 ... 12, half a step more, then flat: the
    // halves of 0 ... 13 agree within a tenth (slope 0.986), its thirds do not.
    std::vector<double> t(18), y(18);
    for (std::size_t k = 0; k < 18; ++k) {
        t[k] = static_cast<double>(k);
        y[k] = k <= 12 ? t[k] : 12.5;
    }
    LinearRange range{};
    ASSERT_TRUE(widest_linear_range(t.data(), y.data(), 18, 6, 1.0, 0.1, &range));
    EXPECT_EQ(range.first, 0);
    EXPECT_EQ(range.last, 12);
    EXPECT_EQ(range.slope, 1.0);
    EXPECT_EQ(range.intercept, 0.0);
    EXPECT_EQ(range.gap, 0.0);
}

}  // namespace
}  // namespace phasekit::estimate

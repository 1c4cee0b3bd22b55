/*
 * Checks the table of correlation sums that correlation_grid fills for a list of dimensions and a
 * list of radii. The tests call it through one helper that sizes the output, with the dimension
 * index running fastest, and confirms that no work block stays allocated. Expected cells come from
 * far pairs counted by hand, or from correlation_sum run on a series normalised in the test.
 * Comparisons are by bits, so the order of the floating-point steps matters as well as the value.
 */
#include "corrsum/correlation_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "corrsum/correlation_sum.h"
#include "common/workspace_libc.h"
#include "exact.h"

namespace {

using namespace phasekit;
using phasekit::testing::SameBits;

std::vector<double> grid(const std::vector<double>& x, std::int32_t tau,
                         const std::vector<std::int32_t>& dims, const std::vector<double>& radii,
                         std::int32_t w) {
    // A correlation sum lies between 0 and 1, so a cell that the call leaves unwritten keeps -7
    // and cannot pass for a result.
    std::vector<double> out(dims.size() * radii.size(), -7.0);
    correlation_grid(out.data(), Series{x.data(), static_cast<std::int32_t>(x.size())}, tau,
                     dims.data(), static_cast<std::int32_t>(dims.size()), radii.data(),
                     static_cast<std::int32_t>(radii.size()), w);
    EXPECT_EQ(0u, work_blocks_outstanding());
    return out;
}

TEST(CorrelationGrid, RampOfFiveInMemoryOrder) {
    // Normalised series -0.5, -0.25, 0, 0.25, 0.5; cell (j, q) at j + 2q.
    const auto C = grid({0, 1, 2, 3, 4}, 1, {1, 2}, {0.25, 0.5}, 1);
    ASSERT_EQ(4u, C.size());
    // Five vectors give P = 5 * 4 = 20. Neighbours differ by 0.25, which equals the radius and is
    // near, so the far pairs are those two or more apart: 3 + 2 + 1 = 6.
    EXPECT_TRUE(SameBits(C[0], 1.0 - (2.0 / 20.0) * 6.0));  // C(1, 0.25)
    EXPECT_TRUE(SameBits(C[0], 0x1.9999999999998p-2));
    EXPECT_TRUE(SameBits(C[1], 0.5));                        // C(2, 0.25) = 1 - (2/12)*3
    EXPECT_TRUE(SameBits(C[2], 1.0 - (2.0 / 20.0) * 3.0));  // C(1, 0.5)
    EXPECT_TRUE(SameBits(C[2], 0.7));
    EXPECT_TRUE(SameBits(C[3], 1.0 - (2.0 / 12.0) * 1.0));  // C(2, 0.5)
    EXPECT_TRUE(SameBits(C[3], 5.0 / 6.0));
}

TEST(CorrelationGrid, RangeReachesFromZeroToTheSeries) {
    // Radius 0.4 tells range 3 (steps of 1/3, two near pairs) from range 2
    // (steps of 0.5, none near).
    struct Row {
        std::vector<double> x;
        double expected;
    };
    // The maximum and minimum both start at 0, so 1, 2, 3 has range 3 and not 2. Its neighbours
    // are then 1/3 apart and near, and only the pair 2/3 apart is far. For -1, 0, 1 the steps are
    // 0.5, all three pairs are far and the cell is 0.
    const Row rows[] = {
        {{1, 2, 3}, 1.0 - (2.0 / 6.0) * 1.0},     // hi 3, lo 0
        {{-3, -2, -1}, 1.0 - (2.0 / 6.0) * 1.0},  // hi 0, lo -3
        {{-1, 0, 1}, 1.0 - (2.0 / 6.0) * 3.0},    // its own range 2
    };
    for (const Row& row : rows)
        EXPECT_TRUE(SameBits(grid(row.x, 1, {1}, {0.4}, 1)[0], row.expected)) << row.x[0];
}

TEST(CorrelationGrid, CallersSeriesIsUnchanged) {
    std::vector<double> x{3.5, -1.25, 7.0, 0.1, 2.0, -4.0};
    const std::vector<double> before = x;
    grid(x, 1, {1, 2}, {0.1, 0.3}, 1);
    EXPECT_EQ(0, std::memcmp(before.data(), x.data(), x.size() * sizeof(double)));
}

TEST(CorrelationGrid, DimensionsWithoutCoordinatesOrWithoutVectors) {
    std::vector<double> x(17);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.9 * i);
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    // With 17 samples and delay 2, M = 17 - (m - 1) * 2: 19 for m = 0, 21 for m = -1 and 1 for m =
    // 9. For the largest m the product passes 32 bits, so M has to be formed in a wider type.
    const auto C = grid(x, 2, {0, -1, 9, most}, {0.05, 0.3}, 1);
    for (int q = 0; q < 2; ++q) {
        EXPECT_TRUE(SameBits(C[0 + q * 4], 1.0));  // no coordinate: every pair near
        EXPECT_TRUE(SameBits(C[1 + q * 4], 1.0));
        EXPECT_TRUE(SameBits(C[2 + q * 4], 0.0));  // M = 1: no pair
        EXPECT_TRUE(SameBits(C[3 + q * 4], 0.0));  // no vector
    }
}

TEST(CorrelationGrid, ZeroSeriesMakesEveryCellWithAPairOne) {
    // Range 0: every normalised value is 0/0, and NaN differences are near.
    const std::vector<double> zeros(6, 0.0);
    const auto C = grid(zeros, 2, {1, 2, 3, 4}, {0.1, -1.0, 0.0}, 1);
    for (int q = 0; q < 3; ++q) {
        EXPECT_TRUE(SameBits(C[0 + 4 * q], 1.0));
        EXPECT_TRUE(SameBits(C[1 + 4 * q], 1.0));
        EXPECT_TRUE(SameBits(C[2 + 4 * q], 1.0));  // M = 2
        EXPECT_TRUE(SameBits(C[3 + 4 * q], 0.0));  // M = 0
    }
}

TEST(CorrelationGrid, ConstantSeriesIsAllNearForNonNegativeRadii) {
    const std::vector<double> c(9, -2.5);
    // The range runs from -2.5 to 0, so it is 2.5 and not 0, and each normalised value is 0. A
    // difference of 0 is not above a radius of 0, hence near.
    for (double v : grid(c, 1, {1, 3}, {0.0, 0.2}, 2)) EXPECT_TRUE(SameBits(v, 1.0));
}

TEST(CorrelationGrid, CellsAreCorrelationSumsOfTheNormalisedSeries) {
    const std::vector<double> x{0.3, 2.0, -1.0, 4.5, 4.4, 0.0, -2.0, 1.5, 3.0, 2.2, -0.7};
    const std::vector<std::int32_t> dims{1, 2, 3};
    const std::vector<double> radii{0.05, 0.2, 0.6};
    double sum = 0.0, hi = 0.0, lo = 0.0;
    for (double v : x) {
        // The sum runs in index order, and hi and lo start at 0, because the grid must match these
        // values bit for bit.
        sum = sum + v;
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    const double mean = sum / 11.0, range = hi - lo;
    std::vector<double> y;
    for (double v : x) y.push_back((v - mean) / range);
    for (std::int32_t w : {0, 1, 3}) {
        const auto C = grid(x, 2, dims, radii, w);
        for (int j = 0; j < 3; ++j)
            for (int q = 0; q < 3; ++q)
                EXPECT_TRUE(SameBits(C[j + 3 * q], correlation_sum(y.data(), 11, 2, j + 1, radii[q], w)));
    }
}

TEST(CorrelationGrid, EmptySeriesAndEmptyLists) {
    const auto C = grid({}, 1, {1, 2}, {0.5}, 1);
    EXPECT_TRUE(SameBits(C[0], 0.0));
    EXPECT_TRUE(SameBits(C[1], 0.0));
    EXPECT_TRUE(grid({1, 2, 3}, 1, {}, {0.5}, 1).empty());
    EXPECT_TRUE(grid({1, 2, 3}, 1, {1}, {}, 1).empty());
}

}  // namespace

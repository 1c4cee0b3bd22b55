#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "estimate/series_screen.h"
#include "rule_test_support.h"

namespace phasekit::estimate {
namespace {

std::vector<double> sine(std::size_t n, double period) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(6.283185307179586 * i / period);
    return x;
}

TEST(SeriesScreen, DriftIsTheSpreadOfSegmentMeansOverTheVariance) {
    // 0 ... 19: ten segments of two, means 0.5, 2.5, ...: 33 / 33.25.
    std::vector<double> ramp(20);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
    const SeriesScreen line = screen_series(of(ramp));
    EXPECT_EQ(bits_of(line.drift_index), bits_of(0x1.fc267f099fc26p-1));
    EXPECT_TRUE(line.drifting);
    EXPECT_TRUE(line.straight_line);

    const SeriesScreen periodic = screen_series(of(sine(2000, 37.3)));
    EXPECT_LT(periodic.drift_index, 0.01);
    EXPECT_FALSE(periodic.drifting);
    EXPECT_FALSE(periodic.straight_line);
    EXPECT_TRUE(std::isnan(screen_series(of({1, 2, 3})).drift_index));
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(SeriesScreen, NamesOutliersInRobustUnits) {
    std::vector<double> x = sine(1000, 37.3);
    const SeriesScreen clean = screen_series(of(x));
    EXPECT_EQ(clean.outlier_count, 0);
    EXPECT_EQ(clean.farthest_outlier, 0.0);
    for (std::size_t i : {17u, 400u, 401u, 950u, 960u, 999u}) x[i] += i == 401u ? -100.0 : 100.0;
    const SeriesScreen spiked = screen_series(of(x));
    EXPECT_EQ(spiked.outlier_count, 6);
    const std::int32_t first[kOutliersNamed] = {17, 400, 401, 950, 960};
    for (std::int32_t k = 0; k < kOutliersNamed; ++k) EXPECT_EQ(spiked.first_outliers[k], first[k]);
    // The bulk's median absolute deviation is sin(pi/4); the farthest spike is ~100.7 out.
    EXPECT_NEAR(spiked.robust_unit, kRobustUnit * std::sqrt(0.5), 0.01);
    EXPECT_NEAR(spiked.farthest_outlier, 100.7 / (kRobustUnit * std::sqrt(0.5)), 1.0);
    EXPECT_TRUE(spiked.outlying);
    EXPECT_FALSE(spiked.heavy_tailed);
    // Held at the bulk: each spike at the bulk's extreme on its side.
    std::vector<double> held(x.size());
    hold_outliers_at_bulk(held.data(), of(x), spiked);
    EXPECT_EQ(held[17], spiked.bulk_high);
    EXPECT_EQ(held[401], spiked.bulk_low);
    EXPECT_EQ(held[18], x[18]);
    EXPECT_LE(spiked.bulk_high, 1.0);
    EXPECT_GE(spiked.bulk_low, -1.0);
    // Many samples far out: heavy tails, not a few outliers.
    for (std::size_t i = 0; i < 20; ++i) x[50 * i + 3] = 100.0;
    const SeriesScreen tails = screen_series(of(x));
    EXPECT_TRUE(tails.heavy_tailed);
    EXPECT_FALSE(tails.outlying);
    // Half the samples or more equal: no robust unit, no outliers judged.
    std::vector<double> sparse(100, 0.0);
    sparse[10] = 5.0;
    EXPECT_EQ(screen_series(of(sparse)).robust_unit, 0.0);
    EXPECT_EQ(screen_series(of(sparse)).outlier_count, 0);
}

// The robust unit is kRobustUnit times the median absolute deviation from
// the median: a few series by hand (odd and even lengths, one side's
// deviations all smaller, ties), then random series of every length up to
// 60 against the deviations sorted here.
TEST(SeriesScreen, RobustUnitIsTheMedianAbsoluteDeviation) {
    struct Row {
        std::vector<double> x;
        double deviation;
    };
    const Row rows[] = {
        {{5, 1, 9, 2, 7}, 3.0},        // deviations 0 2 3 4 4
        {{1, 2, 4, 10}, 1.5},          // median 3: deviations 1 1 2 7
        {{0, 10, 11, 12, 13}, 1.0},    // 0 1 1 2 11: one far on the left
        {{-4, -4, -4, 8, 20}, 0.0},    // ties at the median
        {{3.5}, 0.0},
        {{1, 2}, 0.5},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(screen_series(of(row.x)).robust_unit, kRobustUnit * row.deviation) << row.x[0];
    }
    std::uint64_t state = 7;
    for (int n = 1; n <= 60; ++n) {
        std::vector<double> x(n);
        for (double& v : x) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            v = static_cast<double>((state >> 33) % 40) / 4.0 - (n % 3 == 0 ? 9.0 : 0.0);
        }
        std::vector<double> sorted = x;
        std::sort(sorted.begin(), sorted.end());
        const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
        std::vector<double> deviations(n);
        for (int i = 0; i < n; ++i) deviations[i] = std::fabs(x[i] - median);
        std::sort(deviations.begin(), deviations.end());
        const double expected = n % 2 == 1 ? deviations[n / 2]
                                           : (deviations[n / 2 - 1] + deviations[n / 2]) / 2.0;
        EXPECT_EQ(screen_series(of(x)).robust_unit, kRobustUnit * expected) << "n " << n;
    }
}

// The order statistics the screen reads (median, median absolute
// deviation, the lattice) by selection and radix sort on keys, against the
// same read from a comparison sort here, on series of every kind of order:
// ties, zeros of both signs, values that share all but their last bits
// (every digit of the selection read), middle ranks in far-apart digits,
// subnormal to huge magnitudes. A zero median is +0 either way.
TEST(SeriesScreen, OrderStatisticsAreThoseOfTheComparisonSort) {
    std::uint64_t state = 11;
    const auto draw = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;  // 53 bits
    };
    struct Kind {
        const char* what;
        double (*value)(std::uint64_t r, std::size_t i, std::size_t n);
    };
    const Kind kinds[] = {
        {"both signs", [](std::uint64_t r, std::size_t, std::size_t) {
             return (static_cast<double>(r) * 0x1p-53 - 0.5) * 100.0;
         }},
        {"twenty tied values",
         [](std::uint64_t r, std::size_t, std::size_t) { return static_cast<double>(r % 20) / 4.0 - 2.0; }},
        {"zeros of both signs among few values", [](std::uint64_t r, std::size_t, std::size_t) {
             const double few[] = {-0.0, 0.0, 1.0, -1.0, 0.5, -0.0, 0.0};
             return few[r % 7];
         }},
        {"mostly zeros of both signs", [](std::uint64_t r, std::size_t, std::size_t) {
             return r % 10 == 0 ? 3.0 : r % 2 == 0 ? -0.0 : 0.0;
         }},
        {"8-bit levels of a sine", [](std::uint64_t, std::size_t i, std::size_t) {
             return std::round(std::sin(0.37 * static_cast<double>(i)) * 127.5) / 127.5;
         }},
        {"neighbours of one in the last bits", [](std::uint64_t r, std::size_t, std::size_t) {
             return 1.0 + static_cast<double>(r % 300) * 0x1p-52;
         }},
        {"two halves far apart", [](std::uint64_t r, std::size_t i, std::size_t n) {
             return (2 * i < n ? -1e10 : 1e-10) * (1.0 + static_cast<double>(r % 5) * 0x1p-40);
         }},
        {"subnormal to huge", [](std::uint64_t r, std::size_t, std::size_t) {
             const int exponent = static_cast<int>(r % 2000) - 1074;
             return std::ldexp(r % 3 == 0 ? -1.0 : 1.0, exponent);
         }},
    };
    for (const Kind& kind : kinds) {
        for (std::size_t n : {1u, 2u, 3u, 64u, 65u, 66u, 1000u, 1001u, 4096u}) {
            std::vector<double> x(n);
            for (std::size_t i = 0; i < n; ++i) x[i] = kind.value(draw(), i, n);
            const std::vector<double> kept = x;
            const SeriesScreen screen = screen_series(of(x));
            EXPECT_EQ(x, kept);

            std::vector<double> sorted = x;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t half = n / 2;
            const double median = (n % 2 == 1 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2.0) + 0.0;
            std::vector<double> deviations(n);
            for (std::size_t i = 0; i < n; ++i) deviations[i] = std::fabs(x[i] - median);
            std::sort(deviations.begin(), deviations.end());
            const double deviation =
                n % 2 == 1 ? deviations[half] : (deviations[half - 1] + deviations[half]) / 2.0;
            std::int32_t distinct = 1;
            double quantum = 0.0;
            for (std::size_t i = 1; i < n; ++i) {
                const double gap = sorted[i] - sorted[i - 1];
                if (gap > 0.0) ++distinct;
                if (gap > 0.0 && (quantum == 0.0 || gap < quantum)) quantum = gap;
            }
            const double levels = quantum > 0.0 ? (sorted[n - 1] - sorted[0]) / quantum + 1.0 : 1.0;

            EXPECT_EQ(bits_of(screen.median), bits_of(median)) << kind.what << ", n " << n;
            EXPECT_EQ(bits_of(screen.robust_unit), bits_of(kRobustUnit * deviation))
                << kind.what << ", n " << n;
            EXPECT_EQ(screen.distinct_values, distinct) << kind.what << ", n " << n;
            EXPECT_EQ(bits_of(screen.quantum), bits_of(quantum)) << kind.what << ", n " << n;
            EXPECT_EQ(bits_of(screen.levels), bits_of(levels)) << kind.what << ", n " << n;
        }
    }
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(SeriesScreen, FindsTheLatticeOfQuantisedValues) {
    const SeriesScreen few = screen_series(of({0.0, 0.5, 0.5, 1.5, 1.0}));
    EXPECT_EQ(few.distinct_values, 4);
    EXPECT_EQ(few.quantum, 0.5);
    EXPECT_EQ(few.levels, 4.0);
    EXPECT_TRUE(few.coarse);

    std::vector<double> x = sine(5000, 37.3);
    EXPECT_FALSE(screen_series(of(x)).coarse);
    for (double& v : x) v = std::round(v * 127.5) * 0.04;  // 256 levels
    const SeriesScreen eight_bit = screen_series(of(x));
    EXPECT_TRUE(eight_bit.coarse);
    EXPECT_LE(eight_bit.distinct_values, 256);
    for (double& v : x) v = std::round(v * 127.5) * 0.5 / 127.5;  // twice as fine: 511 levels
    EXPECT_FALSE(screen_series(of(x)).coarse);

    const SeriesScreen constant = screen_series(of({2.0, 2.0, 2.0}));
    EXPECT_EQ(constant.quantum, 0.0);
    EXPECT_EQ(constant.levels, 1.0);
    EXPECT_TRUE(constant.straight_line);
}

TEST(SeriesScreen, AStraightLineAllowsOnlyRounding) {
    std::vector<double> x(500);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.1 * static_cast<double>(i) + 3.0;
    EXPECT_TRUE(screen_series(of(x)).straight_line);
    x[250] += 1e-6;
    EXPECT_FALSE(screen_series(of(x)).straight_line);
}

}  // namespace
}  // namespace phasekit::estimate

// What a series can support before any invariant is read from it: drift
// (non-stationarity), a few outliers far outside the bulk, a coarse
// quantisation, a trivial (straight-line) series. Each finding is measured
// here once; the estimators turn it into a verdict and a note.
#pragma once

#include <cstdint>

#include "common/series.h"

namespace phasekit::estimate {

// Drift: the variance of the means of kDriftSegments equal consecutive
// segments over the variance of the series (population variances, sums in
// index order; the last N mod kDriftSegments samples join no segment).
// Stationary series of a few thousand samples stay well below the limit;
// a random walk or a trend of the size of the signal reach 0.35-1.
inline constexpr std::int32_t kDriftSegments = 10;
inline constexpr double kDriftLimit = 0.25;

// Outliers: samples farther than kOutlierLimit robust units from the
// median, a robust unit being 1.4826 times the median absolute deviation
// (the standard deviation, for Gaussian data).
inline constexpr double kOutlierLimit = 10.0;
inline constexpr double kRobustUnit = 1.4826;
inline constexpr std::int32_t kOutliersNamed = 5;
// More than this fraction of the samples so far out is a heavy-tailed
// distribution, not a few outliers.
inline constexpr double kFewOutliers = 0.01;

// Heavy quantisation: the values lie on a lattice of at most kCoarseLevels
// levels over their range (8-bit data or coarser).
inline constexpr double kCoarseLevels = 256.0;

// What the outliers are: from the median and the median absolute
// deviation, each an order statistic of x found by selection.
struct OutlierScreen {
    double median;       // +0 when zero, whichever the zeros of x
    double robust_unit;  // kRobustUnit * median absolute deviation; 0 when
                         // half the samples or more share one value
    std::int32_t outlier_count;
    std::int32_t first_outliers[kOutliersNamed];  // 0-based indices, in order
    double farthest_outlier;  // largest |x - median| / robust_unit, 0 when none
    bool outlying;      // a few outliers: 1 ... kFewOutliers * N of them
    bool heavy_tailed;  // more than that
    double bulk_low;    // the extremes of the samples that are not outliers
    double bulk_high;
};

// Everything but the lattice: what needs no order of the values beyond
// the selections of the outliers.
struct ScreenWithoutLattice : OutlierScreen {
    double drift_index;  // NaN with fewer than kDriftSegments samples
    bool drifting;       // drift_index > kDriftLimit
    bool straight_line;  // every second difference within 1e-9 of the range
};

struct SeriesScreen : ScreenWithoutLattice {
    std::int32_t distinct_values;
    double quantum;  // smallest gap between two distinct values (0: constant)
    double levels;   // range / quantum + 1 (1: constant)
    bool coarse;     // levels <= kCoarseLevels
};

// The median of x and the median of |x - median| (for an even N, the mean
// of the two middle values, (a + b) / 2), each found by a radix selection
// on the keys of common/ordered_keys.h, then the outliers in one pass.
// x must be finite.
OutlierScreen screen_outliers(Series x);

// screen_outliers, then the drift, the range and the line in a pass each.
// x must be finite.
ScreenWithoutLattice screen_without_lattice(Series x);

// screen_without_lattice and the lattice, from the keys of the values
// sorted (common/ordered_keys.h). x must be finite.
SeriesScreen screen_series(Series x);

// x with each outlier of `screen` held at the nearer extreme of the bulk,
// into out[0 ... N): the histogram of the mutual information then spans
// the bulk, not the outliers. Other samples are copied as they are.
void hold_outliers_at_bulk(double* out, Series x, const OutlierScreen& screen);

}  // namespace phasekit::estimate

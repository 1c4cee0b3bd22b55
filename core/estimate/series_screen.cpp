#include "estimate/series_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/poll_pacer.h"
#include "common/workspace.h"

namespace phasekit::estimate {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Median of sorted values[0 ... n), n >= 1.
double sorted_median(const double* values, std::int32_t n) {
    const std::int32_t half = n / 2;
    return n % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

// The median of the deviations |v - centre| of the ascending values, as
// sorted_median of the deviations sorted: from the centre outwards the
// deviations on each side ascend, so merging the two sides meets them in
// ascending order, in linear time.
double sorted_deviation_median(const double* sorted, std::int32_t n, double centre) {
    std::int32_t right = static_cast<std::int32_t>(std::lower_bound(sorted, sorted + n, centre) - sorted);
    std::int32_t left = right - 1;
    double previous = 0.0;
    double current = 0.0;
    for (std::int32_t taken = 0; taken <= n / 2; ++taken) {
        const bool from_left = left >= 0 && (right >= n || std::fabs(sorted[left] - centre) <=
                                                               std::fabs(sorted[right] - centre));
        previous = current;
        current = from_left ? std::fabs(sorted[left--] - centre) : std::fabs(sorted[right++] - centre);
    }
    return n % 2 == 1 ? current : (previous + current) / 2.0;
}

double mean_of(const double* x, std::int32_t n) {
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) sum += x[i];
    return sum / static_cast<double>(n);
}

double variance_of(const double* x, std::int32_t n) {
    const double mean = mean_of(x, n);
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        sum += d * d;
    }
    return sum / static_cast<double>(n);
}

double drift_index(Series x) {
    const std::int32_t length = x.length / kDriftSegments;
    if (length < 1) return kNaN;
    const double total = variance_of(x.data, x.length);
    if (!(total > 0.0)) return 0.0;
    double means[kDriftSegments];
    for (std::int32_t s = 0; s < kDriftSegments; ++s) {
        means[s] = mean_of(x.data + static_cast<std::int64_t>(s) * length, length);
    }
    return variance_of(means, kDriftSegments) / total;
}

bool is_straight_line(Series x, double range) {
    const double tolerance = 1e-9 * range;
    for (std::int32_t i = 1; i + 1 < x.length; ++i) {
        const double second = (x.data[i + 1] - x.data[i]) - (x.data[i] - x.data[i - 1]);
        if (std::fabs(second) > tolerance) return false;
    }
    return true;
}

}  // namespace

SeriesScreen screen_series(Series x) {
    SeriesScreen screen{};
    screen.drift_index = drift_index(x);
    screen.drifting = screen.drift_index > kDriftLimit;
    if (x.length < 1) return screen;

    const std::size_t n = static_cast<std::size_t>(x.length);
    double* sorted = static_cast<double*>(work_malloc(sizeof(double) * n));
    std::copy(x.data, x.data + n, sorted);
    std::sort(sorted, sorted + n);
    // The host may look after the sort.
    PollPacer pacer(0.0);
    pacer.advance(32.0 * static_cast<double>(n));
    const double range = sorted[n - 1] - sorted[0];
    const double sorted_low = sorted[0];
    const double sorted_high = sorted[n - 1];
    screen.median = sorted_median(sorted, x.length);

    screen.distinct_values = 1;
    screen.quantum = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double gap = sorted[i] - sorted[i - 1];
        if (gap > 0.0) {
            ++screen.distinct_values;
            if (screen.quantum == 0.0 || gap < screen.quantum) screen.quantum = gap;
        }
    }
    screen.levels = screen.quantum > 0.0 ? range / screen.quantum + 1.0 : 1.0;
    screen.coarse = screen.levels <= kCoarseLevels;
    screen.straight_line = is_straight_line(x, range);

    screen.robust_unit = kRobustUnit * sorted_deviation_median(sorted, x.length, screen.median);
    work_free(sorted);

    screen.bulk_low = sorted_low;
    screen.bulk_high = sorted_high;
    if (screen.robust_unit > 0.0) {
        const double limit = kOutlierLimit * screen.robust_unit;
        bool first_inlier = true;
        for (std::int32_t i = 0; i < x.length; ++i) {
            const double distance = std::fabs(x.data[i] - screen.median);
            if (!(distance > limit)) {
                if (first_inlier || x.data[i] < screen.bulk_low) screen.bulk_low = x.data[i];
                if (first_inlier || x.data[i] > screen.bulk_high) screen.bulk_high = x.data[i];
                first_inlier = false;
                continue;
            }
            if (screen.outlier_count < kOutliersNamed) {
                screen.first_outliers[screen.outlier_count] = i;
            }
            ++screen.outlier_count;
            const double units = distance / screen.robust_unit;
            if (units > screen.farthest_outlier) screen.farthest_outlier = units;
        }
    }
    screen.heavy_tailed =
        static_cast<double>(screen.outlier_count) > kFewOutliers * static_cast<double>(x.length);
    screen.outlying = screen.outlier_count > 0 && !screen.heavy_tailed;
    return screen;
}

void hold_outliers_at_bulk(double* out, Series x, const SeriesScreen& screen) {
    const double limit = kOutlierLimit * screen.robust_unit;
    for (std::int32_t i = 0; i < x.length; ++i) {
        const double v = x.data[i];
        const bool outlier = screen.robust_unit > 0.0 && std::fabs(v - screen.median) > limit;
        out[i] = !outlier ? v : (v < screen.median ? screen.bulk_low : screen.bulk_high);
    }
}

}  // namespace phasekit::estimate

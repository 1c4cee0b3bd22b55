/*
 * Measures a series' typical distance between delay vectors and the resolution of its quantised
 * values, both in the correlation grid's units, and derives from them where a correlation integral
 * is read. The median sets the default radii, and the lattice radius is the lower limit in the
 * slope test. The functions keep no state between calls.
 */
#include "estimate/radius_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/poll_pacer.h"
#include "common/workspace.h"
#include "corrsum/correlation_grid.h"

namespace phasekit::estimate {

DistanceScale far_distance_scale(Series x, std::int32_t tau, std::int32_t m, double quantum) {
    DistanceScale scale{std::numeric_limits<double>::quiet_NaN(), 0.0};
    if (x.length < 1 || tau < 0 || m < 1) return scale;
    const std::int64_t span = static_cast<std::int64_t>(m - 1) * tau;
    const std::int64_t M = static_cast<std::int64_t>(x.length) - span;
    const std::int64_t pairs = M / 2;
    if (pairs < 1) return scale;
    double* y = normalised_copy(x);
    // M = 981 gives 490 pairs 491 apart, so the last pair is 489 and 980, the last vector.
    const std::int64_t apart = M - pairs;
    double* distances = static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(pairs)));
    for (std::int64_t i = 0; i < pairs; ++i) {
        double largest = 0.0;
        for (std::int64_t c = 0; c < m; ++c) {
            const double d = std::fabs(y[i + c * tau] - y[i + apart + c * tau]);
            if (d > largest) largest = d;
        }
        distances[i] = largest;
    }
    double lo = x.data[0];
    double hi = x.data[0];
    double y_lo = y[0];
    double y_hi = y[0];
    for (std::int32_t i = 1; i < x.length; ++i) {
        lo = std::min(lo, x.data[i]);
        hi = std::max(hi, x.data[i]);
        y_lo = std::min(y_lo, y[i]);
        y_hi = std::max(y_hi, y[i]);
    }
    work_free(y);
    std::sort(distances, distances + pairs);
    PollPacer(0.0).advance(32.0 * static_cast<double>(pairs) + static_cast<double>(pairs) * m);
    const std::int64_t half = pairs / 2;
    scale.median = pairs % 2 == 1 ? distances[half] : (distances[half - 1] + distances[half]) / 2.0;
    work_free(distances);
    // The ratio of ranges converts the quantum to grid units: a quantum of 0.01 with range 2 in x
    // and 1 in y gives 8 * 0.01 * 0.5 = 0.04. The test on hi and lo avoids dividing by zero for a
    // constant series.
    if (quantum > 0.0 && hi > lo) scale.lattice = kLatticeQuanta * quantum * ((y_hi - y_lo) / (hi - lo));
    return scale;
}

void radii_from_median(double* radii, double median) {
    // 2^(j/4) for j = 0 ... 3, each rounded once.
    static constexpr double kQuarterOctaves[kRadiiPerOctave] = {
        1.0, 0x1.306fe0a31b715p+0, 0x1.6a09e667f3bcdp+0, 0x1.ae89f995ad3adp+0};
    // q = 5 gives median * 2^(1/4) * 2^-9, and q = 40 the median itself.
    for (std::int32_t q = 0; q < kDefaultRadii; ++q) {
        radii[q] = std::ldexp(median * kQuarterOctaves[q % kRadiiPerOctave],
                              q / kRadiiPerOctave - kRadiusOctaves);
    }
}

bool slope_can_scale(double c_high, double r_low, double lattice) {
    return c_high <= kSaturatedIntegral && r_low >= lattice;
}

}  // namespace phasekit::estimate

// The pieces several estimators read their curves with: the sample
// deviation, the first local minimum, the autocorrelation time, local slopes
// and the searches for a flat or a linear range (the mean in index order is
// common/moments.h's). Each is one function, so a rule can be replaced in
// one place.
#pragma once

#include <cstdint>

#include "common/moments.h"

namespace phasekit::estimate {

// Sample standard deviation: squared deviations from the mean in order, over
// count - 1 (0 for one finite value).
double sample_deviation(const double* values, std::int64_t count);
// Round half away from zero.
double round_half_away(double value);

// The first k with y[k] < y[k-1] and y[k] <= y[k+1]; -1 when none.
std::int32_t first_local_minimum(const double* y, std::int32_t count);

// The first lag at which the autocorrelation of x falls below 1/e (at least
// 1; n / 4 when it never does).
std::int32_t autocorrelation_time(const double* x, std::int32_t n);

// Local slopes of log C against log r between neighbouring radii:
// slopes[j + q * rows] for q = 0 ... k - 2, C rows x k column-major.
void local_slopes(double* slopes, const double* C, std::int32_t rows, const double* radii,
                  std::int32_t k);

// The widest run of consecutive slope columns a ... b (at least `width`,
// every column usable) over which the rows `first_row` ... rows - 1 agree
// (their mean slopes differ by at most `tolerance`) and are flat (every
// slope within `deviation` of their common mean); among equally wide runs
// the one whose slopes vary least. False when there is none.
struct Plateau {
    std::int32_t first;
    std::int32_t last;
};
bool widest_plateau(const double* slopes, std::int32_t rows, std::int32_t first_row,
                    const bool* usable, std::int32_t steps, std::int32_t width, double tolerance,
                    double deviation, Plateau* plateau);

// The widest range a ... b (0-based, at least `shortest` and at least
// kLeastLinearPoints points, every y finite) of the curve y(t) whose
// least-squares slope is positive, rises by at least `min_rise` over the
// range and whose thirds' slopes lie within `tolerance` of it of each other
// (thirds of length/3 and 2*length/3 points from a, the last the rest);
// among equally wide ranges the one whose thirds agree best. False when
// there is none.
constexpr std::int32_t kLeastLinearPoints = 6;
struct LinearRange {
    std::int32_t first;
    std::int32_t last;
    double slope;
    double intercept;
    double gap;  // the largest minus the least slope of the three thirds
};
bool widest_linear_range(const double* t, const double* y, std::int32_t points,
                         std::int32_t shortest, double min_rise, double tolerance,
                         LinearRange* range);

// Convergence across dimensions: the `top` highest entries below the first
// that is not finite. `last` (exclusive) is where they end; false when fewer
// than `top` finite entries lead the list.
struct Converging {
    std::int32_t first;
    std::int32_t end;
    double mean;
    double change;  // |last - first| of the top entries
    double spread;  // the larger of their deviation and the change
};
bool top_of_dimensions(const double* values, std::int32_t count, std::int32_t top,
                       Converging* converging);

}  // namespace phasekit::estimate

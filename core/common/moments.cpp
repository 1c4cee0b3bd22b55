/*
 * Computes the mean, squared deviations, variance and deviation in plain index-order loops that
 * build on one another, so their rounding is repeatable.
 */
#include "common/moments.h"

#include <cmath>

namespace phasekit {

double mean_in_order(const double* x, std::int64_t n) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) sum += x[i];
    return sum / static_cast<double>(n);
}

double squared_deviations(const double* x, std::int64_t n, double centre) {
    double squares = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double d = x[i] - centre;
        squares += d * d;
    }
    return squares;
}

Moments population_moments(const double* x, std::int64_t n) {
    const double mean = mean_in_order(x, n);
    // For 1, 2, 3 the mean is 2 and the squares sum to 2, giving 2/3.
    return {mean, squared_deviations(x, n, mean) / static_cast<double>(n)};
}

double population_deviation(const double* x, std::int64_t n) {
    return std::sqrt(population_moments(x, n).variance);
}

}  // namespace phasekit

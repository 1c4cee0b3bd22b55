// The mean and the population variance and deviation of a sample, in one
// fixed order of operations, for every routine whose result depends on
// them: a change here moves all of them at once.
#pragma once

#include <cstdint>

namespace phasekit {

// mean = (x_0 + x_1 + ... + x_{n-1}) / n: the sum from 0.0 in index order,
// divided by n as a double. n = 0 gives NaN (0 / 0).
double mean_in_order(const double* x, std::int64_t n);

// sum of (x_i - centre)^2, from 0.0 in index order, each deviation formed
// and squared on its own: n times the population variance when centre is
// the mean.
double squared_deviations(const double* x, std::int64_t n, double centre);

// Two-pass moments: mean = mean_in_order(x, n) and
// variance = squared_deviations(x, n, mean) / n, n as a double.
struct Moments {
    double mean;
    double variance;
};
Moments population_moments(const double* x, std::int64_t n);

// sigma = sqrt(population_moments(x, n).variance); NaN for n = 0.
double population_deviation(const double* x, std::int64_t n);

}  // namespace phasekit

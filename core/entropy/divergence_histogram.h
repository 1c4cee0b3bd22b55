// Pieces of the fast entropy routine (its definition forms its own).
#pragma once

#include <cmath>
#include <cstdint>

#include "common/libm.h"
#include "common/moments.h"

namespace phasekit {

// Mean absolute deviation from the mean, both sums in index order from 0.0
// and divided by n as a double.
inline double mean_absolute_deviation(const double* y, std::int32_t n) {
    const double mean = mean_in_order(y, n);
    double deviation = 0.0;
    for (std::int32_t i = 0; i < n; ++i) deviation += std::fabs(y[i] - mean);
    return deviation / static_cast<double>(n);
}

// K from the histogram of M cells (cell j counts divergence time j + 1):
// S0 = sum h[j], S1 = sum (j+1) * h[j] in ascending j, b = S1 / S0,
// t = 1 - 1/b, K = -((log(t) * fs) / tau), in exactly that order.
inline double entropy_from_histogram(const std::int64_t* h, std::int64_t M,
                                     std::int32_t fs, std::int32_t tau) {
    double S0 = 0.0;
    double S1 = 0.0;
    for (std::int64_t j = 0; j < M; ++j) {
        S0 += static_cast<double>(h[j]);
        S1 += static_cast<double>((j + 1) * h[j]);
    }
    const double mean_time = S1 / S0;
    const double t = 1.0 - 1.0 / mean_time;
    return -((libm_log(t) * static_cast<double>(fs)) / static_cast<double>(tau));
}

}  // namespace phasekit

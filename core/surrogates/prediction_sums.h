// The sums of the prediction error over a list of neighbours, shared by
// the fast routine and its definition (which differ only in the search).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/moments.h"

namespace phasekit {

inline double prediction_error_from_neighbours(const std::int32_t* neighbour, const double* x,
                                               std::int32_t n, std::int32_t points,
                                               std::int32_t tau, std::int32_t m, std::int32_t h) {
    const std::int64_t ahead = static_cast<std::int64_t>(m - 1) * tau + h;
    double squares = 0.0;
    std::int64_t count = 0;
    for (std::int32_t i = 0; i < points; ++i) {
        if (neighbour[i] < 0) continue;
        const double e = x[i + ahead] - x[neighbour[i] + ahead];
        squares += e * e;
        ++count;
    }
    const double sigma = population_deviation(x, n);
    if (count == 0 || sigma == 0.0) return std::numeric_limits<double>::quiet_NaN();
    return std::sqrt(squares / static_cast<double>(count)) / sigma;
}

}  // namespace phasekit

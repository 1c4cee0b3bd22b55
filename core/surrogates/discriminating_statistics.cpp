/*
 * Computes scalar statistics of a series x of n samples: the asymmetry directly, the others
 * through the neighbour, prediction and correlation kernels.
 */
#include "surrogates/discriminating_statistics.h"

#include <cmath>
#include <limits>

#include "common/workspace.h"
#include "neighbours/nearest_neighbour.h"
#include "corrsum/correlation_sum.h"
#include "surrogates/prediction_sums.h"

namespace phasekit {

double time_reversal_asymmetry(const double* x, std::int32_t n, std::int32_t tau) {
    // Dividing by squares^1.5 cancels the scale of x: 0, 1, 3 at tau 1 has differences 1 and 2,
    // giving 9 / 5^1.5, about 0.805.
    double cubes = 0.0, squares = 0.0;
    for (std::int64_t i = 0; i + tau < n; ++i) {
        const double d = x[i + tau] - x[i];
        const double d2 = d * d;
        squares += d2;
        cubes += d2 * d;
    }
    // Also reached when tau >= n leaves no pairs.
    if (squares == 0.0) return std::numeric_limits<double>::quiet_NaN();
    return cubes / (squares * std::sqrt(squares));
}

std::int64_t prediction_points(std::int32_t n, std::int32_t tau, std::int32_t m, std::int32_t h) {
    // Widened before multiplying to avoid 32-bit overflow; n = 100, tau = 2, m = 3, h = 1 gives
    // 95, and short series can give zero or less.
    return static_cast<std::int64_t>(n) - static_cast<std::int64_t>(m - 1) * tau - h;
}

double prediction_error(const double* x, std::int32_t n, std::int32_t tau, std::int32_t m,
                        std::int32_t w, std::int32_t h) {
    const std::int32_t points = static_cast<std::int32_t>(prediction_points(n, tau, m, h));
    auto* neighbour = static_cast<std::int32_t*>(work_malloc(sizeof(std::int32_t) * points));
    // Passes points, not n, so each vector searched has a sample h ahead.
    nearest_neighbours(neighbour, x, points, tau, m, w);
    const double error = prediction_error_from_neighbours(neighbour, x, n, points, tau, m, h);
    work_free(neighbour);
    return error;
}

double correlation_sum_at(const double* x, std::int32_t n, std::int32_t tau, std::int32_t m,
                          double r, std::int32_t w) {
    return correlation_sum(x, n, tau, m, r, w);
}

}  // namespace phasekit

/*
 * Computes the two statistics straight from the definition routines for the neighbour search and
 * the correlation sum, as a reference. The prediction error takes its sums from the routine in
 * prediction_sums.h.
 */
#include <vector>

#include "neighbours/nearest_neighbour.h"
#include "corrsum/correlation_sum.h"
#include "surrogates/discriminating_statistics.h"
#include "surrogates/prediction_sums.h"

namespace phasekit {

double prediction_error_definition(const double* x, std::int32_t n, std::int32_t tau,
                                   std::int32_t m, std::int32_t w, std::int32_t h) {
    // P > w >= 0 makes this count positive; a negative one would turn into a huge unsigned size in
    // the vector below.
    const std::int32_t points = static_cast<std::int32_t>(prediction_points(n, tau, m, h));
    std::vector<std::int32_t> neighbour(points);
    for (std::int32_t i = 0; i < points; ++i) {
        neighbour[i] = nearest_neighbour_definition(x, points, tau, m, w, i);
    }
    return prediction_error_from_neighbours(neighbour.data(), x, n, points, tau, m, h);
}

double correlation_sum_at_definition(const double* x, std::int32_t n, std::int32_t tau,
                                     std::int32_t m, double r, std::int32_t w) {
    return correlation_sum_definition(x, n, tau, m, r, w);
}

}  // namespace phasekit

/*
 * Computes the same averages directly, with an exhaustive neighbour search for each point and a
 * separate pass over the points for each k. It takes its distances from delay_distance_definition
 * but shares libm_log with the fast routine, so equal distances give equal terms.
 */
#include <cstddef>
#include <limits>

#include "common/libm.h"
#include "common/workspace.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {

void lyapunov_divergence_definition(double* y, double* count, const double* x,
                                    std::int32_t n, std::int32_t tau, std::int32_t m,
                                    std::int32_t w, std::int32_t K) {
    if (K < 0) return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t points =
        static_cast<std::int64_t>(n) - (static_cast<std::int64_t>(m) - 1) * tau - K;
    const auto P = static_cast<std::int32_t>(points > 0 ? points : 0);
    auto* neighbour =
        static_cast<std::int32_t*>(work_malloc(static_cast<std::size_t>(P) * sizeof(std::int32_t)));
    // Neighbours are chosen once, at step 0, and the same pairs are then followed through every k.
    for (std::int32_t i = 0; i < P; ++i) {
        neighbour[i] = nearest_neighbour_definition(x, P, tau, m, w, i);
    }
    // With P = 0 this loop still runs, writing count 0 and NaN for each k.
    for (std::int64_t k = 0; k <= K; ++k) {
        double sum = 0.0;
        std::int64_t terms = 0;
        for (std::int32_t i = 0; i < P; ++i) {
            if (neighbour[i] < 0) continue;
            const double distance =
                delay_distance_definition(x, i + k, neighbour[i] + k, tau, m);
            if (distance > 0.0) {
                sum += libm_log(distance);
                ++terms;
            }
        }
        count[k] = static_cast<double>(terms);
        y[k] = terms == 0 ? nan : sum / static_cast<double>(terms);
    }
    work_free(neighbour);
}

}  // namespace phasekit

#include "neighbours/false_neighbour_scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "common/workspace.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {

void false_neighbour_scan(double* E1, double* E2, const double* x, std::int32_t n,
                          std::int32_t tau, std::int32_t mmax, std::int32_t w) {
    if (mmax < 1) return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t most_points = static_cast<std::int64_t>(n) - tau;  // M_1
    auto* neighbour = static_cast<std::int32_t*>(work_malloc(
        static_cast<std::size_t>(std::max<std::int64_t>(most_points, 0)) * sizeof(std::int32_t)));

    // E(d) and E*(d) of the previous dimension; each dimension is searched once.
    double previous_E = nan;
    double previous_E_star = nan;
    for (std::int64_t d = 1; d <= static_cast<std::int64_t>(mmax) + 1; ++d) {
        const std::int64_t added = d * tau;
        const std::int64_t points = static_cast<std::int64_t>(n) - added;
        double E = nan;
        double E_star = nan;
        if (points > 0) {
            const auto M = static_cast<std::int32_t>(points);
            const auto dimension = static_cast<std::int32_t>(d);
            nearest_neighbours(neighbour, x, M, tau, dimension, w);
            double ratio_sum = 0.0;
            double delta_sum = 0.0;
            std::int64_t counted = 0;
            for (std::int32_t i = 0; i < M; ++i) {
                const std::int32_t j = neighbour[i];
                if (j < 0) continue;
                const double distance = delay_distance(x, i, j, tau, dimension);
                const double delta = std::fabs(x[i + added] - x[j + added]);
                ratio_sum += std::max(distance, delta) / distance;
                delta_sum += delta;
                ++counted;
            }
            if (counted > 0) {
                E = ratio_sum / static_cast<double>(counted);
                E_star = delta_sum / static_cast<double>(counted);
            }
        }
        if (d > 1) {
            E1[d - 2] = E / previous_E;
            E2[d - 2] = E_star / previous_E_star;
        }
        previous_E = E;
        previous_E_star = E_star;
    }
    work_free(neighbour);
}

}  // namespace phasekit
